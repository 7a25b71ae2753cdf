// Stream behaviour of the coded codecs: held output across calls, a START
// that forgets the signal, and damaged data that is skipped, not crashed on.

#include <gtest/gtest.h>

#include <random>

#include "platform/wave/CodedFormatRecord.h"
#include "tests/acm/AcmTestSupport.h"
#include "tests/support/PcmSamples.h"
#include "tests/support/TestFiles.h"

namespace trackfuse::test {
namespace {

// Converts all of data in one stream with a destination of cbDst bytes,
// feeding source as it is taken; once a call moves nothing, END until
// nothing more comes.
Bytes ConvertThroughSmallBuffer(const FormatRecord& src, const FormatRecord& dst, const Bytes& data,
                                uint32_t cbDst) {
  HACMSTREAM has = nullptr;
  EXPECT_EQ(acmStreamOpen(&has, src.Wfx(), dst.Wfx()), MMSYSERR_NOERROR);
  if (!has) return {};
  AcmStreamPtr stream(has);
  Bytes source = data, output(cbDst), result;
  size_t next = 0;
  bool bFirst = true, bEnd = false;
  for (int round = 0; round < 100000; ++round) {
    ACMSTREAMHEADER header;
    header.pbSrc = source.data() + next;
    header.cbSrcLength = static_cast<uint32_t>(source.size() - next);
    header.pbDst = output.data();
    header.cbDstLength = cbDst;
    EXPECT_EQ(acmStreamPrepareHeader(has, &header), MMSYSERR_NOERROR);
    uint32_t flags = ACM_STREAMCONVERTF_BLOCKALIGN | (bEnd ? ACM_STREAMCONVERTF_END : 0);
    if (bFirst) flags |= ACM_STREAMCONVERTF_START;
    bFirst = false;
    EXPECT_EQ(acmStreamConvert(has, &header, flags), MMSYSERR_NOERROR);
    acmStreamUnprepareHeader(has, &header);
    EXPECT_LE(header.cbDstLengthUsed, cbDst);
    next += header.cbSrcLengthUsed;
    result.insert(result.end(), output.begin(), output.begin() + header.cbDstLengthUsed);
    if (bEnd && header.cbDstLengthUsed == 0) break;
    bEnd = bEnd || (header.cbSrcLengthUsed == 0 && header.cbDstLengthUsed == 0);
  }
  return result;
}

struct Coded {
  const char* sName;
  std::vector<uint8_t> record;
};

const Coded kCoded[] = {
    {"ima", ImaAdpcmRecord(22050, 2, 1024)},         {"msadpcm", MsAdpcmRecord(11025, 1, 256)},
    {"alaw", G711Record(WAVE_FORMAT_ALAW, 8000, 2)}, {"gsm", Gsm610Record(8000)},
    {"mp3", MpegLayer3Record(44100, 2, 128)},
};

// Output that does not fit a small buffer is held and comes first next
// call: encoding and decoding through buffers smaller than one packet give
// what the sized buffers give.
TEST(AcmCodedStreams, OutputThatDoesNotFitComesFirstNextCall) {
  for (const Coded& c : kCoded) {
    const FormatRecord coded{c.record};
    const FormatRecord pcm = Pcm16For(*coded.Wfx());
    const Bytes tone = SinePcm16(coded.Wfx()->nSamplesPerSec, coded.Wfx()->nChannels,
                                 coded.Wfx()->nSamplesPerSec / 2 + 77);
    const ConvertRun encoded = ConvertLikeWriter(pcm, coded, tone, 8000);
    ASSERT_EQ(encoded.result, MMSYSERR_NOERROR) << c.sName;
    ASSERT_FALSE(encoded.output.empty()) << c.sName;
    EXPECT_EQ(ConvertThroughSmallBuffer(pcm, coded, tone, 37), encoded.output) << c.sName;

    const ConvertRun decoded =
        ConvertLikeReader(coded, pcm, encoded.output, coded.Wfx()->nSamplesPerSec * 2);
    ASSERT_EQ(decoded.result, MMSYSERR_NOERROR) << c.sName;
    EXPECT_GE(decoded.output.size(), tone.size()) << c.sName;
    EXPECT_EQ(ConvertThroughSmallBuffer(coded, pcm, encoded.output, 6), decoded.output) << c.sName;
  }
}

// START forgets what the stream held: the same input converts to the same
// bytes the second time, for the encoders (reopened) and the decoders.
TEST(AcmCodedStreams, StartBeginsANewSignal) {
  for (const Coded& c : kCoded) {
    const FormatRecord coded{c.record};
    const FormatRecord pcm = Pcm16For(*coded.Wfx());
    Bytes tone = SinePcm16(coded.Wfx()->nSamplesPerSec, coded.Wfx()->nChannels, 5000);
    HACMSTREAM has = nullptr;
    ASSERT_EQ(acmStreamOpen(&has, pcm.Wfx(), coded.Wfx()), MMSYSERR_NOERROR) << c.sName;
    AcmStreamPtr stream(has);
    uint32_t cbDst = 0;
    ASSERT_EQ(
        acmStreamSize(has, static_cast<uint32_t>(tone.size()), &cbDst, ACM_STREAMSIZEF_SOURCE),
        MMSYSERR_NOERROR);
    Bytes output(cbDst);
    auto once = [&](uint32_t cbSource, uint32_t flags) {
      ACMSTREAMHEADER header;
      header.pbSrc = tone.data();
      header.cbSrcLength = cbSource;
      header.pbDst = output.data();
      header.cbDstLength = cbDst;
      acmStreamPrepareHeader(has, &header);
      EXPECT_EQ(acmStreamConvert(has, &header, flags), MMSYSERR_NOERROR);
      acmStreamUnprepareHeader(has, &header);
      return Bytes(output.begin(), output.begin() + header.cbDstLengthUsed);
    };
    const uint32_t kAll = ACM_STREAMCONVERTF_START | ACM_STREAMCONVERTF_END;
    const Bytes first = once(static_cast<uint32_t>(tone.size()), kAll);
    // Half a signal, then a new one from the start.
    once(static_cast<uint32_t>(tone.size() / 2), ACM_STREAMCONVERTF_BLOCKALIGN);
    EXPECT_EQ(once(static_cast<uint32_t>(tone.size()), kAll), first) << c.sName;
    EXPECT_EQ(once(static_cast<uint32_t>(tone.size()), kAll), first) << c.sName;
  }
}

// Damaged coded data: blocks the decoder refuses are skipped, the rest is
// decoded, nothing is read past the buffers and nothing loops.
TEST(AcmCodedStreams, DamagedDataIsSkippedNotCrashedOn) {
  std::mt19937 random(1234);
  for (const Coded& c : kCoded) {
    const FormatRecord coded{c.record};
    const FormatRecord pcm = Pcm16For(*coded.Wfx());
    const Bytes tone =
        SinePcm16(coded.Wfx()->nSamplesPerSec, coded.Wfx()->nChannels, coded.Wfx()->nSamplesPerSec);
    Bytes damaged = ConvertLikeWriter(pcm, coded, tone, 8000).output;
    ASSERT_GT(damaged.size(), 1500u) << c.sName;
    for (size_t i = damaged.size() / 3; i < damaged.size() * 2 / 3; ++i)
      damaged[i] = static_cast<uint8_t>(random());
    Bytes noise(5000);
    for (uint8_t& b : noise)
      b = static_cast<uint8_t>(random());
    const uint32_t cbHalfSecond = coded.Wfx()->nSamplesPerSec * coded.Wfx()->nChannels;
    for (const Bytes& data : {damaged, noise, Slice(damaged, 0, damaged.size() - 1)}) {
      const ConvertRun run = ConvertLikeReader(coded, pcm, data, cbHalfSecond);
      EXPECT_EQ(run.result, MMSYSERR_NOERROR) << c.sName;
      // No more than the stream's own bound, in whole frames.
      HACMSTREAM has = nullptr;
      ASSERT_EQ(acmStreamOpen(&has, coded.Wfx(), pcm.Wfx()), MMSYSERR_NOERROR);
      AcmStreamPtr stream(has);
      uint32_t cbBound = 0;
      ASSERT_EQ(
          acmStreamSize(has, static_cast<uint32_t>(data.size()), &cbBound, ACM_STREAMSIZEF_SOURCE),
          MMSYSERR_NOERROR);
      EXPECT_LE(run.output.size(), cbBound) << c.sName;
      EXPECT_EQ(run.output.size() % (2 * coded.Wfx()->nChannels), 0u) << c.sName;
    }
  }
}

} // namespace
} // namespace trackfuse::test
