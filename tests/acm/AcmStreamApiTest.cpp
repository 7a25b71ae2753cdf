// The stream calls themselves: handle and header checks, flags, block
// alignment and the two sizing directions.

#include <gtest/gtest.h>

#include "platform/acm/mmreg.h"
#include "tests/acm/AcmTestSupport.h"
#include "tests/support/PcmSamples.h"
#include "tests/support/TestFiles.h"

namespace trackfuse::test {
namespace {

// Every test here starts from one open stream, 44.1 kHz stereo 16-bit to mono 8-bit. A source
// frame is therefore 4 bytes and a destination frame 1 byte, which is where the 4-to-1 numbers in
// the tests below come from.
class AcmStreamApi : public ::testing::Test {
protected:
  void SetUp() override {
    src_ = MakeFormat(WAVE_FORMAT_PCM, 2, 44100, 16);
    dst_ = MakeFormat(WAVE_FORMAT_PCM, 1, 44100, 8);
    // A fatal failure in SetUp makes gtest skip the test body, so no test runs on a stream that
    // did not open.
    ASSERT_EQ(acmStreamOpen(&has_, src_.Wfx(), dst_.Wfx()), MMSYSERR_NOERROR);
    // From here stream_ owns the handle. has_ stays as the plain value that the calls take.
    stream_.reset(has_);
    header_.pbSrc = source_.data();
    header_.cbSrcLength = static_cast<uint32_t>(source_.size());
    header_.pbDst = output_.data();
    header_.cbDstLength = static_cast<uint32_t>(output_.size());
  }

  FormatRecord src_, dst_;
  HACMSTREAM has_ = nullptr;
  AcmStreamPtr stream_;
  Bytes source_ = SinePcm16(44100, 2, 1000);
  Bytes output_ = Bytes(4000);
  // SetUp fills in only the buffers and lengths. The struct size and status come from the type's
  // own initial values.
  ACMSTREAMHEADER header_;
};

// Two kinds of bad handle go through the same calls: null, and one that was valid until it was
// closed. The stream must be recognised as gone, since the closed handle still holds its old
// non-null value.
TEST_F(AcmStreamApi, NullAndClosedHandlesAreRefused) {
  HACMSTREAM closed = nullptr;
  ASSERT_EQ(acmStreamOpen(&closed, src_.Wfx(), dst_.Wfx()), MMSYSERR_NOERROR);
  ASSERT_EQ(acmStreamClose(closed), MMSYSERR_NOERROR);
  for (HACMSTREAM bad : {HACMSTREAM{nullptr}, closed}) {
    uint32_t cb = 0;
    EXPECT_EQ(acmStreamSize(bad, 100, &cb, ACM_STREAMSIZEF_SOURCE), MMSYSERR_INVALHANDLE);
    // header_ is not prepared at this point, yet the expected error concerns the handle. The
    // handle check therefore has to come before the header check, here and in the two calls below.
    EXPECT_EQ(acmStreamPrepareHeader(bad, &header_), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(acmStreamConvert(bad, &header_, 0), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(acmStreamUnprepareHeader(bad, &header_), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(acmStreamClose(bad), MMSYSERR_INVALHANDLE);
  }
}

// A header belongs to the stream that prepared it, and only until it is unprepared. The test
// follows one header through unprepared, prepared elsewhere, converted and unprepared again.
TEST_F(AcmStreamApi, HeadersMustBePreparedWithThisStream) {
  EXPECT_EQ(acmStreamConvert(has_, &header_, 0), ACMERR_UNPREPARED);
  EXPECT_EQ(acmStreamUnprepareHeader(has_, &header_), ACMERR_UNPREPARED);

  // The second stream has the same two formats, so nothing but the handle can explain a refusal by
  // has_.
  HACMSTREAM other = nullptr;
  ASSERT_EQ(acmStreamOpen(&other, src_.Wfx(), dst_.Wfx()), MMSYSERR_NOERROR);
  // Ownership is taken before the next ASSERT, which returns from the test on failure and would
  // otherwise leave the stream open.
  AcmStreamPtr otherStream(other);
  ASSERT_EQ(acmStreamPrepareHeader(other, &header_), MMSYSERR_NOERROR);
  EXPECT_EQ(acmStreamConvert(has_, &header_, 0), ACMERR_UNPREPARED);
  EXPECT_EQ(acmStreamConvert(other, &header_, 0), MMSYSERR_NOERROR);
  EXPECT_TRUE(header_.fdwStatus & ACMSTREAMHEADER_STATUSF_DONE);
  ASSERT_EQ(acmStreamUnprepareHeader(other, &header_), MMSYSERR_NOERROR);
  EXPECT_FALSE(header_.fdwStatus & ACMSTREAMHEADER_STATUSF_PREPARED);
  // Having been prepared once does not count: the same stream now refuses the header it has just
  // converted.
  EXPECT_EQ(acmStreamConvert(other, &header_, 0), ACMERR_UNPREPARED);
}

TEST_F(AcmStreamApi, BadParametersAndFlagsAreRefused) {
  HACMSTREAM has = nullptr;
  EXPECT_EQ(acmStreamOpen(nullptr, src_.Wfx(), dst_.Wfx()), MMSYSERR_INVALPARAM);
  EXPECT_EQ(acmStreamOpen(&has, nullptr, dst_.Wfx()), MMSYSERR_INVALPARAM);
  EXPECT_EQ(acmStreamOpen(&has, src_.Wfx(), nullptr), MMSYSERR_INVALPARAM);

  uint32_t cb = 0;
  EXPECT_EQ(acmStreamSize(has_, 100, nullptr, ACM_STREAMSIZEF_SOURCE), MMSYSERR_INVALPARAM);
  EXPECT_EQ(acmStreamSize(has_, 100, &cb, 0x80), MMSYSERR_INVALFLAG);
  EXPECT_EQ(acmStreamPrepareHeader(has_, nullptr), MMSYSERR_INVALPARAM);

  // The broken headers are copies, so header_ stays intact for the prepare call further down.
  ACMSTREAMHEADER shortHeader = header_;
  shortHeader.cbStruct = 32;
  EXPECT_EQ(acmStreamPrepareHeader(has_, &shortHeader), MMSYSERR_INVALPARAM);
  ACMSTREAMHEADER noBuffer = header_;
  noBuffer.pbDst = nullptr;
  EXPECT_EQ(acmStreamPrepareHeader(has_, &noBuffer), MMSYSERR_INVALPARAM);

  ASSERT_EQ(acmStreamPrepareHeader(has_, &header_), MMSYSERR_NOERROR);
  EXPECT_EQ(acmStreamConvert(has_, &header_, 0x1000), MMSYSERR_INVALFLAG);
  // Lengths may shrink after preparing, never grow.
  header_.cbDstLength += 1;
  // The header was prepared with 4000 destination bytes and now claims 4001, which is more than
  // was checked.
  EXPECT_EQ(acmStreamConvert(has_, &header_, 0), MMSYSERR_INVALPARAM);
  header_.cbDstLength -= 2;
  // 3999 bytes is below the prepared length, and the 1000 output bytes still fit.
  EXPECT_EQ(acmStreamConvert(has_, &header_, 0), MMSYSERR_NOERROR);
  header_.cbStruct = 0;
  // The struct size is checked again on convert, not just when preparing.
  EXPECT_EQ(acmStreamConvert(has_, &header_, 0), MMSYSERR_INVALPARAM);
  // The full size goes back in so that the header can be unprepared. The shortened destination
  // length may stay as it is.
  header_.cbStruct = 84;
  EXPECT_EQ(acmStreamUnprepareHeader(has_, &header_), MMSYSERR_NOERROR);
}

TEST_F(AcmStreamApi, OnlyWholeFramesAreTakenUntilTheEnd) {
  // Ten whole 4-byte frames and 3 stray bytes, 43 in all.
  header_.cbSrcLength = 4 * 10 + 3;
  ASSERT_EQ(acmStreamPrepareHeader(has_, &header_), MMSYSERR_NOERROR);
  ASSERT_EQ(acmStreamConvert(has_, &header_, ACM_STREAMCONVERTF_BLOCKALIGN), MMSYSERR_NOERROR);
  // Without END the 3 stray bytes are left for the caller to carry over: 40 bytes in, 10 mono
  // 8-bit samples out.
  EXPECT_EQ(header_.cbSrcLengthUsed, 40u);
  EXPECT_EQ(header_.cbDstLengthUsed, 10u);
  // With END the partial frame is taken but gives no sample.
  ASSERT_EQ(
      acmStreamConvert(has_, &header_, ACM_STREAMCONVERTF_BLOCKALIGN | ACM_STREAMCONVERTF_END),
      MMSYSERR_NOERROR);
  EXPECT_EQ(header_.cbSrcLengthUsed, 43u);
  EXPECT_EQ(header_.cbDstLengthUsed, 10u);
  // A destination with room for 3 frames takes 3 source frames.
  header_.cbDstLength = 3;
  ASSERT_EQ(acmStreamConvert(has_, &header_, ACM_STREAMCONVERTF_BLOCKALIGN), MMSYSERR_NOERROR);
  // The destination is the limit now: 3 bytes hold 3 mono samples, which need 3 * 4 = 12 source
  // bytes, although 43 are offered.
  EXPECT_EQ(header_.cbSrcLengthUsed, 12u);
  EXPECT_EQ(header_.cbDstLengthUsed, 3u);
  EXPECT_EQ(acmStreamUnprepareHeader(has_, &header_), MMSYSERR_NOERROR);
}

TEST_F(AcmStreamApi, SizesCountWholeFrames) {
  uint32_t cb = 0;
  ASSERT_EQ(acmStreamSize(has_, 4003, &cb, ACM_STREAMSIZEF_SOURCE), MMSYSERR_NOERROR);
  // 4003 / 4 gives 1000 frames with 3 bytes dropped, and each frame becomes one byte.
  EXPECT_EQ(cb, 1000u);
  ASSERT_EQ(acmStreamSize(has_, 1000, &cb, ACM_STREAMSIZEF_DESTINATION), MMSYSERR_NOERROR);
  // The other direction answers how much source fills the destination: 1000 one-byte frames need
  // 1000 * 4 bytes.
  EXPECT_EQ(cb, 4000u);
  // Less than one frame converts to nothing.
  EXPECT_EQ(acmStreamSize(has_, 3, &cb, ACM_STREAMSIZEF_SOURCE), ACMERR_NOTPOSSIBLE);
}

// When the rate changes, END can release samples held back by the resampler, so a size is not just
// the ratio of the two formats. The test checks bounds rather than exact sizes.
TEST(AcmStreamSize, ResampledSizesHoldTheFlushAndGiveWholeFrames) {
  const FormatRecord src = MakeFormat(WAVE_FORMAT_PCM, 2, 44100, 16);
  const FormatRecord dst = MakeFormat(WAVE_FORMAT_PCM, 2, 22050, 16);
  HACMSTREAM has = nullptr;
  ASSERT_EQ(acmStreamOpen(&has, src.Wfx(), dst.Wfx()), MMSYSERR_NOERROR);
  AcmStreamPtr stream(has);
  uint32_t cbSource = 0, cbLargest = 0;
  ASSERT_EQ(acmStreamSize(has, 44100, &cbSource, ACM_STREAMSIZEF_DESTINATION), MMSYSERR_NOERROR);
  // Both formats use 4-byte frames, so a source size that is not a multiple of 4 would split a
  // frame.
  EXPECT_EQ(cbSource % 4, 0u);
  // Room is kept for the tail, so less than twice the destination is asked.
  EXPECT_LT(cbSource, 2u * 44100);
  EXPECT_GT(cbSource, 0u);
  // Feeding the answer back the other way must not give more than the 44100 bytes first asked
  // about, or a caller who trusts the first size could overrun its output.
  ASSERT_EQ(acmStreamSize(has, cbSource, &cbLargest, ACM_STREAMSIZEF_SOURCE), MMSYSERR_NOERROR);
  EXPECT_LE(cbLargest, 44100u);
  // A destination too small for the tail cannot be promised anything.
  EXPECT_EQ(acmStreamSize(has, 400, &cbSource, ACM_STREAMSIZEF_DESTINATION), ACMERR_NOTPOSSIBLE);
}

// One side of each pair is the usable pcm record, so a refusal can be put down to the side that
// the name describes.
struct RefusedCase {
  const char* name;
  FormatRecord src;
  FormatRecord dst;
};

// The record is taken by value, so the caller's copy keeps its block align. The average byte rate
// is not recomputed.
FormatRecord WithBlockAlign(FormatRecord f, uint16_t nBlockAlign) {
  f.Wfx()->nBlockAlign = nBlockAlign;
  return f;
}

TEST(AcmStreamOpen, FormatsItCannotHandleAreNotPossible) {
  const FormatRecord pcm = MakeFormat(WAVE_FORMAT_PCM, 2, 44100, 16);
  FormatRecord unknownSub = MakeExtensible(WAVE_FORMAT_PCM, 2, 44100, 16, 16);
  // SubFormat starts at byte 24, after the 18-byte base, 2 bytes of valid bits and 4 of channel
  // mask. Its first two bytes hold the format code, so byte 5 lies in the fixed tail and the code
  // itself stays PCM.
  unknownSub.bytes[24 + 5] ^= 0xFF; // breaks the GUID tail
  FormatRecord shortExtensible = MakeExtensible(WAVE_FORMAT_PCM, 2, 44100, 16, 16);
  // An extensible record needs 22 extra bytes. Only the declared size is cut here; the bytes are
  // all still present.
  shortExtensible.Wfx()->cbSize = 10;
  // The 12-bit case sets its block align by hand, because MakeFormat would compute 12 / 8 * 2 = 2.
  // With 4, two bytes per sample, the sample width is what remains to be refused.
  const std::vector<RefusedCase> cases = {
      {"no channels", MakeFormat(WAVE_FORMAT_PCM, 0, 44100, 16), pcm},
      {"no rate", MakeFormat(WAVE_FORMAT_PCM, 2, 0, 16), pcm},
      {"12-bit plain PCM", WithBlockAlign(MakeFormat(WAVE_FORMAT_PCM, 2, 44100, 12), 4), pcm},
      {"unknown code", MakeFormat(0x1234, 2, 44100, 16), pcm},
      {"coded without a driver", MakeFormat(WAVE_FORMAT_MPEGLAYER3, 2, 44100, 0), pcm},
      {"block align not the frame", WithBlockAlign(pcm, 6), pcm},
      {"16-bit float", MakeFormat(WAVE_FORMAT_IEEE_FLOAT, 2, 44100, 16), pcm},
      {"extensible with unknown SubFormat", unknownSub, pcm},
      {"extensible too short", shortExtensible, pcm},
      {"valid bits above the container", MakeExtensible(WAVE_FORMAT_PCM, 2, 44100, 16, 20), pcm},
      {"float destination", pcm, MakeFormat(WAVE_FORMAT_IEEE_FLOAT, 2, 44100, 32)},
      {"bad destination", pcm, WithBlockAlign(pcm, 3)},
  };
  for (const RefusedCase& c : cases) {
    HACMSTREAM has = nullptr;
    EXPECT_EQ(acmStreamOpen(&has, c.src.Wfx(), c.dst.Wfx()), ACMERR_NOTPOSSIBLE) << c.name;
    // A failed open must also leave the caller's handle null.
    EXPECT_EQ(has, nullptr) << c.name;
  }
}

} // namespace
} // namespace trackfuse::test
