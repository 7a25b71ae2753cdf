// Tables of contents from drive replies, and the MSF arithmetic they use.
#include <gtest/gtest.h>

#include <span>
#include <vector>

#include "Control/cd/TocReply.h"
#include "Control/cd/mdlCD.h"
#include "platform/common/Endian.h"
#include "trackfuse/Types.h"

namespace trackfuse {
namespace {

// lStart is an LBA in either address form; Reply converts it when MSF is asked for.
struct Descriptor {
  uint8_t nTrack;
  uint8_t nControl;
  int32_t lStart;
};

// A reply as a drive sends it: header, then the given descriptors; the data
// length counts them unless told otherwise.
std::vector<uint8_t> Reply(uint8_t nFirst, uint8_t nLast, const std::vector<Descriptor>& tracks,
                           TocAddressForm form = TocAddressForm::LBA, int lDataLength = -1) {
  std::vector<uint8_t> reply(kTocReplyBytes, 0);
  // A negative lDataLength asks for the true count, 2 + 8 * 13 = 106 for twelve tracks and the
  // lead-out. A value from 0 up is written as given, which lets a test misstate the length.
  const auto cbData = static_cast<uint16_t>(lDataLength >= 0 ? lDataLength : 2 + 8 * tracks.size());
  endian::PutBE16(reply.data(), cbData);
  reply[2] = nFirst;
  reply[3] = nLast;
  for (size_t k = 0; k < tracks.size(); ++k) {
    uint8_t* p = reply.data() + 4 + 8 * k;
    p[1] = static_cast<uint8_t>(0x10 | tracks[k].nControl);
    p[2] = tracks[k].nTrack;
    if (form == TocAddressForm::LBA) {
      endian::PutBE32(p + 4, static_cast<uint32_t>(tracks[k].lStart));
    } else {
      // The 150 frames before LBA 0 are added first, then split at 4500 frames a minute and 75 a
      // second: LBA 15000 is frame 15150, or 3:22:00. The reserved p[4] stays zero.
      const int32_t f = tracks[k].lStart + kMsfFramesBeforeLba0;
      p[5] = static_cast<uint8_t>(f / 4500);
      p[6] = static_cast<uint8_t>(f / 75 % 60);
      p[7] = static_cast<uint8_t>(f % 75);
    }
  }
  return reply;
}

std::vector<Descriptor> TwelveTracks() {
  std::vector<Descriptor> tracks;
  for (uint8_t t = 1; t <= 12; ++t)
    tracks.push_back({t, 0, (t - 1) * 15000});
  // The lead-out lies 321 sectors beyond twelve full tracks, which makes the last track longer
  // than the others.
  tracks.push_back({kLeadOutTrackNumber, 0, 12 * 15000 + 321});
  return tracks;
}

TEST(TocReply, TwelveTracksAndTheLeadOutInBothAddressForms) {
  for (TocAddressForm form : {TocAddressForm::LBA, TocAddressForm::MSF}) {
    const std::vector<uint8_t> reply = Reply(1, 12, TwelveTracks(), form);
    const auto toc = TocFromReply(reply, form);
    ASSERT_TRUE(toc);
    ASSERT_EQ(toc->TrackCount(), 13);
    for (int32_t i = 1; i <= 12; ++i) {
      EXPECT_EQ(toc->track(i)->TrackNumber(), i);
      EXPECT_EQ(toc->track(i)->StartLBA(), (i - 1) * 15000);
      EXPECT_EQ(toc->track(i)->ADR(), 1);
    }
    EXPECT_EQ(toc->track(13)->TrackNumber(), kLeadOutTrackNumber);
    EXPECT_EQ(toc->track(13)->StartLBA(), 180321);
    // Track 12 runs from 165000 to the lead-out at 180321. Its length comes from the next entry's
    // start, as the reply carries no lengths.
    EXPECT_EQ(toc->TrackLengthSectors(12), 15321);
    // Entries count from 1, so 0 and the one after the lead-out are both out of range and give
    // null.
    EXPECT_EQ(toc->track(0), nullptr);
    EXPECT_EQ(toc->track(14), nullptr);
  }
}

TEST(TocReply, ADiscStartingAtTrackTwoLeavesEntryOneEmpty) {
  const std::vector<uint8_t> reply =
      Reply(2, 5, {{2, 0, 0}, {3, 0, 100}, {4, 0, 200}, {5, 0, 300}, {0xAA, 0, 400}});
  const auto toc = TocFromReply(reply, TocAddressForm::LBA);
  ASSERT_TRUE(toc);
  // An entry's index is its track number, so the table has five places and the lead-out although
  // only four tracks exist. Entry 1 stays zeroed instead of the others moving down.
  ASSERT_EQ(toc->TrackCount(), 6);
  EXPECT_EQ(toc->track(1)->TrackNumber(), 0);
  EXPECT_EQ(toc->track(1)->StartLBA(), 0);
  for (int32_t i = 2; i <= 5; ++i)
    EXPECT_EQ(toc->track(i)->StartLBA(), (i - 2) * 100);
  EXPECT_EQ(toc->track(6)->TrackNumber(), kLeadOutTrackNumber);
  EXPECT_EQ(toc->track(6)->StartLBA(), 400);
}

TEST(TocReply, ControlFieldTellsDataTracksFromAudio) {
  for (uint8_t nControl = 0; nControl < 16; ++nControl) {
    const std::vector<uint8_t> reply = Reply(1, 1, {{1, nControl, 0}, {0xAA, 0, 75}});
    const auto toc = TocFromReply(reply, TocAddressForm::LBA);
    ASSERT_TRUE(toc);
    EXPECT_EQ(toc->track(1)->CTL(), nControl);
    // Only 4 to 7 are data: the bit worth 4 is set and the one worth 8 is clear. From 8 up a track
    // counts as audio whatever the lower bits say.
    EXPECT_EQ(toc->track(1)->IsAudio(), nControl < 4 || nControl > 7) << int(nControl);
  }
}

// The header's own refusals are the reply block's (tests/blocks).
TEST(TocReply, RepliesWithoutAUsableTableAreRefused) {
  // cbReply is how much of the buffer is handed to the parser, separate from the data length
  // written inside it.
  struct Case {
    const char* sWhat;
    std::vector<uint8_t> reply;
    size_t cbReply;
  };
  const std::vector<Descriptor> two{{1, 0, 0}, {2, 0, 100}, {0xAA, 0, 200}};
  // The third descriptor carries track number 3 where the lead-out's 0xAA belongs, so the end of
  // track 2 is unknown.
  std::vector<uint8_t> noLeadOut = Reply(1, 2, {{1, 0, 0}, {2, 0, 100}, {3, 0, 200}});
  const Case cases[] = {
      {"last track 0", Reply(1, 0, two), kTocReplyBytes},
      {"data length short of the descriptors", Reply(1, 2, two, TocAddressForm::LBA, 2 + 16),
       kTocReplyBytes},
      {"fewer bytes received than the descriptors", Reply(1, 2, two), 4 + 8 * 2},
      {"no lead-out", noLeadOut, kTocReplyBytes},
  };
  // Two cases cut the table in different ways: a data length of 18 counts two of the three
  // descriptors, while the 20 bytes received hold two though the length claims three. The lead-out
  // is lost both times.
  for (const Case& c : cases)
    EXPECT_EQ(TocFromReply(std::span(c.reply).first(c.cbReply), TocAddressForm::LBA), nullptr)
        << c.sWhat;
}

// 99 tracks and the lead-out make 100 descriptors, or 4 + 8 * 100 = 804 bytes, the largest table
// the track range allows.
TEST(TocReply, NinetyNineTracksFillTheWholeBuffer) {
  std::vector<Descriptor> tracks;
  for (uint8_t t = 1; t <= 99; ++t)
    tracks.push_back({t, 0, (t - 1) * 100});
  tracks.push_back({kLeadOutTrackNumber, 0, 9900});
  const std::vector<uint8_t> reply = Reply(1, 99, tracks);
  const auto toc = TocFromReply(reply, TocAddressForm::LBA);
  ASSERT_TRUE(toc);
  EXPECT_EQ(toc->TrackCount(), 100);
  EXPECT_EQ(toc->track(100)->StartLBA(), 9900);
}

TEST(MdlCD, MsfToLbaAcrossTheScale) {
  // Minutes from 90 up wrap to negative addresses: 90:00:00 is 405000 - 150 - 450000 = -45150.
  // Seconds aren't limited to 59: 0:70:0 is 5250 - 150 = 5100.
  struct Case {
    MSFAddress msf;
    int32_t lLBA;
  } const cases[] = {{{0, 2, 0}, 0},    {{1, 0, 0}, 4350},      {{90, 0, 0}, -45150},
                     {{0, 0, 0}, -150}, {{89, 59, 74}, 404849}, {{99, 59, 74}, -151},
                     {{0, 70, 0}, 5100}};
  for (const Case& c : cases)
    EXPECT_EQ(MSFToLBA(c.msf), c.lLBA)
        << int(c.msf.Minute) << ":" << int(c.msf.Second) << ":" << int(c.msf.Frame);
}

TEST(MdlCD, MakeMsfFromEveryArgumentForm) {
  const auto same = [](const MSFAddress& a, const MSFAddress& b) {
    return a.Minute == b.Minute && a.Second == b.Second && a.Frame == b.Frame;
  };
  const MSFAddress expected{3, 20, 5};
  const uint8_t three[] = {3, 20, 5};
  // In the four-byte form the address follows a leading byte, as in a descriptor's address field.
  const uint8_t four[] = {0, 3, 20, 5};
  const uint8_t two[] = {3, 20};
  EXPECT_TRUE(same(MakeMSF(0, 3, 20, 5), expected));
  EXPECT_TRUE(same(MakeMSF(3, 20, 5), expected));
  EXPECT_TRUE(same(MakeMSF("3:20:5"), expected));
  EXPECT_TRUE(same(MakeMSF("03:20:05"), expected));
  EXPECT_TRUE(same(MakeMSF(std::span<const uint8_t>(three)), expected));
  EXPECT_TRUE(same(MakeMSF(std::span<const uint8_t>(four)), expected));
  // A span of two bytes fits neither form and gives a zero address, while a string without three
  // parts throws.
  EXPECT_TRUE(same(MakeMSF(std::span<const uint8_t>(two)), MSFAddress{}));
  EXPECT_THROW(MakeMSF("3:20"), ComponentError);
  EXPECT_THROW(MakeMSF("320"), ComponentError);
}

} // namespace
} // namespace trackfuse
