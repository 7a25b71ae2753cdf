#pragma once
// The interface every installed conversion driver implements: what it is
// (details), which format codes it knows (format tags), which formats it
// offers for each (formats), and conversions between two formats (Open).
// The codec catalogue lists drivers through it; streams open codecs with it.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/acm/AcmCodec.h"
#include "platform/acm/mmreg.h"

namespace trackfuse {

inline constexpr uint32_t ACMDRIVERDETAILS_SUPPORTF_CODEC = 0x00000001;
inline constexpr uint32_t ACMDRIVERDETAILS_SUPPORTF_CONVERTER = 0x00000002;
inline constexpr uint32_t ACMDRIVERDETAILS_SUPPORTF_FILTER = 0x00000004;

// Single-byte texts; the catalogue cuts them to the published field widths
// (long name 128, copyright 80, licensing 128, features 512 characters).
struct AcmDriverDetails {
  std::string sShortName;
  std::string sLongName;
  std::string sCopyright;
  std::string sLicensing;
  std::string sFeatures;
  uint32_t fdwSupport = 0;
};

struct AcmFormatTagDetails {
  uint32_t dwFormatTag = 0;
  // Largest format record of this tag, cbSize extra bytes included.
  uint32_t cbFormatSize = 0;
  std::string sFormatTag;
};

struct AcmFormatDetails {
  uint32_t dwFormatTag = 0;
  std::string sFormat;
  // The whole format record: WAVEFORMATEX and its cbSize extra bytes.
  std::vector<uint8_t> format;

  const WAVEFORMATEX& Wfx() const { return *reinterpret_cast<const WAVEFORMATEX*>(format.data()); }
};

class IAcmDriver {
public:
  virtual ~IAcmDriver() = default;

  virtual const AcmDriverDetails& Details() const = 0;
  virtual const std::vector<AcmFormatTagDetails>& FormatTags() const = 0;
  // Every format the driver offers for one of its tags, in enumeration
  // order; empty for a tag it does not know. Filtering by a template is the
  // catalogue's job (it can ask Open whether a conversion exists).
  virtual std::vector<AcmFormatDetails> Formats(uint32_t dwFormatTag) const = 0;
  // A conversion from src to dst in one step, or null when this driver
  // cannot do it. Both records are complete (cbSize extra bytes follow).
  virtual std::unique_ptr<IAcmCodec> Open(const WAVEFORMATEX& src,
                                          const WAVEFORMATEX& dst) const = 0;
  // Whether Open(src, dst) would succeed. Format enumeration asks it for every
  // format it lists, so drivers whose codecs are costly to open answer it
  // without opening one.
  virtual bool Converts(const WAVEFORMATEX& src, const WAVEFORMATEX& dst) const {
    return Open(src, dst) != nullptr;
  }
};

} // namespace trackfuse
