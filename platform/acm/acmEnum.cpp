/*
 * Lists the drivers of a registry, their format tags and their formats, through callbacks and
 * caller-owned records. An id from acmDriverEnum goes to acmDriverDetailsA or acmDriverOpen, and
 * the handle opened there serves the tag, metric and format calls until acmDriverClose.
 * AcmDriverTable resolves both ids and handles, so an unknown one ends in MMSYSERR_INVALHANDLE. A
 * callback that returns false stops its enumeration, which still counts as success.
 */
#include "platform/acm/acmEnum.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "platform/acm/AcmDriverTable.h"
#include "platform/acm/AcmFormatFilter.h"

namespace trackfuse {

namespace {

// The cbStruct values callers must set; a record of another size is refused before anything is
// written to it.
constexpr uint32_t kDriverDetailsSize = 920;
constexpr uint32_t kFormatTagDetailsSize = 72;
constexpr uint32_t kFormatDetailsSize = 152;

// Runs one call; callers see result codes, never exceptions.
template <class Fn> MMRESULT Guarded(Fn&& fn) {
  try {
    return fn();
  } catch (const std::bad_alloc&) {
    return MMSYSERR_NOMEM;
  } catch (...) {
    return MMSYSERR_ERROR;
  }
}

// Cuts text that is too long and zeroes the rest, so the field is always terminated and carries no
// leftover bytes: 40 characters into a 32-byte field keep the first 31.
template <size_t N> void CopyText(char (&field)[N], const std::string& sText) {
  const size_t cch = std::min(sText.size(), N - 1);
  std::memcpy(field, sText.data(), cch);
  std::memset(field + cch, 0, N - cch);
}

// A record whose cbSize extra bytes it really holds.
bool IsComplete(const std::vector<uint8_t>& record) {
  // The fixed part must be there before cbSize can be read from it.
  if (record.size() < kWaveFormatExSize) return false;
  const auto& wfx = *reinterpret_cast<const WAVEFORMATEX*>(record.data());
  return kWaveFormatExSize + wfx.cbSize <= record.size();
}

// One format the enumeration may list, with its place among its tag's formats.
struct Candidate {
  AcmFormatDetails details;
  uint32_t dwFormatIndex;
};

std::vector<Candidate> FormatsToList(const IAcmDriver& driver, uint32_t dwFormatTag) {
  std::vector<Candidate> candidates;
  for (const AcmFormatTagDetails& tag : driver.FormatTags()) {
    // Tag 0 stands for all tags of the driver.
    if (dwFormatTag != 0 && tag.dwFormatTag != dwFormatTag) continue;
    uint32_t dwIndex = 0;
    for (AcmFormatDetails& format : driver.Formats(tag.dwFormatTag)) {
      // The index advances for incomplete records too, so a listed format keeps its place in the
      // driver's own list: if the second of three is incomplete, the others are listed as 0 and 2.
      const uint32_t dwThis = dwIndex++;
      if (IsComplete(format.format)) candidates.push_back({std::move(format), dwThis});
    }
  }
  return candidates;
}

// Puts the caller's template, buffer length and tag back, however the
// enumeration ends.
class FormatDetailsRestorer {
public:
  // The initialisers run in the order the members are declared, and buffer_ must stay after pwfx_
  // and cbwfx_ because it copies cbwfx_ bytes from pwfx_.
  explicit FormatDetailsRestorer(ACMFORMATDETAILSA& details)
      : details_(details), dwFormatTag_(details.dwFormatTag), pwfx_(details.pwfx),
        cbwfx_(details.cbwfx), buffer_(reinterpret_cast<const uint8_t*>(pwfx_),
                                       reinterpret_cast<const uint8_t*>(pwfx_) + cbwfx_) {}
  // Writes through the saved pointer and length, since the enumeration changes cbwfx and a
  // callback may change the fields of the record.
  ~FormatDetailsRestorer() {
    std::memcpy(pwfx_, buffer_.data(), buffer_.size());
    details_.pwfx = pwfx_;
    details_.cbwfx = cbwfx_;
    details_.dwFormatTag = dwFormatTag_;
  }
  // A copy would write the template back a second time, at a moment of its own.
  FormatDetailsRestorer(const FormatDetailsRestorer&) = delete;
  FormatDetailsRestorer& operator=(const FormatDetailsRestorer&) = delete;

  // The template as it was given: the record and its extra bytes.
  const WAVEFORMATEX& Template() const {
    // Points into the private copy, so it keeps its contents while formats are written over the
    // caller's buffer. It is valid only as long as this object lives.
    return *reinterpret_cast<const WAVEFORMATEX*>(buffer_.data());
  }

private:
  ACMFORMATDETAILSA& details_;
  uint32_t dwFormatTag_;
  WAVEFORMATEX* pwfx_;
  uint32_t cbwfx_;
  std::vector<uint8_t> buffer_;
};

} // namespace

MMRESULT acmDriverEnum(ACMDRIVERENUMCB fnCallback, uintptr_t dwInstance, uint32_t fdwEnum,
                       const AcmDriverRegistry& registry) {
  if (!fnCallback) return MMSYSERR_INVALPARAM;
  if (fdwEnum != 0) return MMSYSERR_INVALFLAG;
  return Guarded([&] {
    for (const auto& driver : registry.Drivers()) {
      if (!driver) continue;
      HACMDRIVERID hadid = AcmDriverTable::Instance().IdOf(registry, *driver);
      if (!fnCallback(hadid, dwInstance, driver->Details().fdwSupport)) break;
    }
    return MMSYSERR_NOERROR;
  });
}

MMRESULT acmDriverDetailsA(HACMDRIVERID hadid, ACMDRIVERDETAILSA* padd, uint32_t fdwDetails) {
  if (!padd || padd->cbStruct != kDriverDetailsSize) return MMSYSERR_INVALPARAM;
  if (fdwDetails != 0) return MMSYSERR_INVALFLAG;
  return Guarded([&] {
    const auto id = AcmDriverTable::Instance().FindId(hadid);
    if (!id) return MMSYSERR_INVALHANDLE;
    const AcmDriverDetails& details = id->driver->Details();
    // Filled on the side and assigned at the end, so a failure on the way leaves the caller's
    // record as it was.
    ACMDRIVERDETAILSA filled;
    filled.fccType = ACMDRIVERDETAILS_FCCTYPE_AUDIOCODEC;
    filled.fdwSupport = details.fdwSupport;
    filled.cFormatTags = static_cast<uint32_t>(id->driver->FormatTags().size());
    CopyText(filled.szShortName, details.sShortName);
    CopyText(filled.szLongName, details.sLongName);
    CopyText(filled.szCopyright, details.sCopyright);
    CopyText(filled.szLicensing, details.sLicensing);
    CopyText(filled.szFeatures, details.sFeatures);
    *padd = filled;
    return MMSYSERR_NOERROR;
  });
}

// The handle is cleared before the flags are checked, so both a bad flag and an unknown id leave
// null behind.
MMRESULT acmDriverOpen(HACMDRIVER* phad, HACMDRIVERID hadid, uint32_t fdwOpen) {
  if (!phad) return MMSYSERR_INVALPARAM;
  *phad = nullptr;
  if (fdwOpen != 0) return MMSYSERR_INVALFLAG;
  return Guarded([&] {
    *phad = AcmDriverTable::Instance().Open(hadid);
    return *phad ? MMSYSERR_NOERROR : MMSYSERR_INVALHANDLE;
  });
}

MMRESULT acmDriverClose(HACMDRIVER had, uint32_t fdwClose) {
  if (fdwClose != 0) return MMSYSERR_INVALFLAG;
  return AcmDriverTable::Instance().Close(had) ? MMSYSERR_NOERROR : MMSYSERR_INVALHANDLE;
}

MMRESULT acmFormatTagEnumA(HACMDRIVER had, ACMFORMATTAGDETAILSA* paftd,
                           ACMFORMATTAGENUMCBA fnCallback, uintptr_t dwInstance, uint32_t fdwEnum) {
  if (!paftd || paftd->cbStruct != kFormatTagDetailsSize || !fnCallback) return MMSYSERR_INVALPARAM;
  if (fdwEnum != 0) return MMSYSERR_INVALFLAG;
  return Guarded([&] {
    HACMDRIVERID hadid = nullptr;
    const auto id = AcmDriverTable::Instance().FindOpen(had, &hadid);
    if (!id) return MMSYSERR_INVALHANDLE;
    const IAcmDriver& driver = *id->driver;
    const uint32_t fdwSupport = driver.Details().fdwSupport;
    // The loop walks its own copy of the tag list while callbacks run.
    const std::vector<AcmFormatTagDetails> tags = driver.FormatTags();
    for (size_t i = 0; i < tags.size(); ++i) {
      // A new record per tag: what a callback writes into paftd does not carry over to the next
      // one.
      ACMFORMATTAGDETAILSA filled;
      filled.dwFormatTagIndex = static_cast<uint32_t>(i);
      filled.dwFormatTag = tags[i].dwFormatTag;
      filled.cbFormatSize = tags[i].cbFormatSize;
      filled.fdwSupport = fdwSupport;
      filled.cStandardFormats = static_cast<uint32_t>(driver.Formats(tags[i].dwFormatTag).size());
      CopyText(filled.szFormatTag, tags[i].sFormatTag);
      *paftd = filled;
      if (!fnCallback(hadid, paftd, dwInstance, fdwSupport)) break;
    }
    return MMSYSERR_NOERROR;
  });
}

MMRESULT acmMetrics(HACMDRIVER had, uint32_t uMetric, void* pMetric) {
  if (!pMetric) return MMSYSERR_INVALPARAM;
  return Guarded([&] {
    const auto id = AcmDriverTable::Instance().FindOpen(had);
    if (!id) return MMSYSERR_INVALHANDLE;
    if (uMetric != ACM_METRIC_MAX_SIZE_FORMAT) return MMSYSERR_NOTSUPPORTED;
    // What the tags declare, or more if a record is longer than declared.
    size_t cbLargest = kWaveFormatExSize;
    for (const AcmFormatTagDetails& tag : id->driver->FormatTags()) {
      cbLargest = std::max<size_t>(cbLargest, tag.cbFormatSize);
      for (const AcmFormatDetails& format : id->driver->Formats(tag.dwFormatTag))
        cbLargest = std::max(cbLargest, format.format.size());
    }
    const auto cbMetric = static_cast<uint32_t>(cbLargest);
    // Copied as bytes because pMetric is untyped and may be unaligned; it must have room for four
    // bytes.
    std::memcpy(pMetric, &cbMetric, sizeof cbMetric);
    return MMSYSERR_NOERROR;
  });
}

MMRESULT acmFormatEnumA(HACMDRIVER had, ACMFORMATDETAILSA* pafd, ACMFORMATENUMCBA fnCallback,
                        uintptr_t dwInstance, uint32_t fdwEnum) {
  if (!pafd || pafd->cbStruct != kFormatDetailsSize || !fnCallback || !pafd->pwfx ||
      pafd->cbwfx < kWaveFormatExSize)
    return MMSYSERR_INVALPARAM;
  if (fdwEnum & ~AcmFormatFilter::kKnownFlags) return MMSYSERR_INVALFLAG;
  // The template must hold the extra bytes it claims: the filters read them.
  if (kWaveFormatExSize + pafd->pwfx->cbSize > pafd->cbwfx) return MMSYSERR_INVALPARAM;
  return Guarded([&] {
    HACMDRIVERID hadid = nullptr;
    const auto id = AcmDriverTable::Instance().FindOpen(had, &hadid);
    if (!id) return MMSYSERR_INVALHANDLE;
    const IAcmDriver& driver = *id->driver;
    // The tag is read here, before the loop below overwrites it with the tag of each listed
    // format.
    const std::vector<Candidate> candidates = FormatsToList(driver, pafd->dwFormatTag);
    // Every candidate must fit before the first callback, even one the filter would turn down, so
    // a short buffer fails at once and not halfway through the list. A buffer as large as
    // acmMetrics reports is enough for the same driver and formats.
    for (const Candidate& candidate : candidates)
      if (candidate.details.format.size() > pafd->cbwfx) return MMSYSERR_INVALPARAM;

    // Created after the checks and before the first write. It is destroyed on return and on an
    // exception alike, so the caller gets the template back either way.
    const FormatDetailsRestorer restorer(*pafd);
    // Declared after the restorer and so destroyed before it, which keeps the template alive for
    // as long as the filter exists.
    const AcmFormatFilter filter(restorer.Template(), fdwEnum, driver, *id->registry);
    const uint32_t fdwSupport = driver.Details().fdwSupport;
    for (const Candidate& candidate : candidates) {
      const std::vector<uint8_t>& record = candidate.details.format;
      if (!filter.Admits(candidate.details.Wfx())) continue;
      pafd->dwFormatIndex = candidate.dwFormatIndex;
      pafd->dwFormatTag = candidate.details.Wfx().wFormatTag;
      pafd->fdwSupport = fdwSupport;
      std::memcpy(pafd->pwfx, record.data(), record.size());
      // The callback sees the length of this record, not of the buffer. The size check therefore
      // has to be done before the loop, while cbwfx still holds the caller's value.
      pafd->cbwfx = static_cast<uint32_t>(record.size());
      CopyText(pafd->szFormat, candidate.details.sFormat);
      if (!fnCallback(hadid, pafd, dwInstance, fdwSupport)) break;
    }
    return MMSYSERR_NOERROR;
  });
}

} // namespace trackfuse
