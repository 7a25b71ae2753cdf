#pragma once
// Multimedia file I/O stand-in: read-only RIFF chunk navigation over a file.
//
// What callers rely on:
// - mmioDescend searches from the current position, within the parent's
//   contents when a parent is given, else up to the end of the file;
// - RIFF sizes are unsigned 32-bit; odd-sized chunks are followed by one pad
//   byte;
// - a chunk is found even when its declared size runs past its parent or the
//   end of the file (a truncated "data" chunk stays usable), but the search
//   itself never leaves the parent or the file;
// - a "RIFF" form whose size field is 0 or 0xFFFFFFFF (written by programs
//   that stream to a pipe) extends to the end of the file;
// - positions are 64-bit, so offsets past 2 GiB stay positive.

#include <cstdint>
#include <memory>

namespace trackfuse {

using FOURCC = uint32_t;
using MMRESULT = uint32_t;

inline constexpr MMRESULT MMIO_NOERROR = 0;
inline constexpr MMRESULT MMIO_INVALHANDLE = 5;
inline constexpr MMRESULT MMIOERR_FILENOTFOUND = 257;
inline constexpr MMRESULT MMIOERR_CANNOTOPEN = 259;
inline constexpr MMRESULT MMIOERR_CANNOTREAD = 261;
inline constexpr MMRESULT MMIOERR_CANNOTSEEK = 263;
inline constexpr MMRESULT MMIOERR_CHUNKNOTFOUND = 265;

// Open modes; only reading is provided.
inline constexpr uint32_t MMIO_READ = 0x00000000;

// mmioDescend search flags.
inline constexpr uint32_t MMIO_FINDCHUNK = 0x0010;
inline constexpr uint32_t MMIO_FINDRIFF = 0x0020;
inline constexpr uint32_t MMIO_FINDLIST = 0x0040;

// mmioStringToFOURCCA flag.
inline constexpr uint32_t MMIO_TOUPPER = 0x0010;

// Open parameters and the reason an open failed.
struct MMIOINFO {
  uint32_t dwFlags = 0;
  MMRESULT wErrorRet = MMIO_NOERROR;
};

struct MMCKINFO {
  FOURCC ckid = 0;
  uint32_t cksize = 0;       // declared size of the contents
  FOURCC fccType = 0;        // form or list type of "RIFF" and "LIST" chunks
  uint32_t dwDataOffset = 0; // file offset of the contents
  uint32_t dwFlags = 0;
};

struct MmioFile;
using HMMIO = MmioFile*;

// Opens sFileName for reading (dwOpenFlags MMIO_READ); nullptr on failure,
// with the reason in pInfo->wErrorRet when pInfo is given.
HMMIO mmioOpenA(const char* sFileName, MMIOINFO* pInfo, uint32_t dwOpenFlags);
// The first four characters of sText, padded with blanks.
FOURCC mmioStringToFOURCCA(const char* sText, uint32_t uFlags);
// With MMIO_FINDRIFF or MMIO_FINDLIST finds the form or list whose type is
// pck->fccType, with MMIO_FINDCHUNK the chunk whose id is pck->ckid, with no
// flag takes the chunk at the current position. On success fills *pck and
// leaves the position at its contents (past the type of a form or list).
MMRESULT mmioDescend(HMMIO hmmio, MMCKINFO* pck, const MMCKINFO* pckParent, uint32_t uFlags);
// iOrigin SEEK_SET, SEEK_CUR or SEEK_END; the new position, -1 on failure.
int64_t mmioSeek(HMMIO hmmio, int64_t lOffset, int iOrigin);
MMRESULT mmioClose(HMMIO hmmio, uint32_t uFlags);

struct MmioCloser {
  void operator()(HMMIO hmmio) const { mmioClose(hmmio, 0); }
};
using UniqueHMMIO = std::unique_ptr<MmioFile, MmioCloser>;

} // namespace trackfuse
