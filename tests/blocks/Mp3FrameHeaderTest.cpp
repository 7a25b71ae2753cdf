// The MPEG Layer III frame header: what it says of its frame, and where a
// run of bytes cut anywhere (a seek by byte rate) has its next true frame.
#include <gtest/gtest.h>

#include "platform/blocks/Mp3FrameHeader.h"
#include "tests/support/Shell.h"
#include "tests/support/TestFiles.h"

namespace trackfuse {
namespace {

using test::Bytes;

// lame's CBR frames, without the Xing/Info frame.
Bytes LameFrames(const test::TempDir& dir) {
  const std::string wav = dir.File("tone.wav"), mp3 = dir.File("tone.mp3");
  test::RunOrFail("sox -q -R -n -r 22050 -c 2 -b 16 " + test::Quote(wav) + " synth 1 sine 440");
  test::RunOrFail("lame --quiet -t -b 64 " + test::Quote(wav) + " " + test::Quote(mp3));
  return test::ReadFileBytes(mp3);
}

TEST(Mp3FrameHeader, ReadsTheFrameItHeads) {
  // MPEG-2 Layer III, 64 kbit/s, 22.05 kHz, padded, joint stereo.
  const Bytes header = {0xFF, 0xF3, 0x82, 0x44};
  const auto h = Mp3FrameHeader::Parse(header);
  ASSERT_TRUE(h);
  EXPECT_FALSE(h->bMpeg1);
  EXPECT_EQ(h->nSampleRate, 22050u);
  EXPECT_EQ(h->nSamplesPerFrame, 576u);
  EXPECT_EQ(h->cbFrame, 72u * 64000 / 22050 + 1);
  // Too short, a free or bad bit rate, a reserved rate, Layer I.
  for (const Bytes& bad :
       {Bytes{0xFF, 0xF3, 0x82}, Bytes{0xFF, 0xF3, 0x02, 0x44}, Bytes{0xFF, 0xF3, 0xF2, 0x44},
        Bytes{0xFF, 0xF3, 0x8E, 0x44}, Bytes{0xFF, 0xF7, 0x82, 0x44}})
    EXPECT_FALSE(Mp3FrameHeader::Parse(bad));
}

TEST(Mp3FrameHeader, ATrueFrameIsTheOneTheNextHeaderConfirms) {
  test::TempDir dir;
  const Bytes frames = LameFrames(dir);
  const auto first = Mp3FrameHeader::Parse(frames);
  ASSERT_TRUE(first) << "lame -t writes frames from the first byte";
  // Bytes that look like a header, a frame's length before nothing that
  // does, then the stream cut in its first frame.
  Bytes cut = {0x00, 0xFF, 0xF3, 0x82, 0x44, 0x00, 0x00};
  const size_t cbSkipped = 100;
  cut.insert(cut.end(), frames.begin() + cbSkipped, frames.end());
  const auto at = FirstConfirmedMp3Frame(cut);
  ASSERT_TRUE(at);
  EXPECT_EQ(*at, 7 + first->cbFrame - cbSkipped);
  EXPECT_EQ(FirstConfirmedMp3Frame(frames), 0u);
  // One header with no second: nothing to trust.
  EXPECT_FALSE(FirstConfirmedMp3Frame(test::Slice(frames, 0, first->cbFrame)));
}

} // namespace
} // namespace trackfuse
