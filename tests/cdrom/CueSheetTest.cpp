// Cue sheets as ripping tools write them, laid out on a disc; sheets a
// drive cannot serve are refused with the line at fault.
#include <gtest/gtest.h>

#include "platform/cdrom/CueSheetParser.h"
#include "platform/cdrom/DiscLayout.h"
#include "tests/cdrom/DiscFixture.h"

namespace trackfuse::cdrom {
namespace {

constexpr int64_t kSector = 2352;

// For sheets that should be good. Failures are recorded without stopping, so the caller may get an
// unfilled layout back and fail on its own comparisons too. The length is given in sectors and
// passed on in bytes: 400 become 940800.
DiscLayout LayOut(const std::string& sCue, int64_t lFileSectors) {
  const CueParseResult parsed = CueSheetParser::Parse(sCue);
  EXPECT_TRUE(parsed.bOk) << parsed.sError;
  DiscLayout layout;
  std::string sError;
  EXPECT_TRUE(DiscLayout::Build(parsed.sheet, lFileSectors * kSector, layout, sError)) << sError;
  return layout;
}

// The lead-out is not among the tracks of a layout, so it does not appear here and is compared
// separately.
std::vector<int32_t> StartsOf(const DiscLayout& layout) {
  std::vector<int32_t> starts;
  for (const LaidOutTrack& track : layout.Tracks)
    starts.push_back(track.lStartLBA);
  return starts;
}

TEST(CueSheet, ReadsTheSheetARipperWrites) {
  // With a byte order mark, CRLF line ends, lower-case commands and the
  // comment and CD-TEXT lines of a rip.
  const std::string sCue = "\xEF\xBB\xBFREM GENRE Rock\r\n"
                           "REM DATE 1999\r\n"
                           "REM DISCID 8F0A2B0C\r\n"
                           "REM COMMENT \"ExactAudioCopy v1.6\"\r\n"
                           "CATALOG 0724384260927\r\n"
                           "PERFORMER \"The Band\"\r\n"
                           "TITLE \"Live at the Hall\"\r\n"
                           "FILE \"Live at the Hall.bin\" BINARY\r\n"
                           "  TRACK 01 AUDIO\r\n"
                           "    TITLE \"Opening\"\r\n"
                           "    PERFORMER \"The Band\"\r\n"
                           "    ISRC USABC9900001\r\n"
                           "    FLAGS DCP PRE\r\n"
                           "    INDEX 01 00:00:00\r\n"
                           "  track 02 audio\r\n"
                           "    title Second Song\r\n"
                           "    index 00 00:10:00\r\n"
                           "    index 01 00:12:00\r\n"
                           "    INDEX 02 00:20:00\r\n";
  const CueParseResult parsed = CueSheetParser::Parse(sCue);
  ASSERT_TRUE(parsed.bOk) << parsed.sError;
  EXPECT_EQ(parsed.sheet.sFile, "Live at the Hall.bin");
  // A TITLE before the first TRACK names the disc. Later ones name their own track and must not
  // replace this one.
  EXPECT_EQ(parsed.sheet.sTitle, "Live at the Hall");
  EXPECT_EQ(parsed.sheet.sPerformer, "The Band");
  ASSERT_EQ(parsed.sheet.Tracks.size(), 2u);
  EXPECT_EQ(parsed.sheet.Tracks[0].sTitle, "Opening");
  // DCP sets the 2 bit and PRE the 1 bit of the control field, together 3.
  EXPECT_EQ(parsed.sheet.Tracks[0].control, 0x3);
  // Without quotes the title is the rest of the line, spaces included.
  EXPECT_EQ(parsed.sheet.Tracks[1].sTitle, "Second Song");
  // Times become sector counts at 75 a second: 10 seconds are 750 and 12 seconds are 900.
  EXPECT_EQ(parsed.sheet.Tracks[1].lIndex00, 750);
  EXPECT_EQ(parsed.sheet.Tracks[1].lIndex01, 900);
}

TEST(CueSheet, LaysOutGapsAndIndexes) {
  struct Case {
    const char* sName;
    std::string sCue;
    int64_t lFileSectors;
    std::vector<int32_t> starts;
    int32_t lLeadOut;
  };
  // Silence moves later tracks but adds nothing to the file. In the pregap case track 2 lies at
  // file sector 75, plus 150 silent sectors is 225, and the lead-out is 200 + 150 = 350. The
  // postgap adds 75, which gives 150 and 275. A first pregap of 225 sectors loses the 150 that
  // come before LBA 0, so the track starts at 75.
  const std::vector<Case> cases = {
      {"three tracks", test::SimpleCue({0, 100, 250}), 400, {0, 100, 250}, 400},
      // The pregap held in the file belongs to the track before in the TOC.
      {"index 00 in the file",
       "FILE a.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 02 AUDIO\n"
       "INDEX 00 00:01:00\nINDEX 01 00:02:00\n",
       300,
       {0, 150},
       300},
      // PREGAP silence is not in the file: what follows moves on.
      {"pregap",
       "FILE a.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 02 AUDIO\n"
       "PREGAP 00:02:00\nINDEX 01 00:01:00\n",
       200,
       {0, 225},
       350},
      {"postgap",
       "FILE a.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nPOSTGAP 00:01:00\n"
       "TRACK 02 AUDIO\nINDEX 01 00:01:00\n",
       200,
       {0, 150},
       275},
      // The first track's two seconds of pregap are the disc's lead-in gap.
      {"first track pregap",
       "FILE a.bin BINARY\nTRACK 01 AUDIO\nPREGAP 00:03:00\nINDEX 01 00:00:00\n",
       100,
       {75},
       175},
      // Audio before the first track's INDEX 01 stays on the disc.
      {"hidden first track audio",
       "FILE a.bin BINARY\nTRACK 01 AUDIO\nINDEX 00 00:00:00\nINDEX 01 00:04:00\n",
       400,
       {300},
       400},
  };
  for (const Case& c : cases) {
    // Names the case in each failure message, since all cases share the same two checks.
    SCOPED_TRACE(c.sName);
    const DiscLayout layout = LayOut(c.sCue, c.lFileSectors);
    // A track starts at its INDEX 01, not at its INDEX 00: in the second case that is 150,
    // although the gap begins at 75.
    EXPECT_EQ(StartsOf(layout), c.starts);
    EXPECT_EQ(layout.lLeadOutLBA, c.lLeadOut);
  }
}

TEST(CueSheet, PregapAndPostgapAreSilentExtents) {
  // The file gives sectors 0 to 49 to track 1 and 50 to 79 to track 2, with 10 + 5 silent sectors
  // between them on the disc.
  const DiscLayout layout = LayOut("FILE a.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n"
                                   "POSTGAP 00:00:10\nTRACK 02 AUDIO\nPREGAP 00:00:05\n"
                                   "INDEX 01 00:00:50\n",
                                   80);
  // Postgap and pregap stay two extents although they touch and are both silent.
  ASSERT_EQ(layout.Extents.size(), 4u);
  EXPECT_EQ(layout.Extents[0].lFileSector, 0);
  EXPECT_EQ(layout.Extents[0].lCount, 50);
  // A file sector of -1 marks an extent that has no bytes in the file, so a reader must supply the
  // silence itself.
  EXPECT_EQ(layout.Extents[1].lFileSector, -1); // postgap
  EXPECT_EQ(layout.Extents[1].lCount, 10);
  EXPECT_EQ(layout.Extents[2].lFileSector, -1); // pregap
  EXPECT_EQ(layout.Extents[2].lCount, 5);
  // From here disc and file positions differ by the 15 silent sectors: LBA 65 is file sector 50.
  EXPECT_EQ(layout.Extents[3].lFirstLBA, 65);
  EXPECT_EQ(layout.Extents[3].lFileSector, 50);
  EXPECT_EQ(layout.Tracks[1].lStartLBA, 65);
}

TEST(CueSheet, RefusesWhatADriveCannotServe) {
  const std::string sTrack = "TRACK 01 AUDIO\nINDEX 01 00:00:00\n";
  struct Case {
    std::string sCue;
    const char* sErrorPart;
  };
  const std::vector<Case> cases = {
      {"FILE \"a.wav\" WAVE\n" + sTrack, "line 1: FILE of type WAVE"},
      {"FILE a.bin MOTOROLA\n" + sTrack, "only BINARY"},
      {"FILE a.bin BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n", "only AUDIO"},
      {"FILE a.bin BINARY\n" + sTrack + "FILE b.bin BINARY\n", "line 4: more than one FILE"},
      {"TRACK 01 AUDIO\n", "line 1: TRACK before FILE"},
      {"FILE a.bin BINARY\nTRACK 01 AUDIO\n", "track 1 has no INDEX 01"},
      {"FILE a.bin BINARY\nTRACK 02 AUDIO\nINDEX 01 00:00:00\n", "expected 1"},
      {"FILE a.bin BINARY\n" + sTrack + "TRACK 03 AUDIO\nINDEX 01 00:01:00\n", "expected 2"},
      {"FILE a.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:60:00\n", "bad time 00:60:00"},
      {"FILE a.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:75\n", "bad time"},
      {"FILE a.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 1:2\n", "bad time"},
      {"FILE a.bin BINARY\n" + sTrack +
           "TRACK 02 AUDIO\nINDEX 01 00:01:00\nTRACK 03 AUDIO\n"
           "INDEX 01 00:00:10\n",
       "line 7: INDEX 01 lies before"},
      {"FILE a.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nINDEX 00 00:01:00\n",
       "INDEX 00 out of order"},
      {"FILE a.bin BINARY\n" + sTrack + "WOBBLE 3\n", "line 4: unknown command WOBBLE"},
      {"FILE a.bin BINARY\n" + sTrack + "FLAGS XYZ\n", "unknown flag"},
      {"", "no FILE"},
      {"FILE a.bin BINARY\n", "no TRACK"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sCue);
    const CueParseResult parsed = CueSheetParser::Parse(c.sCue);
    EXPECT_FALSE(parsed.bOk);
    // Only a part of the message is compared, so its wording may change around the line number,
    // the value or the reason that matters.
    EXPECT_NE(parsed.sError.find(c.sErrorPart), std::string::npos) << parsed.sError;
  }
}

// These sheets are correct as text and must parse. Whether the tracks have sectors depends on the
// size of the file, which only Build is told.
TEST(CueSheet, RefusesLayoutsWithoutSectors) {
  struct Case {
    std::string sCue;
    int64_t cbFile;
    const char* sErrorPart;
  };
  // A file of 100 sectors ends at sector 99, so a track starting at 100 has no data. 405000
  // sectors are 90 * 60 * 75, one more than 89:59:74. With two tracks starting at 0, the first one
  // has a length of zero.
  const std::vector<Case> cases = {
      {test::SimpleCue({0, 100}), 100 * kSector, "track 2 starts past the end"},
      {test::SimpleCue({0, 100}), 0, "empty"},
      {"FILE a.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 02 AUDIO\nINDEX 00 00:01:00\n"
       "INDEX 01 00:01:00\n",
       100 * kSector, ""},
      {test::SimpleCue({0}), 405000 * kSector, "longer than 89:59:74"},
      {test::SimpleCue({0, 0}), 100 * kSector, "track 1 has no sectors"},
  };
  // The third case is good: a track of index 00 and 01 at the same place.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sCue);
    const CueParseResult parsed = CueSheetParser::Parse(c.sCue);
    ASSERT_TRUE(parsed.bOk) << parsed.sError;
    DiscLayout layout;
    std::string sError;
    const bool bOk = DiscLayout::Build(parsed.sheet, c.cbFile, layout, sError);
    // A case without an expected message is one that must build; the others must fail and say why.
    EXPECT_EQ(bOk, std::string(c.sErrorPart).empty()) << sError;
    EXPECT_NE(sError.find(c.sErrorPart), std::string::npos) << sError;
  }
}

TEST(CueSheet, APartialLastSectorCounts) {
  const CueParseResult parsed = CueSheetParser::Parse(test::SimpleCue({0}));
  DiscLayout layout;
  std::string sError;
  // One byte beyond ten full sectors makes an eleventh, so the length is rounded up and the tail
  // of a cut-off file stays on the disc.
  ASSERT_TRUE(DiscLayout::Build(parsed.sheet, 10 * kSector + 1, layout, sError));
  EXPECT_EQ(layout.lLeadOutLBA, 11);
}

} // namespace
} // namespace trackfuse::cdrom
