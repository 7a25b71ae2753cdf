#pragma once
// Small operations the decoders, encoders and CD classes share: buffered
// file access by handle, zero-filled memory blocks, text and bit helpers, the
// PCM format builder and the RIFF chunk finder.

#include <cstdint>
#include <memory>
#include <string>

#include "Control/stream/FileBuffer.h"
#include "platform/acm/mmreg.h"

namespace trackfuse {

// Access rights, share modes and dispositions, as the file calls take them.
inline constexpr uint32_t GENERIC_READ = 0x80000000u;
inline constexpr uint32_t GENERIC_WRITE = 0x40000000u;
inline constexpr uint32_t FILE_SHARE_READ = 1;
inline constexpr uint32_t FILE_SHARE_WRITE = 2;
inline constexpr uint32_t CREATE_ALWAYS = 2;
inline constexpr uint32_t OPEN_EXISTING = 3;
inline constexpr uint32_t OPEN_ALWAYS = 4;

inline constexpr int FILE_BEGIN = 0;
inline constexpr int FILE_CURRENT = 1;
inline constexpr int FILE_END = 2;

// An open file; flushes and closes itself when it goes out of scope (a
// failure then goes unreported: call FileClose to learn of it).
struct FileRecord {
  int Handle = -1;
  std::string Path;
  bool CanRead = false;
  bool CanWrite = false;
  FileBuffer Buffer;

  FileRecord() = default;
  FileRecord(FileRecord&& other) noexcept;
  FileRecord& operator=(FileRecord&& other) noexcept;
  FileRecord(const FileRecord&) = delete;
  FileRecord& operator=(const FileRecord&) = delete;
  ~FileRecord();

  bool IsOpen() const { return Handle != -1; }
};

// Share modes have no force on this platform (no mandatory locking); they are
// accepted so that callers state their intent as everywhere else.
FileRecord FileOpen(const std::string& sPath, uint32_t dwAccess, uint32_t dwShareMode,
                    uint32_t dwCreationDisposition);
// A run's destination, created or emptied (CREATE_ALWAYS): an ordinary file
// (or a new one) for reading and writing, so that a writer may read back what
// it wrote; anything else (a pipe, a device) for writing alone, since a pipe
// held open for reading too never fails a write when its reader goes away.
FileRecord FileCreateDestination(const std::string& sPath);
// Writes what is pending and closes; -1 when that write or the close failed.
int32_t FileClose(FileRecord& file);
// True when sPath names an ordinary file that can be opened for reading.
bool FileExists(const std::string& sPath);
// Bytes read (short only at the end of the file); -1 on failure; 0 when closed.
// Small reads read FileBuffer::kReadAheadBytes ahead; larger ones go straight
// into pAddress.
int32_t FileRead(FileRecord& file, void* pAddress, int32_t cBytes);
// Bytes written (all of them unless the call failed); -1 on failure; 0 when
// closed. Writes are held back until they reach a file offset that is a
// multiple of FileBuffer::kCapacity (a pipe's: until the buffer is full), or
// the file seeks, flushes or closes; a failure is reported by the call that
// meets it. Writes of kCapacity bytes or more go straight to the file.
int32_t FileWrite(FileRecord& file, const void* pAddress, int32_t cBytes);
// Room for cBytes in the file's write buffer now, for a caller to fill in
// place and then write from with FileWrite, which then copies nothing; null
// when there is no such room (FileWrite takes bytes from anywhere as usual).
uint8_t* FileWriteArea(FileRecord& file, int32_t cBytes);
// Writes what is pending; 0, or -1 on failure.
int32_t FileFlush(FileRecord& file);
// Offsets are 64-bit here so that files past 2 GiB keep positive positions.
int64_t FileSeek(FileRecord& file, int64_t lDistance, int iMethod);
int64_t FileTell(FileRecord& file);
int64_t FileSize(FileRecord& file);
// Cuts (or extends) the file to cbLength bytes after writing what is
// pending; 0, or -1 on failure. Like closing, it only ever records a
// failure: a cut after a failed write keeps that write's reason.
int32_t FileTruncate(FileRecord& file, int64_t cbLength);
// An ordinary file, not a pipe or a device: one whose size says what it holds.
bool FileIsRegular(FileRecord& file);
// False for a pipe, a socket or a terminal: what was written cannot be
// rewritten, cut or read back.
bool FileIsSeekable(FileRecord& file);

// What the system said when a file call on this thread last failed: the
// operation ("create", "open", "read", "write", "seek", "close"), the path
// and errno. Opening, reading, writing, flushing and seeking clear it when
// they succeed; queries and closing only ever record a failure, so that
// clean-up after a failure keeps its reason.
struct FileError {
  std::string sOperation;
  std::string sPath;
  int iErrno = 0;
};
const FileError& LastFileError();
// "cannot create /x/y.wav: No such file or directory"; empty when none.
std::string FileErrorText(const FileError& error);
// The system's text alone, "Permission denied"; empty when none.
std::string FileErrorReason(const FileError& error);

// A zero-filled block of memory; frees itself.
struct MemBlock {
  std::unique_ptr<uint8_t[]> Address;
  int32_t Size = 0;
};
MemBlock AllocBlock(int32_t lSize);
void FreeBlock(MemBlock& block);

struct OSVERSIONINFO {
  uint32_t dwOSVersionInfoSize = 148;
  uint32_t dwMajorVersion = 0;
  uint32_t dwMinorVersion = 0;
  uint32_t dwBuildNumber = 0;
  uint32_t dwPlatformId = 0;
  std::string szCSDVersion;
};
inline constexpr uint32_t VER_PLATFORM_WIN32_NT = 2;
// The kernel's version, reported in the NT family's record.
OSVERSIONINFO GetOSVersion();

int32_t CountBackslashes(const std::string& sText);
// Throws ComponentError (invalid argument) when nWidth is below the length.
std::string PadZeros(const std::string& sText, int16_t nWidth);
std::string CutAtNul(const std::string& sText);
std::string TextFromAddress(const char* pAddress);

int32_t LoWord(int32_t x);
int32_t LoByte(int32_t x);
int32_t HiByte(int32_t x);
int32_t LoNibble(int32_t x);
int32_t HiNibble(int32_t x);
int32_t ShiftRight(int32_t x, int32_t n);
int32_t ShiftLeft(int32_t x, int32_t n);

std::string DoubleToHex(double v);
struct Int64Halves {
  uint32_t lLow = 0;
  uint32_t lHigh = 0;
};
Int64Halves DoubleToInt64(double v);

WAVEFORMATEX MakePCMFormat(int32_t lSampleRate, int16_t nChannels, int16_t nBitsPerSample);

// Offset of the contents of sub-chunk sId of the file's RIFF "WAVE" form and
// its declared size; both 0 when the file, the form or the chunk is missing.
// An RF64 "WAVE" form (EBU Tech 3306) counts too: a chunk whose 32-bit size
// is 0xFFFFFFFF has the size its "ds64" chunk gives.
struct RiffChunk {
  uint32_t lOffset = 0;
  uint64_t lSize = 0;
};
// The 32-bit size a RIFF header gives for a length it does not know: one
// written before the end, or an RF64 form's (its "ds64" holds the sizes).
inline constexpr uint32_t kRiffUnknownSize = 0xFFFFFFFFu;
RiffChunk FindRiffChunk(const std::string& sPath, const char sId[4]);

// Real to integer, halves to even.
int64_t RoundHalfEven(double v);
// A 64-bit count held to what a 32-bit property can report.
int32_t ClampToInt32(int64_t v);
// Whole milliseconds, halves to even, that lUnits last at lUnitsPerSecond
// (frames at a sample rate, bytes at a byte rate); 0 when the rate is not
// positive.
int32_t MsOfUnits(int64_t lUnits, int64_t lUnitsPerSecond);

} // namespace trackfuse
