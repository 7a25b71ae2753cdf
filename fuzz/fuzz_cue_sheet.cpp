// Cue sheets: parsed, laid out over BIN files of several sizes, attached as
// a virtual drive and read through its table of contents and sectors.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "platform/cdrom/CueSheetParser.h"
#include "platform/cdrom/DiscLayout.h"
#include "trackfuse/Drives.h"

namespace {

constexpr int64_t kSector = 2352;

// Extents must tile the disc from LBA 0 to the lead-out, and tracks ascend.
void CheckLayout(const trackfuse::cdrom::DiscLayout& layout, int64_t lFileSectors) {
  int64_t lNext = 0;
  for (const auto& extent : layout.Extents) {
    if (extent.lFirstLBA != lNext || extent.lCount <= 0) std::abort();
    if (extent.lFileSector >= 0 && extent.lFileSector + extent.lCount > lFileSectors) std::abort();
    lNext += extent.lCount;
  }
  if (lNext != layout.lLeadOutLBA) std::abort();
  int32_t lPrevious = -1;
  for (const auto& track : layout.Tracks) {
    if (track.lStartLBA <= lPrevious || track.lStartLBA >= layout.lLeadOutLBA) std::abort();
    lPrevious = track.lStartLBA;
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace trackfuse;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const cdrom::CueParseResult parsed = cdrom::CueSheetParser::Parse(text);
  if (!parsed.bOk) {
    if (parsed.sError.empty()) std::abort();
    return 0;
  }
  for (int64_t lFileSectors : {1, 75, 4500}) {
    cdrom::DiscLayout layout;
    std::string sError;
    if (cdrom::DiscLayout::Build(parsed.sheet, lFileSectors * kSector, layout, sError))
      CheckLayout(layout, lFileSectors);
    else if (sError.empty())
      std::abort();
  }

  // The same sheet as a drive, over a small BIN of its own.
  static const fuzz::ScratchDir& dir = fuzz::ScratchDir::Get();
  static const bool bBinWritten = [] {
    std::vector<uint8_t> bin(300 * kSector, 0x11);
    return fuzz::WriteWholeFile(dir.File("disc.bin"), bin.data(), bin.size());
  }();
  std::string sSheet(text);
  // Whatever file it names, the drive reads disc.bin.
  const size_t file = sSheet.find("FILE");
  if (!bBinWritten || file == std::string::npos) return 0;
  const std::string sCue = dir.File("disc.cue");
  std::string sRewritten = "FILE \"disc.bin\" BINARY\n";
  const size_t lineEnd = sSheet.find('\n', file);
  sRewritten += lineEnd == std::string::npos ? "" : sSheet.substr(lineEnd + 1);
  if (!fuzz::WriteWholeFile(sCue, reinterpret_cast<const uint8_t*>(sRewritten.data()),
                            sRewritten.size()))
    return 0;
  char cLetter = 0;
  if (!Drives::AttachImage(sCue, cLetter).Ok()) return 0;
  DiscContents contents;
  if (Drives::ReadContents(cLetter, contents).Ok()) {
    for (const DiscTrack& track : contents.Tracks)
      if (track.lSectors <= 0 || TrackFileBytes(track, contents.lSerial).size() != 44) std::abort();
  }
  Drives::DetachImage(cLetter);
  return 0;
}
