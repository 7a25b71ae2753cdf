// The codec catalogue's rules over registries built here: which tags it
// keeps, which drivers GetTags raises, lookups, a failing driver list and
// handlers that call back into it.

#include "Control/join/mdlACM.h"

#include <gtest/gtest.h>

#include "platform/acm/PcmDriver.h"
#include "tests/acm/AcmTestSupport.h"
#include "tests/acm/ScriptedAcmDriver.h"

namespace trackfuse::test {
namespace {

struct RecordingCatalogueEvents : IAcmCatalogueEvents {
  void TagCodecs(const std::string& s) override { tags.push_back(s); }
  void TagFormats(const std::string& s) override { formats.push_back(s); }
  void CatalogueError(int32_t lErrNum, const std::string& s) override {
    errors.push_back(std::to_string(lErrNum) + ": " + s);
  }
  std::vector<std::string> tags, formats, errors;
};

bool IsPcm16(const WAVEFORMATEX& wfx) {
  return wfx.wFormatTag == WAVE_FORMAT_PCM && wfx.wBitsPerSample == 16;
}

// A codec that encodes 16-bit PCM at its formats' rate and channel count,
// with the PCM tag every codec lists first.
std::unique_ptr<ScriptedAcmDriver> GsmCodec() {
  auto driver = std::make_unique<ScriptedAcmDriver>("Scripted GSM 6.10 Codec");
  driver->Tag(WAVE_FORMAT_PCM, "PCM").Tag(WAVE_FORMAT_GSM610, "GSM 6.10", 20);
  driver->Format(WAVE_FORMAT_PCM, "PCM listed by a codec", 8000, 1, 16)
      .Format(WAVE_FORMAT_GSM610, "8.000 kHz, Mono", 8000, 1, 0, 2)
      .Format(WAVE_FORMAT_GSM610, "22.050 kHz, Mono", 22050, 1, 0, 2)
      .Format(WAVE_FORMAT_GSM610, "44.100 kHz, Mono", 44100, 1, 0, 2);
  driver->Converts([](const WAVEFORMATEX& src, const WAVEFORMATEX& dst) {
    return IsPcm16(src) && dst.wFormatTag == WAVE_FORMAT_GSM610 &&
           src.nSamplesPerSec == dst.nSamplesPerSec && src.nChannels == dst.nChannels;
  });
  return driver;
}

// A codec with two tags and no conversions: nothing passes a convert filter.
std::unique_ptr<ScriptedAcmDriver> MuteCodec() {
  auto driver = std::make_unique<ScriptedAcmDriver>("Scripted Mute Codec");
  driver->Tag(0x0100, "Mute A").Tag(0x0101, "Mute B");
  driver->Format(0x0100, "A 8 kHz", 8000, 1, 0).Format(0x0101, "B 8 kHz", 8000, 1, 0);
  return driver;
}

TEST(AcmCatalogue, GetTagsRaisesTheTagsOfDriversWhoseFirstTagListsFormats) {
  const AcmDriverRegistry registry =
      RegistryOf(std::make_unique<PcmDriver>(), GsmCodec(), MuteCodec());
  mdlACM catalogue(registry);
  RecordingCatalogueEvents events;

  // All formats: every driver; the codec's own PCM tag is left out.
  EXPECT_EQ(catalogue.GetTags(0, 0, 0, 0, 0, events), 2);
  EXPECT_EQ(events.tags, (std::vector<std::string>{"PCM", "GSM 6.10", "Mute A", "Mute B"}));
  EXPECT_EQ(catalogue.TagFormatCount("GSM"), 3);
  EXPECT_EQ(catalogue.TagFormatCount("Mute"), 1);
  EXPECT_EQ(catalogue.TagFormatCount("mute"), 0);

  // Converting from CD audio: the mute codec's first tag lists nothing.
  events.tags.clear();
  EXPECT_EQ(catalogue.GetTags(1, 44100, 2, 16, ACM_FORMATENUMF_CONVERT, events), 1);
  EXPECT_EQ(events.tags, (std::vector<std::string>{"PCM", "GSM 6.10"}));
  EXPECT_EQ(catalogue.TagFormatCount("PCM"), 36);
  EXPECT_EQ(catalogue.TagFormatCount("GSM 6.10"), 3);
  EXPECT_EQ(catalogue.TagFormatCount("Mute"), 0);

  // The filter's template: a codec record at 8 kHz suggests only its own rate.
  events.tags.clear();
  EXPECT_EQ(catalogue.GetTags(1, 8000, 1, 16, ACM_FORMATENUMF_SUGGEST, events), 1);
  EXPECT_EQ(catalogue.GetFormatsByTag("GSM", events), 0);
  EXPECT_EQ(events.formats, std::vector<std::string>{"8.000 kHz, Mono"});
  EXPECT_TRUE(events.errors.empty());
}

TEST(AcmCatalogue, ADriverWhoseTagsCannotBeListedIsSkipped) {
  auto broken = std::make_unique<ScriptedAcmDriver>("Scripted Broken Codec");
  broken->Tag(WAVE_FORMAT_ALAW, "CCITT A-Law").FailTags();
  const AcmDriverRegistry registry =
      RegistryOf(std::move(broken), std::make_unique<PcmDriver>(), GsmCodec());
  mdlACM catalogue(registry);
  RecordingCatalogueEvents events;
  EXPECT_EQ(catalogue.GetTags(0, 0, 0, 0, ACM_FORMATENUMF_CONVERT, events), 1);
  EXPECT_EQ(events.tags, (std::vector<std::string>{"PCM", "GSM 6.10"}));
  // It keeps an entry without tags, which a tag search never reaches.
  EXPECT_EQ(catalogue.GetTagInfo("").substr(0, 25), "Microsoft PCM Converter\r\n");
  EXPECT_TRUE(events.errors.empty());
}

TEST(AcmCatalogue, ADriverListThatCannotBeReadIsError25) {
  auto broken = std::make_unique<ScriptedAcmDriver>("Scripted Broken Codec");
  broken->FailDetails();
  const AcmDriverRegistry registry = RegistryOf(std::make_unique<PcmDriver>(), std::move(broken));
  mdlACM catalogue(registry);
  RecordingCatalogueEvents events;
  EXPECT_EQ(catalogue.GetTags(0, 0, 0, 0, ACM_FORMATENUMF_CONVERT, events), 0);
  EXPECT_EQ(events.errors, std::vector<std::string>{"25: Could not enum codecs."});
  EXPECT_TRUE(events.tags.empty());
}

TEST(AcmCatalogue, InfoAndFormatsComeFromTheFirstTagWithTheName) {
  const AcmDriverRegistry registry = RegistryOf(std::make_unique<PcmDriver>(), GsmCodec());
  mdlACM catalogue(registry);
  RecordingCatalogueEvents events;
  // Before any rebuild the catalogue is empty.
  EXPECT_EQ(catalogue.GetTagInfo(""), "");
  EXPECT_EQ(catalogue.GetFormatsByTag("PCM", events), 0);
  EXPECT_TRUE(events.formats.empty());

  catalogue.GetTags(1, 22050, 1, 16, ACM_FORMATENUMF_NSAMPLESPERSEC, events);
  EXPECT_EQ(catalogue.GetTagInfo("GSM"),
            "Scripted GSM 6.10 Codec\r\nLists what the test gave it\r\n"
            "Copyright (C) the test\r\nFor tests only\r\n");
  EXPECT_EQ(catalogue.GetTagInfo("gsm"), "");
  EXPECT_EQ(catalogue.GetFormatsByTag("P", events), 3);
  EXPECT_EQ(events.formats,
            (std::vector<std::string>{"22.050 kHz, 8 Bit, Mono", "22.050 kHz, 8 Bit, Stereo",
                                      "22.050 kHz, 16 Bit, Mono", "22.050 kHz, 16 Bit, Stereo"}));
  events.formats.clear();
  EXPECT_EQ(catalogue.GetFormatsByTag("GSM 6.10", events), 0);
  EXPECT_EQ(events.formats, std::vector<std::string>{"22.050 kHz, Mono"});
  EXPECT_EQ(catalogue.GetFormatsByTag("MPEG", events), 0);

  // A tag whose formats the filter all left out.
  catalogue.GetTags(1, 12345, 1, 16, ACM_FORMATENUMF_NSAMPLESPERSEC, events);
  events.formats.clear();
  EXPECT_EQ(catalogue.GetFormatsByTag("GSM", events), -1);
  EXPECT_TRUE(events.formats.empty());
}

TEST(AcmCatalogue, LookupTakesTheLastMatchTheFilterAdmits) {
  const AcmDriverRegistry registry = RegistryOf(std::make_unique<PcmDriver>(), GsmCodec());
  mdlACM catalogue(registry);
  // Before any match there is no record.
  EXPECT_TRUE(catalogue.FindACMFormat("PCM", "no such format").record.empty());
  // Before any GetTags every format is searched.
  AcmFoundFormat found = catalogue.FindACMFormat("PCM", "22");
  EXPECT_EQ(found.record, MakeFormat(WAVE_FORMAT_PCM, 2, 22050, 16).bytes);
  EXPECT_EQ(found.sFormatTag, "PCM");
  // Texts are contained, case and all; the whole record comes back.
  found = catalogue.FindACMFormat("SM 6", "Mono");
  EXPECT_EQ(found.sFormatTag, "GSM 6.10");
  ASSERT_EQ(found.record.size(), 20u);
  EXPECT_EQ(reinterpret_cast<const WAVEFORMATEX*>(found.record.data())->nSamplesPerSec, 44100u);
  // A pair that matches nothing gives the record found last: case counts,
  // and the codec's own PCM formats are not in the catalogue.
  EXPECT_EQ(catalogue.FindACMFormat("gsm", "Mono").record, found.record);
  EXPECT_EQ(catalogue.FindACMFormat("PCM", "listed by a codec").record, found.record);

  // A filter that leaves the pair's format out: what the pair found stays.
  ASSERT_EQ(catalogue.FindACMFormat("SM 6", "44.100").record.size(), 20u);
  RecordingCatalogueEvents events;
  catalogue.GetTags(1, 8000, 1, 16, ACM_FORMATENUMF_NSAMPLESPERSEC, events);
  found = catalogue.FindACMFormat("SM 6", "44.100");
  ASSERT_EQ(found.record.size(), 20u);
  EXPECT_EQ(reinterpret_cast<const WAVEFORMATEX*>(found.record.data())->nSamplesPerSec, 44100u);
  EXPECT_EQ(catalogue.FindACMFormat("PCM", "kHz").record,
            MakeFormat(WAVE_FORMAT_PCM, 2, 8000, 16).bytes);
  // Nothing matches under this filter: the record found last stays.
  EXPECT_EQ(catalogue.FindACMFormat("PCM", "44.100").record,
            MakeFormat(WAVE_FORMAT_PCM, 2, 8000, 16).bytes);
}

TEST(AcmCatalogue, HandlersMayCallBackIntoTheCatalogue) {
  const AcmDriverRegistry registry = RegistryOf(std::make_unique<PcmDriver>(), GsmCodec());
  mdlACM catalogue(registry);
  struct Reentrant : RecordingCatalogueEvents {
    mdlACM* catalogue = nullptr;
    void TagCodecs(const std::string& s) override {
      RecordingCatalogueEvents::TagCodecs(s);
      infos.push_back(catalogue->GetTagInfo(s));
      catalogue->GetFormatsByTag(s, *this);
    }
    void TagFormats(const std::string& s) override {
      RecordingCatalogueEvents::TagFormats(s);
      if (formats.size() == 1) catalogue->FindACMFormat("PCM", s);
    }
    std::vector<std::string> infos;
  } events;
  events.catalogue = &catalogue;
  EXPECT_EQ(catalogue.GetTags(1, 44100, 2, 16, ACM_FORMATENUMF_CONVERT, events), 1);
  EXPECT_EQ(events.tags, (std::vector<std::string>{"PCM", "GSM 6.10"}));
  ASSERT_EQ(events.infos.size(), 2u);
  EXPECT_EQ(events.infos[1].substr(0, 23), "Scripted GSM 6.10 Codec");
  EXPECT_EQ(events.formats.size(), 36u + 3u);
}

} // namespace
} // namespace trackfuse::test
