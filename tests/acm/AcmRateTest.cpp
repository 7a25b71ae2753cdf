// Sample-rate conversion: lengths, pitch, continuity across calls, and the
// sizing promises that let callers hold the whole END flush.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "platform/acm/mmreg.h"
#include "tests/acm/AcmTestSupport.h"
#include "tests/support/MediaTools.h"
#include "tests/support/PcmSamples.h"
#include "tests/support/Shell.h"
#include "tests/support/TestFiles.h"
#include "tests/support/WavFiles.h"

namespace trackfuse::test {
namespace {

// Frequency of a mono tone from its zero crossings, edges left out.
double ToneHz(const std::vector<int16_t>& samples, uint32_t nRate) {
  // Leaves out a tenth at each end: of 88200 samples, 8820 to 79379 are used. An empty input gives
  // an empty range and a result of 0.
  const size_t begin = samples.size() / 10, end = samples.size() - samples.size() / 10;
  size_t first = 0, last = 0, nCrossings = 0;
  for (size_t i = begin + 1; i < end; ++i)
    if (samples[i - 1] < 0 && samples[i] >= 0) {
      // Only upward crossings count, one per period, and a count of zero doubles as the sign that
      // first is not yet set.
      if (!nCrossings) first = i;
      last = i;
      ++nCrossings;
    }
  // n crossings enclose n - 1 periods: at 8000 Hz, 101 crossings over 800 samples give 100 * 8000
  // / 800 = 1000 Hz. With fewer than two, last equals first and the division would be by zero.
  return nCrossings < 2 ? 0 : (nCrossings - 1) * double(nRate) / double(last - first);
}

struct RateCase {
  uint32_t nSrcRate;
  uint32_t nDstRate;
};

class AcmRateTest : public ::testing::TestWithParam<RateCase> {};

TEST_P(AcmRateTest, ToneKeepsItsPitchAndLength) {
  const RateCase c = GetParam();
  // sox makes the tone and ffmpeg gives an independent conversion to compare with, so the test
  // needs both.
  ASSERT_TRUE(HaveTool("sox") && HaveTool("ffmpeg"));
  TempDir dir;
  const std::string path = dir.File("tone.wav");
  RunOrFail("sox -q -n -r " + std::to_string(c.nSrcRate) + " -c 1 -b 16 " + Quote(path) +
            " synth 2 sine 1000 gain -6");
  const FormatRecord src = WavFormat(path);
  const Bytes data = WavDataChunk(path);
  const FormatRecord dst = MakeFormat(WAVE_FORMAT_PCM, 1, c.nDstRate, 16);

  const ConvertRun reader = ConvertLikeReader(src, dst, data, c.nDstRate); // half a second
  ASSERT_EQ(reader.result, MMSYSERR_NOERROR);
  // Two bytes per mono sample: two seconds at 44100 Hz are 88200 samples, which at 8000 Hz have to
  // become 16000, give or take one.
  const double nExpected = double(data.size() / 2) * c.nDstRate / c.nSrcRate;
  EXPECT_NEAR(double(reader.output.size() / 2), nExpected, 1.0);

  const auto out = Samples16(reader.output);
  EXPECT_NEAR(ToneHz(out, c.nDstRate), 1000.0, 0.5);
  // The pitch check looks only at zero crossings, so this comparison covers the shape of the wave
  // as well.
  EXPECT_GT(Correlation(out, Samples16(FfmpegDecode(path, "s16le", c.nDstRate))), 0.999);

  // The resampler's history carries across calls: a writer's 8000-byte
  // blocks give the same samples as a reader's half seconds.
  const ConvertRun writer = ConvertLikeWriter(src, dst, data, 8000);
  ASSERT_EQ(writer.result, MMSYSERR_NOERROR);
  EXPECT_TRUE(writer.output == reader.output);
}

INSTANTIATE_TEST_SUITE_P(Rates, AcmRateTest,
                         ::testing::Values(RateCase{22050, 44100}, RateCase{44100, 8000},
                                           RateCase{48000, 44100}),
                         [](const auto& info) {
                           // googletest accepts only letters, digits and underscores in these
                           // names, and they have to be unique, hence 22050_to_44100.
                           return std::to_string(info.param.nSrcRate) + "_to_" +
                                  std::to_string(info.param.nDstRate);
                         });

TEST(AcmRate, EndFlushFitsTheSizedBlockAtEveryUsualRatePair) {
  const uint32_t rates[] = {8000, 11025, 16000, 22050, 32000, 44100, 48000, 96000, 192000};
  for (uint32_t nSrc : rates)
    for (uint32_t nDst : rates) {
      // Equal rates need no resampling, which leaves 72 ordered pairs of the nine rates.
      if (nSrc == nDst) continue;
      SCOPED_TRACE(std::to_string(nSrc) + " -> " + std::to_string(nDst));
      // 1.3 seconds is no multiple of the half-second blocks, so the signal ends inside a block:
      // at 8000 Hz it is 10400 frames, and blocks of 4000 leave 2400 over.
      const Bytes data = SinePcm16(nSrc, 2, nSrc * 13 / 10);
      const FormatRecord src = MakeFormat(WAVE_FORMAT_PCM, 2, nSrc, 16);
      const FormatRecord dst = MakeFormat(WAVE_FORMAT_PCM, 2, nDst, 16);
      // Half a second of output per call, as the component's reader asks.
      const ConvertRun run = ConvertLikeReader(src, dst, data, nDst * 2);
      ASSERT_EQ(run.result, MMSYSERR_NOERROR);
      EXPECT_NEAR(double(run.output.size() / 4), double(data.size() / 4) * nDst / nSrc, 1.0);
    }
}

// Rates far apart and many channels: converted with bounded buffers, or
// refused where one source frame would give more than a call can hold.
TEST(AcmRate, ExtremeRatesAndChannelCountsConvertOrAreRefused) {
  struct Extreme {
    uint32_t nSrcRate, nDstRate;
    uint16_t nChannels;
    bool bOpens;
  };
  // 1000 to 1000000 makes 1000 frames out of one and has to open; 976 to 1000000 would make about
  // 1025 and has to be refused, so the two cases lie on either side of the limit.
  for (const Extreme& c : {Extreme{1000, 1000000, 2, true}, Extreme{1000000, 1000, 2, true},
                           Extreme{8000, 48000, 256, true}, Extreme{1, 1000000, 2, false},
                           Extreme{1000000, 1, 1, false}, Extreme{976, 1000000, 1, false}}) {
    const FormatRecord src = MakeFormat(WAVE_FORMAT_PCM, c.nChannels, c.nSrcRate, 16);
    const FormatRecord dst = MakeFormat(WAVE_FORMAT_PCM, c.nChannels, c.nDstRate, 16);
    HACMSTREAM has = nullptr;
    const MMRESULT opened = acmStreamOpen(&has, src.Wfx(), dst.Wfx());
    AcmStreamPtr stream(has);
    ASSERT_EQ(opened == MMSYSERR_NOERROR, c.bOpens) << c.nSrcRate << " to " << c.nDstRate;
    if (!c.bOpens) continue;
    // This stream only tested whether the pair opens; it is closed before the conversion below
    // runs from the formats alone.
    stream.reset();
    // A tenth of a second comes out a tenth of a second long.
    const uint32_t nFrames = c.nSrcRate / 10;
    // The block size grows with the channel count, so a block is 2000 whole frames in each case,
    // 256 channels included.
    const ConvertRun run = ConvertLikeWriter(src, dst, SinePcm16(c.nSrcRate, c.nChannels, nFrames),
                                             4000 * c.nChannels);
    ASSERT_EQ(run.result, MMSYSERR_NOERROR);
    const double nOutFrames = double(run.output.size()) / (2.0 * c.nChannels);
    // The tolerance is one percent of the expected length plus two frames: 1000000 to 1000 expects
    // 100 frames within 3, and the opposite direction 100000 within 1002.
    EXPECT_NEAR(nOutFrames, c.nDstRate / 10.0, c.nDstRate / 1000.0 + 2) << c.nSrcRate;
  }
}

TEST(AcmRate, OutputThatDoesNotFitIsDeliveredLater) {
  const FormatRecord src = MakeFormat(WAVE_FORMAT_PCM, 2, 44100, 16);
  const FormatRecord dst = MakeFormat(WAVE_FORMAT_PCM, 2, 22050, 16);
  const Bytes data = SinePcm16(44100, 2, 30000);
  const ConvertRun reference = ConvertLikeWriter(src, dst, data, 8000);
  ASSERT_EQ(reference.result, MMSYSERR_NOERROR);

  // Destination room of 25 frames per call, far below what one call makes.
  HACMSTREAM has = nullptr;
  ASSERT_EQ(acmStreamOpen(&has, src.Wfx(), dst.Wfx()), MMSYSERR_NOERROR);
  AcmStreamPtr stream(has);
  Bytes source = data, output(100), all;
  size_t next = 0;
  uint32_t fdwConvert = ACM_STREAMCONVERTF_BLOCKALIGN | ACM_STREAMCONVERTF_START;
  // The limit only stops a stream that never runs dry. 30000 source frames become about 15000,
  // which at 25 per call takes some 600 calls.
  for (int nCalls = 0; nCalls < 100000; ++nCalls) {
    // Decided before the call, so END is first sent when earlier calls have taken the whole
    // source, and it goes out with a source length of 0.
    const bool bEnd = next == source.size();
    ACMSTREAMHEADER header;
    header.pbSrc = source.data() + next;
    // 4000 bytes are 1000 frames and make about 500, some twenty times the room in output.
    header.cbSrcLength = static_cast<uint32_t>(std::min<size_t>(source.size() - next, 4000));
    header.pbDst = output.data();
    header.cbDstLength = static_cast<uint32_t>(output.size());
    ASSERT_EQ(acmStreamPrepareHeader(has, &header), MMSYSERR_NOERROR);
    if (bEnd) fdwConvert |= ACM_STREAMCONVERTF_END;
    ASSERT_EQ(acmStreamConvert(has, &header, fdwConvert), MMSYSERR_NOERROR);
    ASSERT_EQ(acmStreamUnprepareHeader(has, &header), MMSYSERR_NOERROR);
    // Only the first call may carry START; repeating it would throw away the output still held.
    // END, once set, stays set for the remaining calls.
    fdwConvert &= ~ACM_STREAMCONVERTF_START;
    all.insert(all.end(), output.begin(), output.begin() + header.cbDstLengthUsed);
    // Advances by what was taken, which may be less than was offered.
    next += header.cbSrcLengthUsed;
    // The flush can itself be larger than 100 bytes, so END is repeated until a call delivers
    // nothing.
    if (bEnd && header.cbDstLengthUsed == 0) break;
  }
  // Byte for byte the same, so no frame was lost or repeated between calls.
  EXPECT_TRUE(all == reference.output) << all.size() << " vs " << reference.output.size();
}

TEST(AcmRate, StartAndEndBeginAFreshSignal) {
  const FormatRecord src = MakeFormat(WAVE_FORMAT_PCM, 1, 22050, 16);
  const FormatRecord dst = MakeFormat(WAVE_FORMAT_PCM, 1, 48000, 16);
  Bytes data = SinePcm16(22050, 1, 5000);
  HACMSTREAM has = nullptr;
  ASSERT_EQ(acmStreamOpen(&has, src.Wfx(), dst.Wfx()), MMSYSERR_NOERROR);
  AcmStreamPtr stream(has);
  uint32_t cbOut = 0;
  // Sized for the whole signal, and cbOut is the room in every call below, so one call can hold
  // the conversion together with its END flush.
  ASSERT_EQ(acmStreamSize(has, static_cast<uint32_t>(data.size()), &cbOut, ACM_STREAMSIZEF_SOURCE),
            MMSYSERR_NOERROR);
  Bytes output(cbOut);
  // Reads from the start of data on each call, so equal arguments give equal input and any
  // difference in output comes from what the stream still held.
  auto convert = [&](uint32_t cbSrc, uint32_t fdwConvert) {
    ACMSTREAMHEADER header;
    header.pbSrc = data.data();
    header.cbSrcLength = cbSrc;
    header.pbDst = output.data();
    header.cbDstLength = cbOut;
    EXPECT_EQ(acmStreamPrepareHeader(has, &header), MMSYSERR_NOERROR);
    EXPECT_EQ(acmStreamConvert(has, &header, fdwConvert), MMSYSERR_NOERROR);
    EXPECT_EQ(acmStreamUnprepareHeader(has, &header), MMSYSERR_NOERROR);
    return Bytes(output.begin(), output.begin() + header.cbDstLengthUsed);
  };
  const auto cbAll = static_cast<uint32_t>(data.size());
  const Bytes whole = convert(cbAll, ACM_STREAMCONVERTF_START | ACM_STREAMCONVERTF_END);
  // 5000 * 48000 / 22050 is about 10884.4 samples.
  EXPECT_NEAR(double(whole.size() / 2), 5000.0 * 48000 / 22050, 1.0);
  // After END the next signal starts with no history of the last one.
  EXPECT_EQ(convert(cbAll, ACM_STREAMCONVERTF_END), whole);
  // START throws away a signal cut short.
  convert(cbAll / 2, 0);
  // The call before left 2500 of the 5000 samples in an unfinished signal; anything kept from it
  // would change these bytes.
  EXPECT_EQ(convert(cbAll, ACM_STREAMCONVERTF_START | ACM_STREAMCONVERTF_END), whole);
}

} // namespace
} // namespace trackfuse::test
