#include "platform/mmio/mmio.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>

#include "platform/common/Endian.h"

namespace trackfuse {

struct MmioFile {
  int fd = -1;
  int64_t cbFile = 0;
  int64_t lPosition = 0;

  MmioFile() = default;
  MmioFile(const MmioFile&) = delete;
  MmioFile& operator=(const MmioFile&) = delete;
  ~MmioFile() {
    if (fd != -1) ::close(fd);
  }
};

namespace {

constexpr size_t kChunkHeaderSize = 8;
constexpr size_t kFormHeaderSize = 12; // header plus form or list type
// dwDataOffset is 32-bit: nothing past this can be described.
constexpr int64_t kLastDescribableOffset = UINT32_MAX;

constexpr FOURCC MakeFourCC(const char (&id)[5]) {
  return static_cast<uint8_t>(id[0]) | (static_cast<uint32_t>(static_cast<uint8_t>(id[1])) << 8) |
         (static_cast<uint32_t>(static_cast<uint8_t>(id[2])) << 16) |
         (static_cast<uint32_t>(static_cast<uint8_t>(id[3])) << 24);
}
constexpr FOURCC kRiffId = MakeFourCC("RIFF");
constexpr FOURCC kListId = MakeFourCC("LIST");

// Reads exactly cb bytes at lOffset; false on a short read or an error.
bool ReadExactAt(const MmioFile& file, int64_t lOffset, uint8_t* p, size_t cb) {
  while (cb > 0) {
    ssize_t n = ::pread(file.fd, p, cb, lOffset);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    cb -= static_cast<size_t>(n);
    lOffset += n;
  }
  return true;
}

bool HasType(FOURCC ckid) { return ckid == kRiffId || ckid == kListId; }

// Where the parent's contents end, never past the file. A streamed "RIFF"
// form carries 0 or 0xFFFFFFFF as its size; it runs to the end of the file.
int64_t ParentEnd(const MmioFile& file, const MMCKINFO* pckParent) {
  if (!pckParent) return file.cbFile;
  if (pckParent->ckid == kRiffId && (pckParent->cksize == 0 || pckParent->cksize == UINT32_MAX))
    return file.cbFile;
  int64_t lEnd = int64_t{pckParent->dwDataOffset} + pckParent->cksize;
  return lEnd < file.cbFile ? lEnd : file.cbFile;
}

struct ChunkHeader {
  MMCKINFO ck;
  int64_t lNext; // offset of the following chunk, pad byte included
};

// The chunk whose header starts at lOffset, if its header (and its type, for
// forms and lists) lies before lEnd.
bool ReadChunkHeader(const MmioFile& file, int64_t lOffset, int64_t lEnd, ChunkHeader& out,
                     MMRESULT& result) {
  if (lOffset + static_cast<int64_t>(kChunkHeaderSize) > lEnd) return false;
  if (lOffset + static_cast<int64_t>(kChunkHeaderSize) > kLastDescribableOffset) return false;
  uint8_t header[kFormHeaderSize] = {};
  if (!ReadExactAt(file, lOffset, header, kChunkHeaderSize)) {
    result = MMIOERR_CANNOTREAD;
    return false;
  }
  out.ck = MMCKINFO{};
  out.ck.ckid = endian::GetLE32(header);
  out.ck.cksize = endian::GetLE32(header + 4);
  out.ck.dwDataOffset = static_cast<uint32_t>(lOffset + kChunkHeaderSize);
  if (HasType(out.ck.ckid) && lOffset + static_cast<int64_t>(kFormHeaderSize) <= lEnd) {
    if (!ReadExactAt(file, lOffset + kChunkHeaderSize, header + kChunkHeaderSize, 4)) {
      result = MMIOERR_CANNOTREAD;
      return false;
    }
    out.ck.fccType = endian::GetLE32(header + kChunkHeaderSize);
  }
  out.lNext =
      lOffset + static_cast<int64_t>(kChunkHeaderSize) + out.ck.cksize + (out.ck.cksize & 1);
  return true;
}

bool Matches(const MMCKINFO& found, const MMCKINFO& wanted, uint32_t uFlags) {
  if (uFlags & MMIO_FINDRIFF) return found.ckid == kRiffId && found.fccType == wanted.fccType;
  if (uFlags & MMIO_FINDLIST) return found.ckid == kListId && found.fccType == wanted.fccType;
  if (uFlags & MMIO_FINDCHUNK) return found.ckid == wanted.ckid;
  return true;
}

} // namespace

HMMIO mmioOpenA(const char* sFileName, MMIOINFO* pInfo, uint32_t dwOpenFlags) {
  auto fail = [pInfo](MMRESULT reason) -> HMMIO {
    if (pInfo) pInfo->wErrorRet = reason;
    return nullptr;
  };
  if (!sFileName || dwOpenFlags != MMIO_READ) return fail(MMIOERR_CANNOTOPEN);
  auto file = std::make_unique<MmioFile>();
  file->fd = ::open(sFileName, O_RDONLY | O_CLOEXEC);
  if (file->fd == -1) return fail(errno == ENOENT ? MMIOERR_FILENOTFOUND : MMIOERR_CANNOTOPEN);
  struct stat st;
  // Chunk navigation seeks, so only ordinary files qualify.
  if (::fstat(file->fd, &st) != 0 || !S_ISREG(st.st_mode)) return fail(MMIOERR_CANNOTOPEN);
  file->cbFile = st.st_size;
  if (pInfo) pInfo->wErrorRet = MMIO_NOERROR;
  return file.release();
}

FOURCC mmioStringToFOURCCA(const char* sText, uint32_t uFlags) {
  uint8_t code[4] = {' ', ' ', ' ', ' '};
  for (int i = 0; i < 4 && sText && sText[i] != '\0'; ++i) {
    char c = sText[i];
    if ((uFlags & MMIO_TOUPPER) && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    code[i] = static_cast<uint8_t>(c);
  }
  return endian::GetLE32(code);
}

MMRESULT mmioDescend(HMMIO hmmio, MMCKINFO* pck, const MMCKINFO* pckParent, uint32_t uFlags) {
  if (!hmmio || !pck) return MMIO_INVALHANDLE;
  const int64_t lEnd = ParentEnd(*hmmio, pckParent);
  MMRESULT result = MMIOERR_CHUNKNOTFOUND;
  ChunkHeader chunk;
  // Every step moves at least one header forward, so the walk ends.
  for (int64_t lOffset = hmmio->lPosition; ReadChunkHeader(*hmmio, lOffset, lEnd, chunk, result);
       lOffset = chunk.lNext) {
    if (!Matches(chunk.ck, *pck, uFlags)) continue;
    *pck = chunk.ck;
    hmmio->lPosition = int64_t{chunk.ck.dwDataOffset} + (HasType(chunk.ck.ckid) ? 4 : 0);
    return MMIO_NOERROR;
  }
  return result;
}

int64_t mmioSeek(HMMIO hmmio, int64_t lOffset, int iOrigin) {
  if (!hmmio) return -1;
  int64_t lBase = 0;
  switch (iOrigin) {
  case SEEK_SET:
    lBase = 0;
    break;
  case SEEK_CUR:
    lBase = hmmio->lPosition;
    break;
  case SEEK_END:
    lBase = hmmio->cbFile;
    break;
  default:
    return -1;
  }
  if (lOffset < -lBase || lOffset > INT64_MAX - lBase) return -1;
  hmmio->lPosition = lBase + lOffset;
  return hmmio->lPosition;
}

MMRESULT mmioClose(HMMIO hmmio, uint32_t /*uFlags*/) {
  if (!hmmio) return MMIO_INVALHANDLE;
  delete hmmio;
  return MMIO_NOERROR;
}

} // namespace trackfuse
