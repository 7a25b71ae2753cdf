#pragma once
// A disc made of a cue sheet and its BIN file, read sector by sector. The
// BIN stays open (read only) as long as the image lives.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/cdrom/CueSheet.h"
#include "platform/cdrom/DiscLayout.h"
#include "platform/common/UniqueFd.h"

namespace trackfuse::cdrom {

class DiscImage {
public:
  // Null with sError when the sheet or its BIN cannot be served.
  static std::unique_ptr<DiscImage> Open(const std::string& sCuePath, std::string& sError);

  const DiscLayout& Layout() const { return layout_; }
  const CueSheet& Sheet() const { return sheet_; }
  const std::string& CuePath() const { return sCuePath_; }

  // Raw sectors [lLBA, lLBA + lCount) of the disc, which must lie in it.
  // False when the BIN cannot be read.
  bool ReadSectors(int32_t lLBA, int32_t lCount, uint8_t* pDest) const;

private:
  DiscImage() = default;

  std::string sCuePath_;
  CueSheet sheet_;
  DiscLayout layout_;
  UniqueFd bin_;
  int64_t cbBin_ = 0;
};

} // namespace trackfuse::cdrom
