// The Ogg Vorbis writer on its own, read back by ogginfo, vorbiscomment,
// ffprobe and ffmpeg: formats, comments, settings, refusals, block edges and
// failed writes.

#include "Control/encoders/EncOGG.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "Control/stream/cDLL.h"
#include "tests/support/MediaTools.h"
#include "tests/support/OggFiles.h"
#include "tests/support/PcmSamples.h"
#include "tests/support/Shell.h"
#include "tests/support/TestFiles.h"

namespace trackfuse {
namespace {

using test::Bytes;

// Drives the encoder through whole runs on generated PCM and checks the finished files, mostly
// from the outside with command-line tools and a page parser. A run is Init, a series of Encode
// calls, then DeInit, and settings and texts are given before Init because Init already writes the
// header pages. Each step answers 0 or a code: 4 for a refused or failed Init, 2 for an Encode
// outside a run, 3 for an empty block, 9 for a failed write. One encoder object may make several
// runs, one after the other. Output goes to a temporary directory that each test makes for itself.
int32_t EncodeBlocks(EncOGG& enc, const Bytes& pcm, size_t cbBlock) {
  for (size_t pos = 0; pos < pcm.size(); pos += cbBlock) {
    const size_t n = std::min(cbBlock, pcm.size() - pos);
    if (const int32_t r = enc.Encode(pcm.data() + pos, static_cast<int32_t>(n)); r != 0) return r;
  }
  return 0;
}

// Init, pcm in blocks of cbBlock, DeInit; the first result that is not 0.
int32_t EncodeAll(EncOGG& enc, const std::string& path, const Bytes& pcm, int32_t rate,
                  int16_t channels, size_t cbBlock = EncOGG::kBlockSize) {
  // A refused Init returns here without DeInit, since no run was opened.
  int32_t cbWanted = 0;
  if (const int32_t r = enc.Init(path, rate, channels, 16, cbWanted); r != 0) return r;
  EXPECT_EQ(cbWanted, 16384);
  // DeInit is called even after a failed Encode, so the run is closed before anyone reads the
  // file. The Encode code wins over the DeInit code because it is the earlier failure.
  const int32_t r = EncodeBlocks(enc, pcm, cbBlock);
  const int32_t rEnd = enc.DeInit();
  return r != 0 ? r : rEnd;
}

std::vector<test::OggPage> PagesOf(const std::string& path) {
  return test::OggPages(test::ReadFileBytes(path));
}

// Samples per channel the stream says it holds: the last page's granule.
int64_t LastGranule(const std::string& path) {
  // A file without pages gives -1, which no expected sample count equals, so an empty output fails
  // the comparison instead of crashing on back().
  const auto pages = PagesOf(path);
  return pages.empty() ? -1 : pages.back().granule;
}

// The serial of the first page stands for the whole stream. Without pages it is 0, so two empty
// files would compare equal and fail a test that wants different serials.
uint32_t FirstSerial(const std::string& path) {
  const auto pages = PagesOf(path);
  return pages.empty() ? 0 : pages.front().serial;
}

void ExpectOgginfoClean(const std::string& path) { EXPECT_EQ(test::OgginfoProblems(path), ""); }

// The squares are summed in double because a single full-scale square is already 2^30, and two of
// them would overflow a 32-bit sum. No samples give 0 rather than a division by zero.
double Rms(const std::vector<int16_t>& samples) {
  double sum = 0;
  for (int16_t v : samples)
    sum += double(v) * v;
  return samples.empty() ? 0 : std::sqrt(sum / samples.size());
}

class EncOGGFormats : public testing::TestWithParam<test::PcmLayout> {};

TEST_P(EncOGGFormats, ToolsReadBackWhatWentIn) {
  // Without the tools the test returns early and counts as passed, not as skipped.
  if (!test::HaveTool("ogginfo") || !test::HaveTool("oggdec")) return;
  const auto rate = static_cast<int32_t>(GetParam().rate);
  const auto channels = static_cast<int16_t>(GetParam().channels);
  test::TempDir dir;
  const std::string out = dir.File("out.ogg");
  // Not a whole number of blocks, so the last one is short.
  const uint32_t nFrames = static_cast<uint32_t>(rate) / 3 + 77;
  // At 44100 Hz stereo this is 14777 frames or 59108 bytes: three blocks of 16384 and a last one
  // of 9956.
  const Bytes pcm =
      test::SinePcm16(static_cast<uint32_t>(rate), static_cast<uint16_t>(channels), nFrames, 300);
  EncOGG enc;
  ASSERT_EQ(EncodeAll(enc, out, pcm, rate, channels), 0);

  ExpectOgginfoClean(out);
  const auto pages = PagesOf(out);
  // Vorbis puts its identification header on a page of its own and starts audio on a fresh page
  // after the other headers, so a stream with audio has at least three pages.
  ASSERT_GE(pages.size(), 3u);
  EXPECT_EQ(pages.front().offset, 0u);
  // Bit 2 of the page flags marks the beginning of the stream, bit 4 its end.
  EXPECT_EQ(pages.front().flags & 2, 2);
  EXPECT_EQ(pages.back().flags & 4, 4); // the end-of-stream page is on disk
  // The last page must end exactly where the file does, so nothing trails the stream.
  EXPECT_EQ(pages.back().offset + pages.back().size, size_t(test::FileSizeOf(out)));
  // Vorbis codes in overlapping blocks, so the encoder produces more than it was given; the final
  // granule tells decoders where to cut, and must be the exact input length.
  EXPECT_EQ(pages.back().granule, nFrames);
  // BytesProcessed counts audio pages only: the file size less everything up to the end of the
  // third packet, which is the last of the three Vorbis headers.
  EXPECT_EQ(enc.BytesProcessed(),
            double(test::FileSizeOf(out)) - double(test::OggBytesThroughPacket(pages, 3)));

  const test::ProbedStream s = test::Ffprobe(out);
  EXPECT_EQ(s.codec, "vorbis");
  EXPECT_EQ(s.sampleRate, uint32_t(rate));
  EXPECT_EQ(s.channels, channels);
  EXPECT_NEAR(s.durationSeconds, double(nFrames) / rate, 0.003);
  // FFmpeg 5.1 does not trim the stream's ends to the sample; oggdec does.
  const Bytes decoded = test::OggdecDecode(out);
  EXPECT_EQ(decoded.size(), pcm.size());
  // The codec is lossy, so the samples are compared by correlation; only the length can be exact.
  EXPECT_GT(test::Correlation(test::Samples16(pcm), test::Samples16(decoded)), 0.95);
  EXPECT_GT(test::Correlation(test::Samples16(pcm), test::Samples16(test::FfmpegDecode(out))),
            0.95);
}

INSTANTIATE_TEST_SUITE_P(MonoAndStereoAtTheCommonRates, EncOGGFormats,
                         testing::ValuesIn(test::CommonRatesMonoAndStereo()),
                         [](const auto& info) { return test::NameOf(info.param); });

TEST(EncOGG, CommentHeaderHoldsTheNineFieldsInOrderAlsoWhenEmpty) {
  if (!test::HaveTool("vorbiscomment")) return;
  test::TempDir dir;
  const Bytes pcm = test::SinePcm16(22050, 1, 4000);
  {
    EncOGG enc;
    ASSERT_EQ(EncodeAll(enc, dir.File("empty.ogg"), pcm, 22050, 1), 0);
  }
  // Unset texts are still written as a name with nothing after the equals sign. The fixed order
  // matters, as the listing is compared as one string.
  EXPECT_EQ(
      test::RunOrFail("vorbiscomment -l -R " + test::Quote(dir.File("empty.ogg"))),
      "artist=\nalbum=\ntitle=\nyear=\nDATE=\ntracknumber=\ngenre=\ndescription=\ncomment=\n");

  // Seven texts fill nine fields: the year goes to both year and DATE, the comment to both
  // description and comment. The title holds an equals sign to show that only the first one
  // separates name from value.
  EncOGG enc;
  enc.Artist("Ŝtelo 日本");
  enc.Album("Album");
  enc.Title("Title = with sign");
  enc.SongYear("1999");
  enc.TrackNr("7");
  enc.Genre("Ambient");
  enc.Comment("said twice");
  // Texts without a comment field stay out.
  enc.EncodedBy("x");
  enc.Copyright("x");
  enc.Composer("x");
  ASSERT_EQ(EncodeAll(enc, dir.File("tags.ogg"), pcm, 22050, 1), 0);
  EXPECT_EQ(test::RunOrFail("vorbiscomment -l -R " + test::Quote(dir.File("tags.ogg"))),
            "artist=Ŝtelo 日本\nalbum=Album\ntitle=Title = with sign\nyear=1999\nDATE=1999\n"
            "tracknumber=7\ngenre=Ambient\ndescription=said twice\ncomment=said twice\n");
  if (test::HaveTool("ffprobe")) {
    EXPECT_EQ(test::FfprobeTag(dir.File("tags.ogg"), "date"), "1999");
    EXPECT_EQ(test::FfprobeTag(dir.File("tags.ogg"), "year"), "1999");
  }
}

TEST(EncOGG, QualityAndBitrateSteerTheBitRate) {
  if (!test::HaveTool("ffprobe")) return;
  test::TempDir dir;
  // Two seconds of noise, which compresses badly, so the settings show clearly in the size of the
  // file.
  const Bytes pcm = test::NoisePcm16(2, 2 * 44100);
  // Makes one run with a fresh encoder, so no setting carries over to the next, and returns the
  // average rate of the whole file. An empty answer from ffprobe becomes 0 instead of an exception
  // from stod.
  auto bitRate = [&](const std::function<void(EncOGG&)>& settings, const std::string& name) {
    EncOGG enc;
    settings(enc);
    EXPECT_EQ(EncodeAll(enc, dir.File(name), pcm, 44100, 2), 0);
    const std::string sBitRate = test::FfprobeValue(dir.File(name), "format=bit_rate");
    return sBitRate.empty() ? 0.0 : std::stod(sBitRate);
  };
  const double q0 = bitRate([](EncOGG& e) { e.Quality(0); }, "q0.ogg");
  const double q4 = bitRate([](EncOGG&) {}, "q4.ogg"); // 0.4 by default
  const double q10 = bitRate([](EncOGG& e) { e.Quality(1); }, "q10.ogg");
  // The factor of 1.3 demands a clear step between the qualities, not just a difference.
  EXPECT_LT(q0 * 1.3, q4);
  EXPECT_LT(q4 * 1.3, q10);

  // Mode 0 has to be chosen as well, because an encoder left alone works by quality. The inner
  // lambda captures bps by value, since it runs after this one has returned.
  auto nominal = [](int32_t bps) {
    return [bps](EncOGG& e) {
      e.EncoderMode(0);
      e.BitrateNominal(bps);
    };
  };
  const double b96 = bitRate(nominal(96000), "b96.ogg");
  const double b192 = bitRate(nominal(192000), "b192.ogg");
  // Noise drives the managed average above its target; the target still
  // decides the rate, and the header names it.
  EXPECT_NEAR(b96, 96000, 96000 * 0.3);
  // The band is 30 percent either way, so 134400 to 249600 here; the ratio below keeps the two
  // targets apart even if both drift.
  EXPECT_NEAR(b192, 192000, 192000 * 0.3);
  EXPECT_GT(b192, b96 * 1.6);
  // The stream entry gives the nominal rate from the header, unlike the format entry used above,
  // which is measured over the file.
  EXPECT_EQ(test::FfprobeValue(dir.File("b96.ogg"), "stream=bit_rate"), "96000");
  EXPECT_EQ(test::FfprobeValue(dir.File("b192.ogg"), "stream=bit_rate"), "192000");
}

// One combination that Init must refuse. The name becomes part of the test's name, so it has to be
// unique and made of letters, digits or underscores.
struct RefusalCase {
  const char* name;
  std::function<void(EncOGG&)> settings;
  int32_t rate;
  int16_t channels;
  int16_t bits;
};

class EncOGGRefusals : public testing::TestWithParam<RefusalCase> {};

TEST_P(EncOGGRefusals, InitGivesFourAndTouchesNoFile) {
  const RefusalCase& c = GetParam();
  test::TempDir dir;
  const Bytes kept = {'k', 'e', 'e', 'p', ' ', 'm', 'e'};
  // An existing file shows whether Init opens, and so truncates, its target before it has checked
  // the settings; the second path shows whether it creates one.
  test::WriteFileBytes(dir.File("existing.ogg"), kept);
  EncOGG enc;
  c.settings(enc);
  int32_t cbWanted = 0;
  EXPECT_EQ(enc.Init(dir.File("existing.ogg"), c.rate, c.channels, c.bits, cbWanted), 4);
  EXPECT_EQ(test::ReadFileBytes(dir.File("existing.ogg")), kept);
  EXPECT_EQ(enc.Init(dir.File("new.ogg"), c.rate, c.channels, c.bits, cbWanted), 4);
  EXPECT_FALSE(test::PathExists(dir.File("new.ogg")));
  EXPECT_EQ(enc.DeInit(), 0); // nothing to finish
}

INSTANTIATE_TEST_SUITE_P(
    SettingsAndInputs, EncOGGRefusals,
    testing::Values(RefusalCase{"ModeTwo", [](EncOGG& e) { e.EncoderMode(2); }, 44100, 2, 16},
                    // Quality mode has no set-up this far above the audio rates.
                    RefusalCase{"QualityRefused", [](EncOGG&) {}, 250000, 2, 16},
                    RefusalCase{"BitrateRefused",
                                [](EncOGG& e) {
                                  // 8000 bit/s is too little for 44100 Hz stereo, so the refusal
                                  // comes from the rate and not from the mode, which is valid.
                                  e.EncoderMode(0);
                                  e.BitrateNominal(8000);
                                },
                                44100, 2, 16},
                    RefusalCase{"NoRate", [](EncOGG&) {}, 0, 2, 16},
                    RefusalCase{"EightBits", [](EncOGG&) {}, 44100, 2, 8},
                    RefusalCase{"TwentyFourBits", [](EncOGG&) {}, 44100, 2, 24},
                    RefusalCase{"NoChannels", [](EncOGG&) {}, 44100, 0, 16},
                    RefusalCase{"ThreeChannels", [](EncOGG&) {}, 44100, 3, 16}),
    [](const testing::TestParamInfo<RefusalCase>& info) { return info.param.name; });

TEST(EncOGG, AMissingLibraryFailsInitAndCreatesNoFile) {
  // Each library is taken away in turn while the other stays available, so both halves of the
  // binding are tested.
  for (const char* library : {"ogg.dll", "vorbis.dll"}) {
    SCOPED_TRACE(library);
    test::TempDir dir;
    EncOGG enc;
    int32_t cbWanted = 0;
    {
      // The redirect lasts only to the end of this scope. The same encoder is then used again,
      // which shows that a failed binding is not remembered.
      cDLL::ScopedRedirect redirect(library, {"libno-such.so"});
      EXPECT_EQ(enc.Init(dir.File("out.ogg"), 44100, 2, 16, cbWanted), 4);
      EXPECT_FALSE(test::PathExists(dir.File("out.ogg")));
    }
    // Installed again, the pair is bound by the next Init.
    EXPECT_EQ(enc.Init(dir.File("out.ogg"), 44100, 2, 16, cbWanted), 0);
    EXPECT_EQ(enc.DeInit(), 0);
  }
}

// A value out of range is ignored, not clamped: 1.5 leaves 0.4 and does not become 1. Both bounds
// themselves are accepted.
TEST(EncOGG, QualityOutsideZeroToOneKeepsTheOldValue) {
  EncOGG enc;
  EXPECT_FLOAT_EQ(enc.Quality(), 0.4f);
  enc.Quality(1.5f);
  EXPECT_FLOAT_EQ(enc.Quality(), 0.4f);
  enc.Quality(-0.1f);
  EXPECT_FLOAT_EQ(enc.Quality(), 0.4f);
  enc.Quality(0.0f);
  EXPECT_FLOAT_EQ(enc.Quality(), 0.0f);
  enc.Quality(1.0f);
  EXPECT_FLOAT_EQ(enc.Quality(), 1.0f);
}

TEST(EncOGG, ABlockAboveTheBlockSizeIsCutToItsFirst16384Bytes) {
  test::TempDir dir;
  const Bytes pcm = test::SinePcm16(44100, 2, 5000); // 20000 bytes
  EncOGG enc;
  // With the block size set to the whole input, all 20000 bytes go into one Encode. It still
  // answers 0 although the last 3616 bytes are dropped, so callers have to keep to the block size
  // themselves.
  ASSERT_EQ(EncodeAll(enc, dir.File("cut.ogg"), pcm, 44100, 2, pcm.size()), 0);
  ASSERT_EQ(EncodeAll(enc, dir.File("first.ogg"), test::Slice(pcm, 0, 16384), 44100, 2), 0);
  // 16384 bytes at 4 bytes a stereo frame are 4096 frames.
  EXPECT_EQ(LastGranule(dir.File("cut.ogg")), 4096);
  // The encoder is deterministic: the same samples went in.
  EXPECT_EQ(test::FfmpegDecode(dir.File("cut.ogg")), test::FfmpegDecode(dir.File("first.ogg")));
}

TEST(EncOGG, FramesSplitBetweenBlocksAreKeptWhole) {
  for (int16_t channels : {1, 2}) {
    SCOPED_TRACE(channels);
    test::TempDir dir;
    const std::string out = dir.File("out.ogg");
    const uint32_t nFrames = 20001;
    const Bytes pcm = test::SinePcm16(22050, static_cast<uint16_t>(channels), nFrames, 300);
    EncOGG enc;
    // 4001 bytes split a sample, and for stereo a frame, at every block end.
    ASSERT_EQ(EncodeAll(enc, out, pcm, 22050, channels, 4001), 0);
    // Mono is 40002 bytes, so the first block ends after 2000 samples and one odd byte, which has
    // to wait for the next block. Dropping such bytes would lower the granule; joining them
    // wrongly would shift the byte order and ruin the correlation below.
    EXPECT_EQ(LastGranule(out), nFrames);
    EXPECT_GT(test::Correlation(test::Samples16(pcm), test::Samples16(test::FfmpegDecode(out))),
              0.95);
  }
}

TEST(EncOGG, EmptyBlocksAndBlocksOutsideARunAreRefused) {
  test::TempDir dir;
  const std::string out = dir.File("out.ogg");
  const Bytes pcm = test::SinePcm16(8000, 1, 1000);
  EncOGG enc;
  // No run is open before the first Init, nor after DeInit at the end of this test, and both give
  // 2.
  EXPECT_EQ(enc.Encode(pcm.data(), 2000), 2);
  int32_t cbWanted = 0;
  ASSERT_EQ(enc.Init(out, 8000, 1, 16, cbWanted), 0);
  EXPECT_EQ(enc.Encode(pcm.data(), 1000), 0);
  // The refusal does not end the run: the second half of the input is still accepted, and 500 and
  // 500 samples make the 1000 expected below.
  EXPECT_EQ(enc.Encode(pcm.data(), 0), 3);
  EXPECT_EQ(enc.Encode(pcm.data() + 1000, 1000), 0);
  EXPECT_EQ(enc.DeInit(), 0);
  EXPECT_EQ(LastGranule(out), 1000); // the empty block added nothing
  EXPECT_EQ(enc.Encode(pcm.data(), 2000), 2);
}

TEST(EncOGG, FullScaleInputSurvivesTheDecode) {
  test::TempDir dir;
  const std::string out = dir.File("out.ogg");
  std::vector<int16_t> samples(44100 / 2);
  for (size_t i = 0; i < samples.size(); ++i) {
    // The sine is scaled to 32768 so that it reaches the lowest 16-bit value; its positive peaks
    // would be one too high and are clamped to 32767.
    const double v = std::round(32768.0 * std::sin(2 * M_PI * 500 * double(i) / 44100));
    samples[i] = static_cast<int16_t>(std::clamp(v, -32768.0, 32767.0));
  }
  // Makes sure the input really holds -32768, without which the test would not reach the edge it
  // is for.
  ASSERT_EQ(*std::min_element(samples.begin(), samples.end()), -32768);
  EncOGG enc;
  ASSERT_EQ(EncodeAll(enc, out, test::Pcm16Bytes(samples), 44100, 1), 0);
  const std::vector<int16_t> decoded = test::Samples16(test::FfmpegDecode(out));
  // The limit of 31000 leaves room for coding loss at the peaks. The RMS ratio then checks the
  // overall level to within 3 percent.
  EXPECT_LE(*std::min_element(decoded.begin(), decoded.end()), -31000);
  EXPECT_GE(*std::max_element(decoded.begin(), decoded.end()), 31000);
  EXPECT_NEAR(Rms(decoded) / Rms(samples), 1.0, 0.03);
  EXPECT_GT(test::Correlation(samples, decoded), 0.99);
}

TEST(EncOGG, EveryRunGetsItsOwnSerial) {
  test::TempDir dir;
  const Bytes pcm = test::SinePcm16(8000, 1, 800);
  EncOGG first, second;
  ASSERT_EQ(EncodeAll(first, dir.File("a.ogg"), pcm, 8000, 1), 0);
  ASSERT_EQ(EncodeAll(second, dir.File("b.ogg"), pcm, 8000, 1), 0);
  // The first encoder is used again, so a serial chosen once per object would fail the comparison
  // of a and c.
  ASSERT_EQ(EncodeAll(first, dir.File("c.ogg"), pcm, 8000, 1), 0);
  const uint32_t a = FirstSerial(dir.File("a.ogg")), b = FirstSerial(dir.File("b.ogg")),
                 c = FirstSerial(dir.File("c.ogg"));
  // A fresh encoder does not start where another one did.
  EXPECT_NE(a, b);
  EXPECT_NE(a, c);
  for (uint32_t serial : {a, b, c})
    EXPECT_LE(serial, 100000u);
  // Pages belong to one logical stream only if they share a serial, so it must not change within a
  // run.
  for (const auto& page : PagesOf(dir.File("c.ogg")))
    EXPECT_EQ(page.serial, c);
}

TEST(EncOGG, FailedWritesAreReported) {
  test::TempDir dir;
  int32_t cbWanted = 0;
  {
    EncOGG enc;
    // Linux lets /dev/full be opened but fails writes to it for lack of space, so Init gets past
    // the open and fails on the headers.
    EXPECT_EQ(enc.Init("/dev/full", 44100, 2, 16, cbWanted), 4); // the header pages
  }
  {
    // Pages held back until the close: the close reports them.
    EncOGG enc;
    const std::string out = dir.File("short.ogg");
    ASSERT_EQ(enc.Init(out, 44100, 2, 16, cbWanted), 0);
    // The limit is the size the file has after Init, so the headers fit and any further growth
    // fails. It stays in force until the scope ends, after DeInit.
    test::ScopedFileSizeLimit limit(uint64_t(test::FileSizeOf(out)));
    // 4410 stereo frames are 17640 bytes, two blocks, and both are accepted because their output
    // has not yet gone to the file.
    EXPECT_EQ(EncodeBlocks(enc, test::SinePcm16(44100, 2, 4410), 16384), 0);
    EXPECT_EQ(enc.DeInit(), 9);
  }
  {
    // More than the file's buffer holds: an Encode meets the failure, and
    // the run stays failed.
    EncOGG enc;
    // The highest quality and eight seconds of noise make the output large enough to be written
    // out before DeInit.
    enc.Quality(1);
    const std::string out = dir.File("long.ogg");
    ASSERT_EQ(enc.Init(out, 44100, 2, 16, cbWanted), 0);
    test::ScopedFileSizeLimit limit(uint64_t(test::FileSizeOf(out)));
    const Bytes noise = test::NoisePcm16(2, 8 * 44100);
    EXPECT_EQ(EncodeBlocks(enc, noise, 16384), 9);
    // The failure sticks: a later block gets the same code, and so does DeInit, so a caller that
    // misses the first 9 still learns of it at the end.
    EXPECT_EQ(enc.Encode(noise.data(), 16384), 9);
    EXPECT_EQ(enc.DeInit(), 9);
  }
}

} // namespace
} // namespace trackfuse
