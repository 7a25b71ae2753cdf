#pragma once
// Setting records and enumerations of the component.

#include <cstdint>
#include <string>

#include "trackfuse/Types.h"

namespace trackfuse {

enum eJoinTo : int32_t {
  JOIN_TO_WAV = 1,
  JOIN_TO_ACM = 2,
  JOIN_TO_MP3 = 3,
  JOIN_TO_WMA = 4,
  JOIN_TO_OGG = 5,
  JOIN_TO_APE = 6,
  JOIN_TO_FLAC = JOIN_TO_APE + 1,
  JOIN_TO_OPUS = JOIN_TO_APE + 2,
};

enum MPEGMode : int32_t {
  STEREO_MODE = 0,
  JOINT_STEREO_MODE = 1,
  DUAL_CHANNEL_MODE = 2,
  MONO_MODE = 3,
  NOT_SET_MODE = 4,
  FORCE_JOINT_STEREO_MODE = 5,
};

enum VBRMode : int32_t {
  OFF_VBR = 0,
  MT_VBR = 1,
  RH_VBR = 2,
  ABR_VBR = 3,
  MTRH_VBR = 4,
  MAX_INDICATOR_VBR = 5,
  DEFAULT_VBR = 6,
};

enum OGG_MODE : int32_t {
  Quality_Mode = 1,
  Bitrate_Mode = 2,
};

// Equal to the codec catalogue's format-enumeration flags; combinable.
enum eTagsMode : int32_t {
  ACM_ALL = 0,
  ACM_WFORMATTAG = 65536,
  ACM_NCHANNELS = 131072,
  ACM_NSAMPLESPERSEC = 262144,
  ACM_WBITSPERSAMPLE = 524288,
  ACM_CONVERT = 1048576,
  ACM_SUGGEST = 2097152,
  ACM_HARDWARE = 4194304,
  ACM_INPUT = 8388608,
  ACM_OUTPUT = 16777216,
};

struct MP3_Properties {
  int32_t ABRBitrate = 0;
  int32_t Bitrate = 0;
  VBOOL CopyrightBit = VB_FALSE;
  VBOOL ErrorProtection = VB_FALSE;
  MPEGMode Mode = STEREO_MODE;
  VBOOL OriginalBit = VB_FALSE;
  int32_t SampleRate = 0;
  int32_t Quality = 0;
  VBOOL StrictISO = VB_FALSE;
  VBRMode VBR = OFF_VBR;
  VBOOL VBRForceMinBitrate = VB_FALSE;
  int32_t VBRMinBitrate = 0;
  int32_t VBRMaxBitrate = 0;
  int32_t VBRQuality = 0;
  VBOOL WriteVBRTag = VB_FALSE;
};

// The MP3 encoder's settings after Init.
inline constexpr MP3_Properties kMP3Defaults{
    128,         // ABRBitrate, kbit/s
    128,         // Bitrate, kbit/s
    VB_FALSE,    // CopyrightBit
    VB_FALSE,    // ErrorProtection
    STEREO_MODE, // Mode
    VB_FALSE,    // OriginalBit
    0,           // SampleRate: the encoder chooses
    5,           // Quality
    VB_FALSE,    // StrictISO
    RH_VBR,      // VBR
    VB_FALSE,    // VBRForceMinBitrate
    64,          // VBRMinBitrate, kbit/s
    128,         // VBRMaxBitrate, kbit/s
    5,           // VBRQuality
    VB_TRUE,     // WriteVBRTag
};

struct WAV_Properties {
  int32_t lSampleRate = 0;
  int16_t nChannels = 0;
  int16_t nBitsPerSample = 0;
};

struct OGG_Properties {
  OGG_MODE eMode = Quality_Mode;
  int32_t lBitrateNominal = 0; // kbit/s
  int32_t lQuality = 0;        // tenths
};

struct WMA_Properties {
  int32_t lCodec = 0;  // 0-based
  int32_t lFormat = 0; // 0-based
};

struct APE_Properties {
  int32_t lCompressionLevel = 0;
};

// Behind an Error event: the input it is about (empty for the output and for
// the join as a whole) and the system's reason, e.g. "Permission denied" or
// "cannot create /music/x.wav: No such file or directory".
struct ErrorDetail {
  std::string sSource;
  std::string sReason;
};

} // namespace trackfuse
