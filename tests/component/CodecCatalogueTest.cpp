// The codec catalogue through the public interface: tags and formats under
// the filters, driver descriptions, the ACM target chosen by name and joins
// written in it, read back by ffprobe and ffmpeg.

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/component/JoinHarness.h"
#include "tests/support/MediaTools.h"
#include "tests/support/PcmSamples.h"
#include "tests/support/Shell.h"
#include "tests/support/TestFiles.h"
#include "tests/support/WavFiles.h"

namespace trackfuse::test {
namespace {

constexpr eTagsMode kExactTemplate = static_cast<eTagsMode>(
    ACM_WFORMATTAG | ACM_NCHANNELS | ACM_NSAMPLESPERSEC | ACM_WBITSPERSAMPLE);

std::vector<std::string> TagsFor(JoinHarness& h, int32_t lRate, int32_t lChannels, int32_t lBits,
                                 eTagsMode eMode) {
  h.recorder.tagCodecs.clear();
  h.Join().GetTags(1, lRate, lChannels, lBits, eMode);
  return h.recorder.tagCodecs;
}

std::vector<std::string> FormatsOf(JoinHarness& h, const std::string& sTag) {
  h.recorder.tagFormats.clear();
  h.Join().GetFormatsByTag(sTag);
  return h.recorder.tagFormats;
}

// The last tag and format, in the order the events list them, whose names
// contain sTag and sFormat: what a lookup of that pair picks.
std::pair<std::string, std::string> LastListedMatch(JoinHarness& h, const std::string& sTag,
                                                    const std::string& sFormat) {
  std::pair<std::string, std::string> last;
  for (const std::string& tag : std::vector<std::string>(h.recorder.tagCodecs))
    for (const std::string& format : FormatsOf(h, tag))
      if (tag.find(sTag) != std::string::npos && format.find(sFormat) != std::string::npos)
        last = {tag, format};
  return last;
}

class CodecCatalogue : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(HaveTool("sox"));
    ASSERT_TRUE(HaveTool("ffprobe"));
    // The catalogue is the process's: start every test from one filter.
    TagsFor(h, 44100, 2, 16, ACM_CONVERT);
  }

  // Joins a then b into out.wav as JOIN_TO_ACM.
  void JoinToAcm(const std::string& a, const std::string& b) {
    h.Join().JoinTo(JOIN_TO_ACM);
    h.JoinInto(Out(), {a, b});
  }
  // Joins a then b as JOIN_TO_ACM; the output holds one stream of the codec,
  // rate and channels the names chose.
  void ExpectJoinedAs(const std::string& a, const std::string& b, const std::string& sCodec,
                      uint32_t nRate, uint16_t nChannels) {
    JoinToAcm(a, b);
    EXPECT_EQ(h.recorder.Outcomes(), std::vector<std::string>{"Done"});
    ExpectOutputStream(sCodec, nRate, nChannels);
  }
  void ExpectOutputStream(const std::string& sCodec, uint32_t nRate, uint16_t nChannels) {
    const ProbedStream s = Ffprobe(Out());
    EXPECT_EQ(s.codec, sCodec);
    EXPECT_EQ(s.sampleRate, nRate);
    EXPECT_EQ(s.channels, nChannels);
  }
  // The join's samples against ffmpeg's decoding of the inputs in the
  // output's format (resamplers differ, so the match is by correlation).
  void ExpectTheInputsIn(const std::string& a, const std::string& b, uint32_t nRate,
                         uint16_t nChannels) {
    const Bytes expected = Concat(
        {FfmpegDecode(a, "s16le", nRate, nChannels), FfmpegDecode(b, "s16le", nRate, nChannels)});
    const Bytes joined = FfmpegDecode(Out(), "s16le");
    EXPECT_NEAR(static_cast<double>(joined.size()), static_cast<double>(expected.size()),
                nRate * nChannels * 2 * 0.01);
    EXPECT_GT(Correlation(Samples16(joined), Samples16(expected)), 0.99);
  }
  std::string Out() const { return h.File("out.wav"); }

  JoinHarness h;
};

TEST_F(CodecCatalogue, GetTagsListsThePcmTagOnceAndDefaultsToCdAudio) {
  // Zeros take PCM, 44.1 kHz, stereo, 16 bits; with no flags every format counts.
  const std::vector<std::string> all = TagsFor(h, 0, 0, 0, ACM_ALL);
  EXPECT_EQ(std::count(all.begin(), all.end(), "PCM"), 1);
  EXPECT_EQ(all.front(), "PCM");
  EXPECT_GE(h.Join().GetTags(0, 0, 0, 0, ACM_ALL), 1);
  h.recorder.tagCodecs.clear();
  h.Join().GetTags(0, 0, 0, 0, kExactTemplate);
  EXPECT_EQ(FormatsOf(h, "PCM"), std::vector<std::string>{"44.100 kHz, 16 Bit, Stereo"});

  // Every tag CD audio converts to, and an 8-bit 48 kHz source reaches the same.
  const std::vector<std::string> fromCd = TagsFor(h, 44100, 2, 16, ACM_CONVERT);
  EXPECT_EQ(std::count(fromCd.begin(), fromCd.end(), "PCM"), 1);
  for (const std::string& tag : fromCd) {
    EXPECT_NE(std::find(all.begin(), all.end(), tag), all.end()) << tag;
    EXPECT_FALSE(FormatsOf(h, tag).empty()) << tag;
  }
  EXPECT_EQ(TagsFor(h, 48000, 1, 8, ACM_CONVERT), fromCd);
  EXPECT_TRUE(h.recorder.Outcomes().empty());
}

TEST_F(CodecCatalogue, FormatsByTagRaiseEveryAdmittedFormatAndReturnOneLess) {
  TagsFor(h, 44100, 2, 16, ACM_CONVERT);
  h.recorder.tagFormats.clear();
  EXPECT_EQ(h.Join().GetFormatsByTag("PCM"), 35);
  ASSERT_EQ(h.recorder.tagFormats.size(), 36u);
  EXPECT_EQ(h.recorder.tagFormats.front(), "8.000 kHz, 8 Bit, Mono");
  EXPECT_EQ(h.recorder.tagFormats.back(), "48.000 kHz, 16 Bit, Stereo");

  TagsFor(h, 22050, 1, 8, ACM_NSAMPLESPERSEC);
  h.recorder.tagFormats.clear();
  EXPECT_EQ(h.Join().GetFormatsByTag("PC"), 3);
  EXPECT_EQ(h.recorder.tagFormats,
            (std::vector<std::string>{"22.050 kHz, 8 Bit, Mono", "22.050 kHz, 8 Bit, Stereo",
                                      "22.050 kHz, 16 Bit, Mono", "22.050 kHz, 16 Bit, Stereo"}));
  // Names are prefixes, case and all; no tag, no event.
  h.recorder.tagFormats.clear();
  EXPECT_EQ(h.Join().GetFormatsByTag("pcm"), 0);
  EXPECT_EQ(h.Join().GetFormatsByTag("No Such Tag"), 0);
  EXPECT_TRUE(h.recorder.tagFormats.empty());
}

TEST_F(CodecCatalogue, TagInfoDescribesTheDriver) {
  const std::string sInfo = h.Join().GetTagInfo("");
  EXPECT_EQ(sInfo.substr(0, 25), "Microsoft PCM Converter\r\n");
  EXPECT_EQ(std::count(sInfo.begin(), sInfo.end(), '\n'), 4);
  EXPECT_EQ(sInfo.substr(sInfo.size() - 2), "\r\n");
  EXPECT_NE(sInfo.find("Copyright"), std::string::npos);
  EXPECT_EQ(h.Join().GetTagInfo("PCM"), sInfo);
  EXPECT_EQ(h.Join().GetTagInfo("No Such Tag"), "");
}

TEST_F(CodecCatalogue, CatalogueNeedsNoInitAndIsSharedByComponents) {
  EventRecorder otherEvents;
  AudioJoinPtr other = CreateAudioJoin();
  other->SetHost(&h.loop, &otherEvents);
  // Set up by the other component, before its Init: the harness's sees it.
  other->GetTags(1, 22050, 1, 8, ACM_NSAMPLESPERSEC);
  EXPECT_EQ(otherEvents.tagCodecs.front(), "PCM");
  EXPECT_EQ(FormatsOf(h, "PCM").size(), 4u);
  EXPECT_EQ(other->GetTagInfo("PCM"), h.Join().GetTagInfo("PCM"));
  EXPECT_TRUE(otherEvents.tagFormats.empty());

  // The harness's lookup searches the formats the other's filter admitted.
  const std::string a = h.Tone("a.wav", 44100, 2, 16, 0.6), b = h.Tone("b.wav", 8000, 1, 16, 0.4);
  h.Join().SetACM("PCM", "16 Bit, Stereo");
  ExpectJoinedAs(a, b, "pcm_s16le", 22050, 2);
  ExpectTheInputsIn(a, b, 22050, 2);
}

TEST_F(CodecCatalogue, EmptyNamesSelectCdAudio) {
  const std::string a = h.Tone("a.wav", 22050, 1, 8, 0.5), b = h.Tone("b.wav", 22050, 1, 8, 0.3);
  h.Join().SetACM("", "");
  ExpectJoinedAs(a, b, "pcm_s16le", 44100, 2);
  EXPECT_EQ(WavChunk(Out(), "fmt ").size(), 18u);
  ExpectTheInputsIn(a, b, 44100, 2);
}

TEST_F(CodecCatalogue, ANameTakesTheLastMatchInEnumerationOrder) {
  const std::pair<std::string, std::string> last = LastListedMatch(h, "PCM", "22");
  const std::string a = h.Tone("a.wav", 44100, 2, 16, 0.5), b = h.Tone("b.wav", 44100, 2, 16, 0.3);
  h.Join().SetACM("PCM", "22");
  JoinToAcm(a, b);
  EXPECT_EQ(h.recorder.Outcomes(), std::vector<std::string>{"Done"});
  const uint16_t wFormatTag = static_cast<uint16_t>(WavChunk(Out(), "fmt ").at(0));
  if (last.first != "PCM") {
    // A codec whose tag contains "PCM" (ADPCM) lists after the converter.
    EXPECT_NE(wFormatTag, 1) << last.first << ": " << last.second;
    return;
  }
  EXPECT_EQ(last.second, "22.050 kHz, 16 Bit, Stereo");
  ExpectOutputStream("pcm_s16le", 22050, 2);
  ExpectTheInputsIn(a, b, 22050, 2);
}

// "IMA" and "22" pick "22.050 kHz, 4 Bit, Stereo", after Mono in the order
// the formats list; a mistyped pair after them leaves that format.
TEST_F(CodecCatalogue, AnUnknownPairKeepsTheFormatFoundLast) {
  const std::string a = h.Tone("a.wav", 44100, 2, 16, 0.3), b = h.Tone("b.wav", 44100, 2, 16, 0.3);
  h.Join().SetACM("IMA", "22");
  ExpectJoinedAs(a, b, "adpcm_ima_wav", 22050, 2);
  h.Join().SetACM("PCM", "No Such Format");
  ExpectJoinedAs(a, b, "adpcm_ima_wav", 22050, 2);
}

TEST_F(CodecCatalogue, SetACMIsRefusedWhileAJoinRuns) {
  const std::string a = h.Tone("a.wav", 44100, 2, 16, 0.3), b = h.Tone("b.wav", 44100, 2, 16, 0.3);
  int32_t lRefusedWith = 0;
  h.recorder.onProgress = [&](int32_t, int32_t) {
    if (lRefusedWith) return;
    try {
      h.Join().SetACM("PCM", "8.000");
    } catch (const ComponentError& e) {
      lRefusedWith = e.Number();
    }
    // The catalogue itself answers during a join.
    EXPECT_FALSE(h.Join().GetTagInfo("PCM").empty());
  };
  h.Join().SetACM("PCM", "44.100 kHz, 16 Bit, Stereo");
  JoinToAcm(a, b);
  EXPECT_EQ(lRefusedWith, 5);
  EXPECT_EQ(h.recorder.Outcomes(), std::vector<std::string>{"Done"});
  EXPECT_EQ(Ffprobe(Out()).sampleRate, 44100u);
}

} // namespace
} // namespace trackfuse::test
