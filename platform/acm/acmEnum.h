#pragma once
// Audio compression manager stand-in, listing side: the drivers of a
// registry (the installed one unless told), their details, their format tags
// and the formats of each, filtered against a template format.
//
// Records carry their published size in cbStruct and are refused with any
// other. Texts are single-byte, zero-terminated and cut to their field.
// Driver identifiers stay valid while their registry lives (the installed
// one lives as long as the process); driver handles until acmDriverClose.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/acm/AcmDriverRegistry.h"
#include "platform/acm/acm.h"

namespace trackfuse {

inline constexpr MMRESULT MMSYSERR_NOTSUPPORTED = 8;

struct AcmDriverId;
using HACMDRIVERID = AcmDriverId*;
struct AcmOpenDriver;
using HACMDRIVER = AcmOpenDriver*;

inline constexpr size_t ACMDRIVERDETAILS_SHORTNAME_CHARS = 32;
inline constexpr size_t ACMDRIVERDETAILS_LONGNAME_CHARS = 128;
inline constexpr size_t ACMDRIVERDETAILS_COPYRIGHT_CHARS = 80;
inline constexpr size_t ACMDRIVERDETAILS_LICENSING_CHARS = 128;
inline constexpr size_t ACMDRIVERDETAILS_FEATURES_CHARS = 512;
inline constexpr size_t ACMFORMATTAGDETAILS_FORMATTAG_CHARS = 48;
inline constexpr size_t ACMFORMATDETAILS_FORMAT_CHARS = 128;

// "audc", little-endian.
inline constexpr uint32_t ACMDRIVERDETAILS_FCCTYPE_AUDIOCODEC = 0x63647561;

inline constexpr uint32_t ACM_METRIC_MAX_SIZE_FORMAT = 50;

// Format enumeration flags; without any, every format of the driver is listed.
// The first four keep formats whose field equals the template's.
inline constexpr uint32_t ACM_FORMATENUMF_WFORMATTAG = 0x00010000;
inline constexpr uint32_t ACM_FORMATENUMF_NCHANNELS = 0x00020000;
inline constexpr uint32_t ACM_FORMATENUMF_NSAMPLESPERSEC = 0x00040000;
inline constexpr uint32_t ACM_FORMATENUMF_WBITSPERSAMPLE = 0x00080000;
// Formats the template converts to in one stream.
inline constexpr uint32_t ACM_FORMATENUMF_CONVERT = 0x00100000;
// Formats the template converts to at its own rate and channel count.
inline constexpr uint32_t ACM_FORMATENUMF_SUGGEST = 0x00200000;
// Formats a sound device takes as they are: uncompressed ones.
inline constexpr uint32_t ACM_FORMATENUMF_HARDWARE = 0x00400000;
// Formats the driver decodes from, and encodes to.
inline constexpr uint32_t ACM_FORMATENUMF_INPUT = 0x00800000;
inline constexpr uint32_t ACM_FORMATENUMF_OUTPUT = 0x01000000;

struct ACMDRIVERDETAILSA {
  uint32_t cbStruct = 920;
  uint32_t fccType = 0;
  uint32_t fccComp = 0;
  uint16_t wMid = 0;
  uint16_t wPid = 0;
  uint32_t vdwACM = 0;
  uint32_t vdwDriver = 0;
  uint32_t fdwSupport = 0;
  uint32_t cFormatTags = 0;
  uint32_t cFilterTags = 0;
  uint32_t hicon = 0; // the drivers here have no icons
  char szShortName[ACMDRIVERDETAILS_SHORTNAME_CHARS] = {};
  char szLongName[ACMDRIVERDETAILS_LONGNAME_CHARS] = {};
  char szCopyright[ACMDRIVERDETAILS_COPYRIGHT_CHARS] = {};
  char szLicensing[ACMDRIVERDETAILS_LICENSING_CHARS] = {};
  char szFeatures[ACMDRIVERDETAILS_FEATURES_CHARS] = {};
};
static_assert(sizeof(ACMDRIVERDETAILSA) == 920);

struct ACMFORMATTAGDETAILSA {
  uint32_t cbStruct = 72;
  uint32_t dwFormatTagIndex = 0;
  uint32_t dwFormatTag = 0;
  uint32_t cbFormatSize = 0;
  uint32_t fdwSupport = 0;
  uint32_t cStandardFormats = 0;
  char szFormatTag[ACMFORMATTAGDETAILS_FORMATTAG_CHARS] = {};
};
static_assert(sizeof(ACMFORMATTAGDETAILSA) == 72);

// The published size is that of the 32-bit layout; pwfx is a full pointer
// here, so the object is larger than cbStruct says.
struct ACMFORMATDETAILSA {
  uint32_t cbStruct = 152;
  uint32_t dwFormatIndex = 0;
  // In: the one tag to list, 0 for all the driver's tags. In the callback:
  // the listed format's tag.
  uint32_t dwFormatTag = 0;
  uint32_t fdwSupport = 0;
  // In: the template, cbwfx the size of the buffer. In the callback: the
  // listed format's record, cbwfx its length. Both are back as they were when
  // the call returns.
  WAVEFORMATEX* pwfx = nullptr;
  uint32_t cbwfx = 0;
  char szFormat[ACMFORMATDETAILS_FORMAT_CHARS] = {};
};

// Callbacks return false to end the enumeration early.
using ACMDRIVERENUMCB = bool (*)(HACMDRIVERID hadid, uintptr_t dwInstance, uint32_t fdwSupport);
using ACMFORMATTAGENUMCBA = bool (*)(HACMDRIVERID hadid, ACMFORMATTAGDETAILSA* paftd,
                                     uintptr_t dwInstance, uint32_t fdwSupport);
using ACMFORMATENUMCBA = bool (*)(HACMDRIVERID hadid, ACMFORMATDETAILSA* pafd, uintptr_t dwInstance,
                                  uint32_t fdwSupport);

// Calls fnCallback for every driver of the registry, in its order. fdwEnum
// must be 0.
MMRESULT acmDriverEnum(ACMDRIVERENUMCB fnCallback, uintptr_t dwInstance, uint32_t fdwEnum,
                       const AcmDriverRegistry& registry = AcmDriverRegistry::Installed());
MMRESULT acmDriverDetailsA(HACMDRIVERID hadid, ACMDRIVERDETAILSA* padd, uint32_t fdwDetails);
MMRESULT acmDriverOpen(HACMDRIVER* phad, HACMDRIVERID hadid, uint32_t fdwOpen);
MMRESULT acmDriverClose(HACMDRIVER had, uint32_t fdwClose);

// Every format tag of an open driver, in its order. fdwEnum must be 0.
MMRESULT acmFormatTagEnumA(HACMDRIVER had, ACMFORMATTAGDETAILSA* paftd,
                           ACMFORMATTAGENUMCBA fnCallback, uintptr_t dwInstance, uint32_t fdwEnum);
// ACM_METRIC_MAX_SIZE_FORMAT: the longest format record of an open driver,
// into the uint32_t at pMetric.
MMRESULT acmMetrics(HACMDRIVER had, uint32_t uMetric, void* pMetric);
// The formats of an open driver that the ACM_FORMATENUMF_* flags admit for
// the template in pafd->pwfx. A buffer too short for one of the records the
// call would list is refused (MMSYSERR_INVALPARAM) before any callback.
MMRESULT acmFormatEnumA(HACMDRIVER had, ACMFORMATDETAILSA* pafd, ACMFORMATENUMCBA fnCallback,
                        uintptr_t dwInstance, uint32_t fdwEnum);

struct AcmDriverCloser {
  void operator()(HACMDRIVER had) const noexcept { acmDriverClose(had, 0); }
};
using AcmDriverPtr = std::unique_ptr<AcmOpenDriver, AcmDriverCloser>;

} // namespace trackfuse
