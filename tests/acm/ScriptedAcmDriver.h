#pragma once
// A conversion driver whose details, tags, formats and conversions a test
// sets, for registries built in the suites beside (or instead of) the
// installed drivers. Header-only: the encoder suite uses it too.

#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/acm/AcmDriverRegistry.h"
#include "platform/acm/mmreg.h"

namespace trackfuse::test {

class ScriptedAcmDriver final : public IAcmDriver {
public:
  using ConvertsFn = std::function<bool(const WAVEFORMATEX& src, const WAVEFORMATEX& dst)>;

  explicit ScriptedAcmDriver(std::string sLongName) {
    details_.sShortName = "Scripted";
    details_.sLongName = std::move(sLongName);
    details_.sCopyright = "Copyright (C) the test";
    details_.sLicensing = "For tests only";
    details_.sFeatures = "Lists what the test gave it";
    details_.fdwSupport = ACMDRIVERDETAILS_SUPPORTF_CODEC;
  }

  ScriptedAcmDriver& Tag(uint16_t wFormatTag, std::string sName, uint32_t cbFormatSize = 18) {
    tags_.push_back({wFormatTag, cbFormatSize, std::move(sName)});
    return *this;
  }
  // A format of tag wFormatTag with cbExtra extra bytes (cbSize set to match).
  ScriptedAcmDriver& Format(uint16_t wFormatTag, std::string sName, uint32_t nSamplesPerSec,
                            uint16_t nChannels, uint16_t wBitsPerSample, uint16_t cbExtra = 0) {
    WAVEFORMATEX wfx{};
    wfx.wFormatTag = wFormatTag;
    wfx.nChannels = nChannels;
    wfx.nSamplesPerSec = nSamplesPerSec;
    wfx.nBlockAlign = static_cast<uint16_t>(
        wFormatTag == WAVE_FORMAT_PCM ? wBitsPerSample / 8 * nChannels : 256 * nChannels);
    wfx.nAvgBytesPerSec = nSamplesPerSec * wfx.nBlockAlign / 4;
    wfx.wBitsPerSample = wBitsPerSample;
    wfx.cbSize = cbExtra;
    AcmFormatDetails format;
    format.dwFormatTag = wFormatTag;
    format.sFormat = std::move(sName);
    format.format.resize(sizeof wfx + cbExtra, 0xAB);
    std::memcpy(format.format.data(), &wfx, sizeof wfx);
    formats_.push_back(std::move(format));
    return *this;
  }
  ScriptedAcmDriver& Converts(ConvertsFn fn) {
    converts_ = std::move(fn);
    return *this;
  }
  AcmDriverDetails& MutableDetails() { return details_; }
  // Listing the tags throws, as a broken driver might.
  ScriptedAcmDriver& FailTags() {
    bFailTags_ = true;
    return *this;
  }
  // Describing itself throws: the driver list cannot be read past it.
  ScriptedAcmDriver& FailDetails() {
    bFailDetails_ = true;
    return *this;
  }

  const AcmDriverDetails& Details() const override {
    if (bFailDetails_) throw std::runtime_error("scripted details failure");
    return details_;
  }
  const std::vector<AcmFormatTagDetails>& FormatTags() const override {
    if (bFailTags_) throw std::runtime_error("scripted tag failure");
    return tags_;
  }
  std::vector<AcmFormatDetails> Formats(uint32_t dwFormatTag) const override {
    std::vector<AcmFormatDetails> of;
    for (const AcmFormatDetails& format : formats_)
      if (format.dwFormatTag == dwFormatTag) of.push_back(format);
    return of;
  }
  std::unique_ptr<IAcmCodec> Open(const WAVEFORMATEX&, const WAVEFORMATEX&) const override {
    return nullptr;
  }
  bool Converts(const WAVEFORMATEX& src, const WAVEFORMATEX& dst) const override {
    return converts_ && converts_(src, dst);
  }

private:
  AcmDriverDetails details_;
  std::vector<AcmFormatTagDetails> tags_;
  std::vector<AcmFormatDetails> formats_;
  ConvertsFn converts_;
  bool bFailTags_ = false;
  bool bFailDetails_ = false;
};

// A registry of the given drivers, in order.
template <class... Drivers> AcmDriverRegistry RegistryOf(std::unique_ptr<Drivers>... drivers) {
  std::vector<std::unique_ptr<IAcmDriver>> list;
  (list.push_back(std::move(drivers)), ...);
  return AcmDriverRegistry(std::move(list));
}

} // namespace trackfuse::test
