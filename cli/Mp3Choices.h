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

  // False: leave the encoder's defaults alone.
  bool Any() const;
  // The encoder's defaults with the choices applied, as lame's options read:
  // a bit rate alone means constant bit rate, an ABR rate alone means ABR,
  // and a VBR quality lifts the default bit-rate limits.
  MP3_Properties Properties() const;

  // Throw UsageError for a name not in the list.
  static VBRMode VbrModeFromName(const std::string& sName);
  static MPEGMode ModeFromName(const std::string& sName);
};

} // namespace trackfuse::cli
