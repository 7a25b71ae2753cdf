#include "Control/stream/mdlFunctions.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <limits>
#include <new>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/common/Endian.h"
#include "platform/common/UniqueFd.h"
#include "platform/mmio/mmio.h"
#include "trackfuse/Types.h"

namespace trackfuse {

namespace {

thread_local FileError t_lastError;

void NoteSuccess() {
  t_lastError.iErrno = 0;
  t_lastError.sOperation.clear();
  t_lastError.sPath.clear();
}

// Records the failure and gives the failing result.
int32_t NoteFailure(const char* sOperation, const std::string& sPath, int iErrno) {
  t_lastError.sOperation = sOperation;
  t_lastError.sPath = sPath;
  t_lastError.iErrno = iErrno;
  return -1;
}

int OpenFlagsFor(uint32_t dwAccess, uint32_t dwCreationDisposition, bool& bValid) {
  bValid = true;
  int flags = O_CLOEXEC;
  bool bRead = dwAccess & GENERIC_READ, bWrite = dwAccess & GENERIC_WRITE;
  if (bRead && bWrite)
    flags |= O_RDWR;
  else if (bWrite)
    flags |= O_WRONLY;
  else
    flags |= O_RDONLY;
  switch (dwCreationDisposition) {
  case CREATE_ALWAYS:
    flags |= O_CREAT | O_TRUNC;
    break;
  case OPEN_EXISTING:
    break;
  case OPEN_ALWAYS:
    flags |= O_CREAT;
    break;
  default:
    bValid = false;
  }
  // Truncating a file opened only for reading is undefined here; refuse it.
  if ((flags & O_TRUNC) && !bWrite) bValid = false;
  return flags;
}

// Runs a read or write call until cbTotal bytes are done, the call reports
// the end (0), or it fails; retries interrupted calls. -1 on failure, with
// errno set.
template <typename Transfer> int64_t TransferAll(size_t cbTotal, Transfer transfer) {
  size_t cbDone = 0;
  while (cbDone < cbTotal) {
    ssize_t n = transfer(cbDone, cbTotal - cbDone);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    cbDone += static_cast<size_t>(n);
  }
  return static_cast<int64_t>(cbDone);
}

// One read call, retried when interrupted: what is there now, up to cb.
ssize_t ReadSome(int fd, uint8_t* p, size_t cb) {
  ssize_t n;
  do {
    n = ::read(fd, p, cb);
  } while (n < 0 && errno == EINTR);
  return n;
}

// Writes every byte or fails; a write that stops short (disk full) has failed.
bool WriteAll(FileRecord& file, const uint8_t* p, size_t cb) {
  const int64_t cbWritten = TransferAll(
      cb, [&](size_t cbDone, size_t cbLeft) { return ::write(file.Handle, p + cbDone, cbLeft); });
  if (cbWritten == static_cast<int64_t>(cb)) return true;
  NoteFailure("write", file.Path, cbWritten < 0 ? errno : ENOSPC);
  return false;
}

// Writes what the buffer holds; what could not be written is dropped, as a
// later attempt could only land at the wrong offset.
bool WritePending(FileRecord& file) {
  const size_t cbPending = file.Buffer.PendingWrites();
  if (cbPending == 0) return true;
  if (WriteAll(file, file.Buffer.PendingData(), cbPending)) {
    file.Buffer.Written();
    return true;
  }
  file.Buffer.Clear();
  return false;
}

// Has the buffer hold writes, knowing the file offset they go to (a pipe
// has none).
void BeginWrites(FileRecord& file) {
  if (!file.Buffer.Writing()) file.Buffer.BeginWrites(::lseek(file.Handle, 0, SEEK_CUR));
}

// Gives the handle back the bytes read ahead but not taken, so that it
// stands where the caller believes it is.
bool ReturnUnread(FileRecord& file) {
  const size_t cbUnread = file.Buffer.UnreadBytes();
  if (cbUnread == 0) return true;
  file.Buffer.Clear();
  if (::lseek(file.Handle, -static_cast<off_t>(cbUnread), SEEK_CUR) >= 0) return true;
  NoteFailure("seek", file.Path, errno);
  return false;
}

// Closes the handle; false, with the reason recorded, when pending writes or
// the close failed.
bool CloseHandleOf(FileRecord& file) {
  if (file.Handle == -1) return true;
  bool bClosed = WritePending(file);
  // Not retried on EINTR: the handle is gone either way on this platform.
  if (::close(file.Handle) != 0 && bClosed) {
    NoteFailure("close", file.Path, errno);
    bClosed = false;
  }
  file.Handle = -1;
  file.Path.clear();
  file.CanRead = file.CanWrite = false;
  file.Buffer.Release();
  return bClosed;
}

// A double that is a whole number in 0 .. 2^64, as hexadecimal digits. Halving
// by 16 and the remainder are exact in binary floating point for such values.
std::string WholeToHex(double v) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string sHex;
  while (v > 0) {
    double q = std::floor(v / 16);
    sHex.insert(sHex.begin(), kDigits[static_cast<int>(v - 16 * q)]);
    v = q;
  }
  return sHex;
}

uint32_t HexToU32(const std::string& sHex) {
  return static_cast<uint32_t>(std::stoul(sHex, nullptr, 16));
}

// An RF64 form: "RF64", a size of 0xFFFFFFFF, "WAVE", then the "ds64" chunk
// with the 64-bit sizes: the form's, the data chunk's, the sample count, and
// a table of other chunks' sizes.
constexpr int64_t kFormChildrenOffset = 12;
constexpr size_t kDs64Offset = 20;
constexpr uint32_t kDs64DataSizeAt = 8;
constexpr uint32_t kDs64MinSize = 24;
constexpr uint32_t kDs64TableLengthAt = 24;
constexpr uint32_t kDs64TableAt = 28;
constexpr uint32_t kDs64EntrySize = 12;
// More than any writer lists; the rest of a longer table is not read.
constexpr uint32_t kDs64MostEntries = 1024;

struct Ds64Sizes {
  uint64_t cbData = 0;
  std::vector<std::pair<std::string, uint64_t>> table;

  uint64_t SizeOf(const std::string& sId) const {
    if (sId == "data") return cbData;
    for (const auto& [sEntry, cbSize] : table)
      if (sEntry == sId) return cbSize;
    // Unlisted: the size field is all the file says.
    return kRiffUnknownSize;
  }
};

// The ds64 sizes when the file is an RF64 "WAVE" form; nothing for RIFF
// files and anything else.
std::optional<Ds64Sizes> ReadDs64Sizes(const std::string& sPath) {
  const UniqueFd fd(::open(sPath.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.IsOpen()) return std::nullopt;
  uint8_t head[kDs64Offset + kDs64TableAt];
  const int64_t cbHead = TransferAll(sizeof head, [&](size_t cbDone, size_t cbLeft) {
    return ::pread(fd.Get(), head + cbDone, cbLeft, static_cast<off_t>(cbDone));
  });
  using namespace endian;
  if (cbHead < static_cast<int64_t>(kDs64Offset + kDs64MinSize) || !IsFourCC(head, "RF64") ||
      !IsFourCC(head + 8, "WAVE") || !IsFourCC(head + 12, "ds64"))
    return std::nullopt;
  const uint32_t cbDs64 = GetLE32(head + 16);
  if (cbDs64 < kDs64MinSize) return std::nullopt;
  const uint8_t* pDs64 = head + kDs64Offset;
  Ds64Sizes sizes;
  sizes.cbData = GetLE64(pDs64 + kDs64DataSizeAt);
  if (cbDs64 < kDs64TableAt || cbHead < static_cast<int64_t>(sizeof head)) return sizes;
  const uint32_t nEntries = std::min({GetLE32(pDs64 + kDs64TableLengthAt),
                                      (cbDs64 - kDs64TableAt) / kDs64EntrySize, kDs64MostEntries});
  std::vector<uint8_t> table(size_t{nEntries} * kDs64EntrySize);
  const auto lTable = static_cast<off_t>(kDs64Offset + kDs64TableAt);
  const int64_t cbTable = TransferAll(table.size(), [&](size_t cbDone, size_t cbLeft) {
    return ::pread(fd.Get(), table.data() + cbDone, cbLeft, lTable + static_cast<off_t>(cbDone));
  });
  for (int64_t lEntry = 0; lEntry + kDs64EntrySize <= cbTable; lEntry += kDs64EntrySize) {
    const uint8_t* p = table.data() + lEntry;
    sizes.table.emplace_back(std::string(reinterpret_cast<const char*>(p), 4), GetLE64(p + 4));
  }
  return sizes;
}

} // namespace

FileRecord::FileRecord(FileRecord&& other) noexcept
    : Handle(std::exchange(other.Handle, -1)), Path(std::move(other.Path)),
      CanRead(std::exchange(other.CanRead, false)), CanWrite(std::exchange(other.CanWrite, false)),
      Buffer(std::move(other.Buffer)) {
  other.Path.clear();
}

FileRecord& FileRecord::operator=(FileRecord&& other) noexcept {
  if (this != &other) {
    CloseHandleOf(*this);
    Handle = std::exchange(other.Handle, -1);
    Path = std::move(other.Path);
    other.Path.clear();
    CanRead = std::exchange(other.CanRead, false);
    CanWrite = std::exchange(other.CanWrite, false);
    Buffer = std::move(other.Buffer);
  }
  return *this;
}

FileRecord::~FileRecord() { CloseHandleOf(*this); }

FileRecord FileOpen(const std::string& sPath, uint32_t dwAccess, uint32_t /*dwShareMode*/,
                    uint32_t dwCreationDisposition) {
  FileRecord file;
  bool bValid = false;
  const int flags = OpenFlagsFor(dwAccess, dwCreationDisposition, bValid);
  const char* sOperation = flags & O_CREAT ? "create" : "open";
  if (!bValid) {
    NoteFailure(sOperation, sPath, EINVAL);
    return file;
  }
  int fd;
  do {
    fd = ::open(sPath.c_str(), flags, 0666);
  } while (fd == -1 && errno == EINTR);
  if (fd == -1) {
    NoteFailure(sOperation, sPath, errno);
    return file;
  }
  struct stat st;
  // A folder is not a file to read or write.
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    NoteFailure(sOperation, sPath, S_ISDIR(st.st_mode) ? EISDIR : errno);
    ::close(fd);
    return file;
  }
  file.Handle = fd;
  file.Path = sPath;
  file.CanRead = (flags & O_ACCMODE) != O_WRONLY;
  file.CanWrite = (flags & O_ACCMODE) != O_RDONLY;
  NoteSuccess();
  return file;
}

FileRecord FileCreateDestination(const std::string& sPath) {
  struct stat st;
  const bool bOther = ::stat(sPath.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
  const uint32_t dwAccess = bOther ? GENERIC_WRITE : GENERIC_READ | GENERIC_WRITE;
  return FileOpen(sPath, dwAccess, FILE_SHARE_READ | FILE_SHARE_WRITE, CREATE_ALWAYS);
}

int32_t FileClose(FileRecord& file) { return CloseHandleOf(file) ? 0 : -1; }

bool FileExists(const std::string& sPath) {
  struct stat st;
  // Checked before opening: opening a pipe for reading would wait for a writer.
  if (::stat(sPath.c_str(), &st) != 0) {
    NoteFailure("open", sPath, errno);
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    // A folder has a system reason; pipes and devices are simply not files.
    if (S_ISDIR(st.st_mode))
      NoteFailure("open", sPath, EISDIR);
    else
      NoteSuccess();
    return false;
  }
  FileRecord file = FileOpen(sPath, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  return file.IsOpen();
}

int32_t FileRead(FileRecord& file, void* pAddress, int32_t cBytes) {
  if (!file.IsOpen()) return 0;
  if (cBytes < 0 || (cBytes > 0 && !pAddress)) return NoteFailure("read", file.Path, EINVAL);
  if (!file.CanRead) return NoteFailure("read", file.Path, EBADF);
  if (!WritePending(file)) return -1;
  auto* p = static_cast<uint8_t*>(pAddress);
  const auto cbWanted = static_cast<size_t>(cBytes);
  size_t cbDone = file.Buffer.TakeUnread(p, cbWanted);
  while (cbDone < cbWanted) {
    const size_t cbLeft = cbWanted - cbDone;
    // Large requests go straight to the caller; small ones read ahead.
    if (cbLeft >= FileBuffer::kReadAheadBytes) {
      const ssize_t n = ReadSome(file.Handle, p + cbDone, cbLeft);
      if (n < 0) return NoteFailure("read", file.Path, errno);
      if (n == 0) break;
      cbDone += static_cast<size_t>(n);
      continue;
    }
    uint8_t* pArea = file.Buffer.ReadArea();
    if (!pArea) return NoteFailure("read", file.Path, ENOMEM);
    const ssize_t n = ReadSome(file.Handle, pArea, FileBuffer::kReadAheadBytes);
    if (n < 0) return NoteFailure("read", file.Path, errno);
    if (n == 0) break;
    file.Buffer.Filled(static_cast<size_t>(n));
    cbDone += file.Buffer.TakeUnread(p + cbDone, cbLeft);
  }
  NoteSuccess();
  return static_cast<int32_t>(cbDone);
}

int32_t FileWrite(FileRecord& file, const void* pAddress, int32_t cBytes) {
  if (!file.IsOpen()) return 0;
  if (cBytes < 0 || (cBytes > 0 && !pAddress)) return NoteFailure("write", file.Path, EINVAL);
  if (!file.CanWrite) return NoteFailure("write", file.Path, EBADF);
  if (!ReturnUnread(file)) return -1;
  BeginWrites(file);
  const auto* p = static_cast<const uint8_t*>(pAddress);
  auto cb = static_cast<size_t>(cBytes);
  // Pending writes go out when they reach a multiple of the capacity in the
  // file, so a write may go out in two pieces.
  const bool bLarge = cb >= FileBuffer::kCapacity;
  while (!bLarge && cb > 0) {
    const size_t cbTaken = std::min(cb, file.Buffer.Room());
    if (!file.Buffer.HoldWrite(p, cbTaken)) break;
    p += cbTaken;
    cb -= cbTaken;
    if (file.Buffer.Room() == 0 && !WritePending(file)) return -1;
  }
  // Large writes, or any without memory for the buffer, go straight to the
  // file after what is pending.
  if (cb > 0) {
    if (!WritePending(file) || !WriteAll(file, p, cb)) return -1;
    file.Buffer.Clear();
  }
  NoteSuccess();
  return cBytes;
}

uint8_t* FileWriteArea(FileRecord& file, int32_t cBytes) {
  if (!file.IsOpen() || !file.CanWrite || cBytes < 0 || file.Buffer.UnreadBytes() != 0)
    return nullptr;
  BeginWrites(file);
  return file.Buffer.WriteArea(static_cast<size_t>(cBytes));
}

int32_t FileFlush(FileRecord& file) {
  if (!file.IsOpen()) return 0;
  if (!WritePending(file)) return -1;
  NoteSuccess();
  return 0;
}

int64_t FileSeek(FileRecord& file, int64_t lDistance, int iMethod) {
  if (!file.IsOpen()) return -1;
  int whence;
  switch (iMethod) {
  case FILE_BEGIN:
    whence = SEEK_SET;
    break;
  case FILE_CURRENT:
    whence = SEEK_CUR;
    break;
  case FILE_END:
    whence = SEEK_END;
    break;
  default:
    return NoteFailure("seek", file.Path, EINVAL);
  }
  if (!WritePending(file)) return -1;
  // The handle stands past the read-ahead; the caller counts from before it.
  if (whence == SEEK_CUR) lDistance -= static_cast<int64_t>(file.Buffer.UnreadBytes());
  file.Buffer.Clear();
  const off_t lPos = ::lseek(file.Handle, static_cast<off_t>(lDistance), whence);
  if (lPos < 0) return NoteFailure("seek", file.Path, errno);
  NoteSuccess();
  return static_cast<int64_t>(lPos);
}

int64_t FileTell(FileRecord& file) {
  if (!file.IsOpen()) return -1;
  const off_t lPos = ::lseek(file.Handle, 0, SEEK_CUR);
  if (lPos < 0) return NoteFailure("seek", file.Path, errno);
  return static_cast<int64_t>(lPos) + static_cast<int64_t>(file.Buffer.PendingWrites()) -
         static_cast<int64_t>(file.Buffer.UnreadBytes());
}

int64_t FileSize(FileRecord& file) {
  if (!file.IsOpen()) return -1;
  if (!WritePending(file)) return -1;
  struct stat st;
  if (::fstat(file.Handle, &st) != 0) return NoteFailure("read", file.Path, errno);
  return static_cast<int64_t>(st.st_size);
}

int32_t FileTruncate(FileRecord& file, int64_t cbLength) {
  if (!file.IsOpen()) return -1;
  if (cbLength < 0) return NoteFailure("write", file.Path, EINVAL);
  if (!WritePending(file) || !ReturnUnread(file)) return -1;
  int iResult;
  do {
    iResult = ::ftruncate(file.Handle, static_cast<off_t>(cbLength));
  } while (iResult != 0 && errno == EINTR);
  if (iResult != 0) return NoteFailure("write", file.Path, errno);
  return 0;
}

bool FileIsRegular(FileRecord& file) {
  struct stat st;
  return file.IsOpen() && ::fstat(file.Handle, &st) == 0 && S_ISREG(st.st_mode);
}

bool FileIsSeekable(FileRecord& file) {
  return file.IsOpen() && (::lseek(file.Handle, 0, SEEK_CUR) >= 0 || errno != ESPIPE);
}

const FileError& LastFileError() { return t_lastError; }

std::string FileErrorReason(const FileError& error) {
  return error.iErrno ? std::generic_category().message(error.iErrno) : "";
}

std::string FileErrorText(const FileError& error) {
  if (!error.iErrno) return "";
  return "cannot " + error.sOperation + " " + error.sPath + ": " + FileErrorReason(error);
}

MemBlock AllocBlock(int32_t lSize) {
  MemBlock block;
  if (lSize <= 0) return block;
  block.Address.reset(new (std::nothrow) uint8_t[static_cast<size_t>(lSize)]());
  if (block.Address) block.Size = lSize;
  return block;
}

void FreeBlock(MemBlock& block) {
  block.Address.reset();
  block.Size = 0;
}

OSVERSIONINFO GetOSVersion() {
  OSVERSIONINFO info;
  info.dwPlatformId = VER_PLATFORM_WIN32_NT;
  struct utsname names;
  if (::uname(&names) != 0) return info;
  // The release starts "major.minor.patch"; anything after it is a vendor suffix.
  unsigned major = 0, minor = 0, build = 0;
  std::sscanf(names.release, "%u.%u.%u", &major, &minor, &build);
  info.dwMajorVersion = major;
  info.dwMinorVersion = minor;
  info.dwBuildNumber = build;
  return info;
}

int32_t CountBackslashes(const std::string& sText) {
  if (sText.empty()) return -1;
  int32_t n = 0;
  for (char c : sText)
    n += c == '\\';
  return n;
}

std::string PadZeros(const std::string& sText, int16_t nWidth) {
  if (nWidth < 0 || static_cast<size_t>(nWidth) < sText.size())
    throw ComponentError(kErrInvalidCall, "Invalid procedure call or argument");
  return std::string(static_cast<size_t>(nWidth) - sText.size(), '0') + sText;
}

std::string CutAtNul(const std::string& sText) { return sText.substr(0, sText.find('\0')); }

std::string TextFromAddress(const char* pAddress) { return pAddress ? std::string(pAddress) : ""; }

int32_t LoWord(int32_t x) { return x & 0xFFFF; }
int32_t LoByte(int32_t x) { return x & 0xFF; }
int32_t HiByte(int32_t x) { return x >> 8; }
int32_t LoNibble(int32_t x) { return x & 15; }
int32_t HiNibble(int32_t x) { return (x >> 4) & 15; }

int32_t ShiftRight(int32_t x, int32_t n) {
  if (n < 1) return x;
  if (n > 31) return 0;
  return static_cast<int32_t>(static_cast<uint32_t>(x) >> n);
}

int32_t ShiftLeft(int32_t x, int32_t n) {
  if (n < 1) return x;
  if (n > 31) return 0;
  return static_cast<int32_t>(static_cast<uint32_t>(x) << n);
}

std::string DoubleToHex(double v) {
  if (v == 0) return "00";
  if (!std::isfinite(v)) return "";
  // Fractions are rounded first at every size, so every digit is a whole one.
  const double r = std::nearbyint(v);
  std::string sHex;
  if (r >= 2147483648.0) {
    sHex = WholeToHex(r);
  } else {
    if (r < -2147483648.0) return "";
    char buf[9];
    std::snprintf(buf, sizeof buf, "%X", static_cast<uint32_t>(static_cast<int32_t>(r)));
    sHex = buf;
  }
  if (sHex.size() % 2) sHex.insert(sHex.begin(), '0');
  return sHex;
}

Int64Halves DoubleToInt64(double v) {
  std::string sHex = DoubleToHex(v);
  // Values past 64 bits (and failures) have no two halves to give.
  if (sHex.size() > 16) return {};
  sHex = PadZeros(sHex, 16);
  return {HexToU32(sHex.substr(8, 8)), HexToU32(sHex.substr(0, 8))};
}

WAVEFORMATEX MakePCMFormat(int32_t lSampleRate, int16_t nChannels, int16_t nBitsPerSample) {
  WAVEFORMATEX wfx{};
  wfx.wFormatTag = WAVE_FORMAT_PCM;
  wfx.nChannels = static_cast<uint16_t>(nChannels);
  wfx.nSamplesPerSec = static_cast<uint32_t>(lSampleRate);
  wfx.nBlockAlign = static_cast<uint16_t>(RoundHalfEven(nBitsPerSample / 8.0 * nChannels));
  wfx.nAvgBytesPerSec = wfx.nBlockAlign * wfx.nSamplesPerSec;
  wfx.wBitsPerSample = static_cast<uint16_t>(nBitsPerSample);
  wfx.cbSize = 0;
  return wfx;
}

RiffChunk FindRiffChunk(const std::string& sPath, const char sId[4]) {
  MMIOINFO info{};
  UniqueHMMIO mmio(mmioOpenA(sPath.c_str(), &info, MMIO_READ));
  if (!mmio) return {};
  const std::optional<Ds64Sizes> rf64 = ReadDs64Sizes(sPath);
  MMCKINFO riff{};
  const MMCKINFO* pForm = nullptr;
  if (rf64) {
    // Its form size is in ds64; the chunks run to the end of the file.
    if (mmioSeek(mmio.get(), kFormChildrenOffset, SEEK_SET) != kFormChildrenOffset) return {};
  } else {
    riff.fccType = mmioStringToFOURCCA("WAVE", 0);
    if (mmioDescend(mmio.get(), &riff, nullptr, MMIO_FINDRIFF) != MMIO_NOERROR) return {};
    pForm = &riff;
  }
  const char sCode[5] = {sId[0], sId[1], sId[2], sId[3], '\0'};
  MMCKINFO chunk{};
  chunk.ckid = mmioStringToFOURCCA(sCode, 0);
  if (mmioDescend(mmio.get(), &chunk, pForm, MMIO_FINDCHUNK) != MMIO_NOERROR) return {};
  int64_t lOffset = mmioSeek(mmio.get(), 0, SEEK_CUR);
  if (lOffset <= 0 || lOffset > UINT32_MAX) return {};
  const uint64_t cbSize =
      rf64 && chunk.cksize == kRiffUnknownSize ? rf64->SizeOf(sCode) : uint64_t{chunk.cksize};
  return {static_cast<uint32_t>(lOffset), cbSize};
}

int32_t ClampToInt32(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

int32_t MsOfUnits(int64_t lUnits, int64_t lUnitsPerSecond) {
  if (lUnitsPerSecond <= 0) return 0;
  return ClampToInt32(
      RoundHalfEven(static_cast<double>(lUnits) / static_cast<double>(lUnitsPerSecond) * 1000));
}

int64_t RoundHalfEven(double v) {
  constexpr double kLimit = 9223372036854775808.0; // 2^63
  if (std::isnan(v)) return 0;
  double r = std::nearbyint(v);
  if (r >= kLimit) return std::numeric_limits<int64_t>::max();
  if (r < -kLimit) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(r);
}

} // namespace trackfuse
