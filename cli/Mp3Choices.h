#pragma once
// The mp3 options of `trackfuse join` as given, and the encoder settings they
// stand for.

#include <cstdint>
#include <optional>
#include <string>

#include "trackfuse/Records.h"

namespace trackfuse::cli {

struct Mp3Choices {
  std::optional<int32_t> lBitrate, lQuality, lVbrQuality, lVbrMin, lVbrMax, lAbrBitrate, lOutRate;
  std::optional<VBRMode> eVbr;
  std::optional<MPEGMode> eMode;
  bool bCopyright = false, bOriginal = false, bErrorProtection = false, bStrictIso = false,
       bNoVbrTag = false, bVbrHardMin = false;

  // lame's own quality, -q 3, for the command line's MP3s.
  static constexpr int32_t kDefaultQuality = 3;

  // lame's defaults (128 kbit/s CBR, quality 3, an Info frame) with the
  // choices applied, as lame's options read: a VBR option (--vbr-quality,
  // --vbr-min, --vbr-max, --vbr-hard-min) means VBR, rh unless --vbr names
  // another mode, an ABR rate alone means ABR, and a VBR quality lifts the
  // default bit-rate limits.
  MP3_Properties Properties() const;

  // Throw UsageError for a name not in the list.
  static VBRMode VbrModeFromName(const std::string& sName);
  static MPEGMode ModeFromName(const std::string& sName);
};

} // namespace trackfuse::cli
