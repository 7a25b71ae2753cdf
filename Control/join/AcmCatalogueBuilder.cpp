#include "Control/join/AcmCatalogueBuilder.h"

#include <cstring>

namespace trackfuse {

namespace {

// Room the format buffer has beyond the driver's longest record.
constexpr uint32_t kFormatBufferSlack = 9;

template <size_t N> std::string TextOf(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}

// Every codec lists the PCM it decodes to; only the PCM converter's own
// PCM tag belongs in the catalogue.
bool IsForeignPcmTag(const std::string& sTag, const std::string& sDriverLongName) {
  return sTag.starts_with("PCM") && sDriverLongName.find("Microsoft PCM") == std::string::npos;
}

AcmCatalogueBuilder& BuilderOf(uintptr_t dwInstance) {
  return *reinterpret_cast<AcmCatalogueBuilder*>(dwInstance);
}

} // namespace

bool AcmCatalogueBuilder::Build() {
  return acmDriverEnum(OnDriver, reinterpret_cast<uintptr_t>(this), 0, registry_) ==
         MMSYSERR_NOERROR;
}

bool AcmCatalogueBuilder::OnDriver(HACMDRIVERID hadid, uintptr_t dwInstance, uint32_t) {
  BuilderOf(dwInstance).AddDriver(hadid);
  return true;
}

bool AcmCatalogueBuilder::OnTag(HACMDRIVERID, ACMFORMATTAGDETAILSA* paftd, uintptr_t dwInstance,
                                uint32_t) {
  BuilderOf(dwInstance).AddTag(*paftd);
  return true;
}

bool AcmCatalogueBuilder::OnFormat(HACMDRIVERID, ACMFORMATDETAILSA* pafd, uintptr_t dwInstance,
                                   uint32_t) {
  BuilderOf(dwInstance).AddFormat(*pafd);
  return true;
}

void AcmCatalogueBuilder::AddDriver(HACMDRIVERID hadid) {
  AcmCatalogueDriver& entry = catalogue_.drivers.emplace_back();
  entry.hadid = hadid;
  ACMDRIVERDETAILSA details;
  // A driver that does not describe itself keeps an entry without tags.
  if (acmDriverDetailsA(hadid, &details, 0) != MMSYSERR_NOERROR) return;
  entry.sLongName = TextOf(details.szLongName);
  entry.sCopyright = TextOf(details.szCopyright);
  entry.sLicensing = TextOf(details.szLicensing);
  entry.sFeatures = TextOf(details.szFeatures);

  HACMDRIVER had = nullptr;
  if (acmDriverOpen(&had, hadid, 0) != MMSYSERR_NOERROR) return;
  const AcmDriverPtr opened(had);
  had_ = had;
  ACMFORMATTAGDETAILSA tag;
  acmFormatTagEnumA(had, &tag, OnTag, reinterpret_cast<uintptr_t>(this), 0);
  had_ = nullptr;
}

void AcmCatalogueBuilder::AddTag(const ACMFORMATTAGDETAILSA& tag) {
  AcmCatalogueDriver& driver = catalogue_.drivers.back();
  const std::string sTag = TextOf(tag.szFormatTag);
  if (IsForeignPcmTag(sTag, driver.sLongName)) return;
  AcmCatalogueTag& entry = driver.tags.emplace_back();
  entry.dwFormatTag = tag.dwFormatTag;
  entry.sFormatTag = sTag;

  uint32_t cbLargest = 0;
  if (acmMetrics(had_, ACM_METRIC_MAX_SIZE_FORMAT, &cbLargest) != MMSYSERR_NOERROR) return;
  // The buffer holds the template on the way in and each format's record
  // in the callbacks.
  std::vector<uint8_t> buffer(size_t{cbLargest} + kFormatBufferSlack, 0);
  std::memcpy(buffer.data(), &filter_.wfxTemplate, sizeof filter_.wfxTemplate);
  ACMFORMATDETAILSA details;
  details.dwFormatTag = 0;
  details.pwfx = reinterpret_cast<WAVEFORMATEX*>(buffer.data());
  details.cbwfx = static_cast<uint32_t>(buffer.size());
  acmFormatEnumA(had_, &details, OnFormat, reinterpret_cast<uintptr_t>(this), filter_.fdwEnum);
}

void AcmCatalogueBuilder::AddFormat(const ACMFORMATDETAILSA& format) {
  AcmCatalogueTag& tag = catalogue_.drivers.back().tags.back();
  // The driver lists the formats of all its tags: this tag's only.
  if (format.pwfx->wFormatTag != tag.dwFormatTag) return;
  AcmCatalogueFormat& entry = tag.formats.emplace_back();
  entry.sFormat = TextOf(format.szFormat);
  std::memcpy(entry.head.data(), format.pwfx, entry.head.size());

  if (lookup_.Pending() && tag.sFormatTag.find(lookup_.sTag) != std::string::npos &&
      entry.sFormat.find(lookup_.sFormat) != std::string::npos) {
    const auto* pRecord = reinterpret_cast<const uint8_t*>(format.pwfx);
    match_ = AcmFoundFormat{{pRecord, pRecord + format.cbwfx}, tag.sFormatTag};
  }
}

} // namespace trackfuse
