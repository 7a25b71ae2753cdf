// The READ TOC reply: its header and track descriptors, rendered and parsed
// as twins in both address forms.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/blocks/TocReplyBlock.h"

namespace trackfuse {
namespace {

using Bytes = std::vector<uint8_t>;

// Three tracks, the second a data track, and the lead-out.
TocReplyBlock ThreeTracks() {
  TocReplyBlock block;
  block.FirstTrack = 1;
  block.LastTrack = 3;
  // Each entry is track, ADR, CONTROL and start LBA. The third has ADR 2 and the second CONTROL 4,
  // so swapped nibbles would show.
  block.Descriptors = {{1, 1, 0, 0}, {2, 1, 4, 175}, {3, 2, 0, 325}, {0xAA, 1, 0, 475}};
  return block;
}

TEST(TocReplyBlock, RendersTheLayoutAndReadsItBackInBothForms) {
  const TocReplyBlock block = ThreeTracks();
  const Bytes lba = block.Render(TocAddressForm::LBA);
  ASSERT_EQ(lba.size(), 4u + 8 * 4);
  // The data length leaves out its own two bytes: 2 for the track numbers and 8 * 4 for the
  // descriptors make 34, high byte first.
  EXPECT_EQ(Bytes(lba.begin(), lba.begin() + 4), (Bytes{0, 34, 1, 3}));
  // Reserved, ADR and CONTROL, track, reserved, then the address.
  EXPECT_EQ(Bytes(lba.begin() + 12, lba.begin() + 20), (Bytes{0, 0x14, 2, 0, 0, 0, 0, 175}));
  EXPECT_EQ(Bytes(lba.begin() + 20, lba.begin() + 22), (Bytes{0, 0x20}));
  EXPECT_EQ(TocReplyBlock::Parse(lba, TocAddressForm::LBA), block);

  // LBA 175 is frame 325 once the 150 frames before LBA 0 are added, and 325 = 4 * 75 + 25.
  const Bytes msf = block.Render(TocAddressForm::MSF);
  // Track 2 at LBA 175: 00:04:25 behind a reserved byte.
  EXPECT_EQ(Bytes(msf.begin() + 12, msf.begin() + 20), (Bytes{0, 0x14, 2, 0, 0, 0, 4, 25}));
  EXPECT_EQ(TocReplyBlock::Parse(msf, TocAddressForm::MSF), block);
}

TEST(TocReplyBlock, MsfAddressesAcrossTheScale) {
  struct Case {
    // From 90 minutes on, an address stands for a negative LBA: 90:00:00 is 405000 frames, less
    // 150 and less the 450000 of a full 100 minutes, which gives -45150. 89:59:74 is the last
    // positive one, and 99:59:74 comes just before 00:00:00 at -151.
    int32_t lLBA;
    uint8_t nMinute, nSecond, nFrame;
  } const cases[] = {{0, 0, 2, 0},         {-150, 0, 0, 0},    {4350, 1, 0, 0},
                     {404849, 89, 59, 74}, {-45150, 90, 0, 0}, {-151, 99, 59, 74}};
  for (const Case& c : cases) {
    const TocDescriptor descriptor{1, 1, 0, c.lLBA};
    const std::array<uint8_t, 8> bytes = descriptor.Render(TocAddressForm::MSF);
    EXPECT_EQ(Bytes(bytes.begin() + 4, bytes.end()), (Bytes{0, c.nMinute, c.nSecond, c.nFrame}))
        << c.lLBA;
    EXPECT_EQ(TocDescriptor::Parse(bytes, TocAddressForm::MSF), descriptor) << c.lLBA;
  }
  // A second past 59 still counts its frames.
  const std::array<uint8_t, 8> seventy{0, 0x10, 1, 0, 0, 0, 70, 0};
  // 70 * 75 = 5250 frames, less 150, gives 5100. Only parsing is checked, as rendering 5100 would
  // give 1:10:00 and not these bytes.
  EXPECT_EQ(TocDescriptor::Parse(seventy, TocAddressForm::MSF).StartLBA, 5100);
}

TEST(TocReplyBlock, DescriptorsEndWhereTheValidBytesEnd) {
  const Bytes whole = ThreeTracks().Render(TocAddressForm::LBA);
  // A refused reply gives -1, which keeps it apart from an accepted one with no descriptors.
  const auto descriptorsIn = [](const Bytes& bytes) {
    const auto block = TocReplyBlock::Parse(bytes, TocAddressForm::LBA);
    return block ? static_cast<int>(block->Descriptors.size()) : -1;
  };
  Bytes shortLength = whole;
  // 17 counted bytes are the two track numbers, one descriptor and seven bytes of the next; the
  // incomplete one is dropped although its last byte did arrive.
  shortLength[1] = 2 + 8 + 7; // one whole descriptor counted
  Bytes longLength = whole;
  // The length becomes 0x1022, or 4130, while 36 bytes came. The smaller of the two limits
  // decides, so all four descriptors are read and nothing past the end.
  longLength[0] = 0x10; // more than came
  Bytes padded = whole;
  // Without the data length as a limit, the zeros after byte 36 would be read as 96 more
  // descriptors.
  padded.resize(804, 0); // a full buffer: the data length decides
  struct Case {
    const char* sWhat;
    Bytes bytes;
    int nDescriptors;
  } const cases[] = {
      {"as rendered", whole, 4},
      {"cut inside the third", Bytes(whole.begin(), whole.begin() + 4 + 8 * 2 + 5), 2},
      {"the data length short of the bytes", shortLength, 1},
      {"the data length past the bytes", longLength, 4},
      {"in a larger buffer", padded, 4},
      {"the header alone", Bytes(whole.begin(), whole.begin() + 4), 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(descriptorsIn(c.bytes), c.nDescriptors) << c.sWhat;
}

// The four-byte headers carry a data length of 2, which is right for a reply with no descriptors,
// so only the track numbers can be the reason for refusal.
TEST(TocReplyBlock, HeadersWithoutATrackRangeAreRefused) {
  struct Case {
    const char* sWhat;
    Bytes bytes;
  } const cases[] = {
      {"last track 0", {0, 2, 1, 0}},          {"first track 0", {0, 2, 0, 2}},
      {"last track above 99", {0, 2, 1, 100}}, {"first track above the last", {0, 2, 3, 2}},
      {"a header cut short", {0, 2, 1}},
  };
  for (const Case& c : cases)
    for (TocAddressForm form : {TocAddressForm::LBA, TocAddressForm::MSF})
      EXPECT_FALSE(TocReplyBlock::Parse(c.bytes, form)) << c.sWhat;
  // Both bounds are inclusive: 99 is still a valid track, and first may equal last.
  EXPECT_TRUE(TocReplyBlock::Parse(Bytes{0, 2, 99, 99}, TocAddressForm::LBA));
}

} // namespace
} // namespace trackfuse
