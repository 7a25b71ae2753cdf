/*
 * Opens a disc image and serves its raw sectors. Open reads and parses the sheet, finds and opens
 * the BIN, notes its size and has the layout built from both; an image is handed out only when all
 * of this succeeds. ReadSectors then maps disc addresses through the layout's extents to places in
 * the BIN or to silence, and uses the noted size to tell padding from lost data.
 */
#include "platform/cdrom/DiscImage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/cdrom/CueSheetParser.h"
#include "platform/cdrom/cdrom.h"

namespace trackfuse::cdrom {

namespace {

// Cue sheets are small; anything larger is not one.
constexpr std::streamsize kMaxCueBytes = 1 << 20;

bool ReadText(const std::string& sPath, std::string& text, std::string& sError) {
  std::ifstream in(sPath, std::ios::binary);
  if (!in) {
    sError = "cannot open the cue sheet " + sPath + ": " + std::strerror(errno);
    return false;
  }
  // One byte more than the limit is asked for, so an oversized file shows without asking its size
  // first. A shorter file sets eof and fail but not bad, and gcount gives its length.
  text.assign(kMaxCueBytes + 1, '\0');
  in.read(text.data(), kMaxCueBytes + 1);
  if (in.bad()) {
    sError = "cannot read the cue sheet " + sPath;
    return false;
  }
  text.resize(static_cast<size_t>(in.gcount()));
  if (text.size() > static_cast<size_t>(kMaxCueBytes)) {
    sError = sPath + " is too large for a cue sheet";
    return false;
  }
  if (text.find('\0') != std::string::npos) {
    sError = sPath + " is not a cue sheet (it holds zero bytes)";
    return false;
  }
  return true;
}

// "disc.cue" gives ".", "/disc.cue" gives "/" and "/rips/disc.cue" gives "/rips".
std::string FolderOf(const std::string& sPath) {
  const size_t slash = sPath.rfind('/');
  return slash == std::string::npos ? "." : sPath.substr(0, slash == 0 ? 1 : slash);
}

// The BIN beside the sheet; a name written with another system's folders
// ("C:\rips\disc.bin") is looked for by its last part.
int OpenBin(const std::string& sCuePath, const std::string& sName, std::string& sTried) {
  std::string sPath = sName.front() == '/' ? sName : FolderOf(sCuePath) + "/" + sName;
  sTried = sPath;
  int fd = ::open(sPath.c_str(), O_RDONLY | O_CLOEXEC);
  const size_t cut = sName.find_last_of("\\/");
  // For a sheet in /music, "C:\rips\disc.bin" is tried as /music/C:\rips\disc.bin and then as
  // /music/disc.bin; sTried keeps the first path.
  if (fd < 0 && errno == ENOENT && cut != std::string::npos && cut + 1 < sName.size()) {
    sPath = FolderOf(sCuePath) + "/" + sName.substr(cut + 1);
    fd = ::open(sPath.c_str(), O_RDONLY | O_CLOEXEC);
  }
  return fd;
}

// pread leaves the descriptor's offset alone, so reads do not disturb each other. End of file is
// no failure: cbRead then falls short of cb and the caller judges it.
bool ReadWhole(int fd, uint8_t* p, size_t cb, int64_t offset, size_t& cbRead) {
  cbRead = 0;
  while (cbRead < cb) {
    const ssize_t n = ::pread(fd, p + cbRead, cb - cbRead, static_cast<off_t>(offset + cbRead));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    cbRead += static_cast<size_t>(n);
  }
  return true;
}

} // namespace

std::unique_ptr<DiscImage> DiscImage::Open(const std::string& sCuePath, std::string& sError) {
  std::string text;
  if (!ReadText(sCuePath, text, sError)) return nullptr;
  CueParseResult parsed = CueSheetParser::Parse(text);
  if (!parsed.bOk) {
    sError = sCuePath + ", " + parsed.sError;
    return nullptr;
  }
  std::unique_ptr<DiscImage> image(new DiscImage());
  image->sCuePath_ = sCuePath;
  image->sheet_ = std::move(parsed.sheet);
  std::string sBinPath;
  image->bin_.Reset(OpenBin(sCuePath, image->sheet_.sFile, sBinPath));
  if (!image->bin_.IsOpen()) {
    sError = "cannot open the BIN file " + sBinPath + ": " + std::strerror(errno);
    return nullptr;
  }
  struct stat st;
  // A directory can be opened read-only too, and st_size is a dependable byte count only for a
  // regular file.
  if (::fstat(image->bin_.Get(), &st) != 0 || !S_ISREG(st.st_mode)) {
    sError = sBinPath + " is not a file";
    return nullptr;
  }
  image->cbBin_ = st.st_size;
  std::string sWhy;
  if (!DiscLayout::Build(image->sheet_, image->cbBin_, image->layout_, sWhy)) {
    sError = sCuePath + ": " + sWhy;
    return nullptr;
  }
  return image;
}

bool DiscImage::ReadSectors(int32_t lLBA, int32_t lCount, uint8_t* pDest) const {
  // 64-bit, as the sum could overflow an int32_t before the bounds check.
  const int64_t lEnd = static_cast<int64_t>(lLBA) + lCount;
  if (lLBA < 0 || lCount < 0 || lEnd > layout_.lLeadOutLBA) return false;
  for (const SectorExtent& extent : layout_.Extents) {
    // The part of the request inside this extent. For sectors 100 to 109 and an extent starting at
    // 105, it is 105 to 109, written 5 sectors into pDest.
    const int64_t lFrom = std::max<int64_t>(lLBA, extent.lFirstLBA);
    const int64_t lTo =
        std::min<int64_t>(lEnd, static_cast<int64_t>(extent.lFirstLBA) + extent.lCount);
    if (lFrom >= lTo) continue;
    uint8_t* p = pDest + (lFrom - lLBA) * kRawSectorBytes;
    const size_t cb = static_cast<size_t>(lTo - lFrom) * kRawSectorBytes;
    if (extent.lFileSector < 0) {
      std::memset(p, 0, cb);
      continue;
    }
    const int64_t offset = (extent.lFileSector + lFrom - extent.lFirstLBA) * kRawSectorBytes;
    size_t cbRead = 0;
    if (!ReadWhole(bin_.Get(), p, cb, offset, cbRead)) return false;
    // The partial last sector of a BIN is padded with silence; a BIN cut
    // short since it was attached is a read error, not silence.
    const int64_t cbHeld = std::clamp<int64_t>(cbBin_ - offset, 0, static_cast<int64_t>(cb));
    // For a BIN of 10 sectors and 1000 bytes, sector 10 has cbHeld 1000: 1000 bytes read are
    // followed by 1352 zeros, while 400 are a failure.
    if (static_cast<int64_t>(cbRead) < cbHeld) return false;
    std::memset(p + cbRead, 0, cb - cbRead);
  }
  return true;
}

} // namespace trackfuse::cdrom
