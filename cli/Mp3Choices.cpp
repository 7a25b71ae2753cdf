/*
 * Turns the mp3 options of a command line into the encoder's settings record. The two name lookups
 * go through fixed tables, which also supply the list of known names for the error. Properties
 * starts from kMP3Defaults, settles the VBR mode and limits, then lays the given numbers over
 * them, so a number left out keeps what was there.
 */
#include "Mp3Choices.h"

#include <array>
#include <utility>

#include "NamedChoice.h"

namespace trackfuse::cli {

namespace {

constexpr std::array<std::pair<const char*, VBRMode>, 5> kVbrModes{{
    {"off", OFF_VBR},
    {"mt", MT_VBR},
    {"rh", RH_VBR},
    {"abr", ABR_VBR},
    {"mtrh", MTRH_VBR},
}};

constexpr std::array<std::pair<const char*, MPEGMode>, 6> kModes{{
    {"stereo", STEREO_MODE},
    {"joint", JOINT_STEREO_MODE},
    {"dual", DUAL_CHANNEL_MODE},
    {"mono", MONO_MODE},
    {"not-set", NOT_SET_MODE},
    {"force-joint", FORCE_JOINT_STEREO_MODE},
}};

} // namespace

VBRMode Mp3Choices::VbrModeFromName(const std::string& sName) {
  return ChoiceFromName(kVbrModes, "--vbr", sName);
}

MPEGMode Mp3Choices::ModeFromName(const std::string& sName) {
  return ChoiceFromName(kModes, "--mode", sName);
}

MP3_Properties Mp3Choices::Properties() const {
  MP3_Properties p = kMP3Defaults;
  // As `lame in.wav out.mp3`: 128 kbit/s CBR at -q 3, unless a VBR option asks for VBR.
  p.Quality = kDefaultQuality;
  const bool bVbrAsked = lVbrQuality || lVbrMin || lVbrMax || bVbrHardMin;
  // An explicit mode wins over an ABR rate, and an ABR rate over the other VBR options:
  // lAbrBitrate with lVbrQuality still gives ABR_VBR. With only those other options no branch
  // runs, and the mode in kMP3Defaults stays.
  if (eVbr)
    p.VBR = *eVbr;
  else if (lAbrBitrate)
    p.VBR = ABR_VBR;
  else if (!bVbrAsked)
    p.VBR = OFF_VBR;
  // When just one limit is given, the other keeps its value from kMP3Defaults.
  if (lVbrQuality && !lVbrMin && !lVbrMax) {
    // 0 leaves the limits to the encoder library: all of its bit rates.
    p.VBRMinBitrate = 0;
    p.VBRMaxBitrate = 0;
  }
  if (lBitrate) p.Bitrate = *lBitrate;
  if (lQuality) p.Quality = *lQuality;
  if (lVbrQuality) p.VBRQuality = *lVbrQuality;
  if (lVbrMin) p.VBRMinBitrate = *lVbrMin;
  if (lVbrMax) p.VBRMaxBitrate = *lVbrMax;
  if (lAbrBitrate) p.ABRBitrate = *lAbrBitrate;
  if (lOutRate) p.SampleRate = *lOutRate;
  if (eMode) p.Mode = *eMode;
  p.CopyrightBit = ToVBool(bCopyright);
  p.OriginalBit = ToVBool(bOriginal);
  p.ErrorProtection = ToVBool(bErrorProtection);
  p.StrictISO = ToVBool(bStrictIso);
  p.VBRForceMinBitrate = ToVBool(bVbrHardMin);
  p.WriteVBRTag = ToVBool(!bNoVbrTag);
  return p;
}

} // namespace trackfuse::cli
