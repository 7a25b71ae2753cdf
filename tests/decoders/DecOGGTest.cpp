// The Ogg Vorbis decoder over files made by oggenc: tags, layouts it
// serves, time and seeks, damaged streams, missing libraries.
#include "Control/decoders/DecOGG.h"

#include <gtest/gtest.h>

#include <cmath>

#include "Control/decoders/DecSND.h"
#include "tests/decoders/DecoderTestSupport.h"
#include "tests/support/MediaTools.h"
#include "tests/support/OggFiles.h"
#include "tests/support/PcmSamples.h"
#include "tests/support/TestFiles.h"

namespace trackfuse::test {
namespace {

std::vector<std::pair<std::string, std::string>> TagsOf(const DecOGG& dec) {
  std::vector<std::pair<std::string, std::string>> tags;
  for (const StrmTag& tag : dec.Tags())
    tags.emplace_back(tag.TagName(), tag.TagValue());
  return tags;
}

// Offset of the first page that carries audio (its granule position is not
// zero), and of the last page.
struct AudioPages {
  size_t first = 0;
  size_t last = 0;
};
AudioPages FindAudioPages(const Bytes& ogg) {
  AudioPages pages;
  for (size_t at = 0; at + 27 <= ogg.size();) {
    EXPECT_EQ(std::string(ogg.begin() + at, ogg.begin() + at + 4), "OggS");
    uint64_t granule = 0;
    for (int i = 7; i >= 0; --i)
      granule = granule << 8 | ogg[at + 6 + i];
    if (granule != 0 && pages.first == 0) pages.first = at;
    pages.last = at;
    const size_t nSegments = ogg[at + 26];
    size_t cbBody = 0;
    for (size_t i = 0; i < nSegments; ++i)
      cbBody += ogg[at + 27 + i];
    at += 27 + nSegments + cbBody;
  }
  return pages;
}

class DecOGGFile : public ::testing::Test {
protected:
  // An oggenc file of a sox tone; sOptions go to oggenc.
  std::string Ogg(const std::string& name, uint32_t nRate, uint16_t nChannels, double seconds,
                  const std::string& sOptions = "") {
    const std::string sWav = dir_.File(name + ".wav"), sOgg = dir_.File(name + ".ogg");
    SoxTone(sWav, nRate, nChannels, 16, seconds);
    RunTool("oggenc -Q " + sOptions + " {in} -o {out}", sWav, sOgg);
    return sOgg;
  }
  TempDir dir_;
  DecOGG dec_;
};

TEST_F(DecOGGFile, TagsAreTheCommonFieldsInTheirOrderWithTheirUtf8Kept) {
  const std::string sPath =
      Ogg("tagged", 22050, 1, 0.2,
          "-c 'DESCRIPTION=Beschreibung' -c 'date=1999' -c 'COMMENT=Kommentar' -N 7 -G Jazz "
          "-t 'Tïtle' -l Album -a 'Ärtist Ω'");
  ASSERT_EQ(dec_.OpenSource(sPath), STRM_OK);
  EXPECT_EQ(TagsOf(dec_),
            (std::vector<std::pair<std::string, std::string>>{{"artist", "Ärtist Ω"},
                                                              {"album", "Album"},
                                                              {"title", "Tïtle"},
                                                              {"genre", "Jazz"},
                                                              {"tracknumber", "7"},
                                                              {"description", "Beschreibung"},
                                                              {"comment", "Kommentar"},
                                                              {"date", "1999"}}));
  EXPECT_EQ(dec_.Tags().TagItem(1)->TagName(), "artist");

  // The next file's tags replace them; empty values and no comments give none.
  ASSERT_EQ(dec_.OpenSource(Ogg("empty", 22050, 1, 0.2, "-c artist= -c title=")), STRM_OK);
  EXPECT_EQ(dec_.Tags().TagCount(), 0);
  ASSERT_EQ(dec_.OpenSource(Ogg("plain", 22050, 1, 0.2)), STRM_OK);
  EXPECT_EQ(dec_.Tags().TagCount(), 0);
  EXPECT_EQ(dec_.Tags().begin(), dec_.Tags().end());
}

TEST_F(DecOGGFile, ThreeChannelsAndOtherFilesAreRefusedWithNothingHeldOpen) {
  const std::string sThree = Ogg("three", 22050, 3, 0.2);
  WriteFileBytes(dir_.File("noise.ogg"), Bytes(6000, 0x4F));
  const int nDescriptors = OpenDescriptorCount();
  for (const std::string& sPath :
       {sThree, dir_.File("noise.ogg"), dir_.File("missing.ogg"), dir_.Path()}) {
    SCOPED_TRACE(sPath);
    EXPECT_EQ(dec_.OpenSource(sPath), DECOGG_FAILED);
    EXPECT_EQ(OpenDescriptorCount(), nDescriptors);
    Bytes buf(64);
    int32_t cbRead = -1;
    EXPECT_EQ(dec_.Read(buf.data(), 64, cbRead), DECOGG_FAILED);
    EXPECT_EQ(cbRead, 0);
    EXPECT_EQ(dec_.CloseSource(), STRM_OK);
    EXPECT_EQ(dec_.CloseSource(), STRM_OK);
  }
  ASSERT_EQ(dec_.OpenSource(Ogg("mono", 8000, 1, 0.2)), STRM_OK);
  EXPECT_EQ(OpenDescriptorCount(), nDescriptors + 1);
  EXPECT_EQ(dec_.CloseSource(), STRM_OK);
  EXPECT_EQ(dec_.CloseSource(), STRM_OK);
  EXPECT_EQ(OpenDescriptorCount(), nDescriptors);
}

TEST_F(DecOGGFile, TimeFollowsTheFramesReadAndSeeksKeepToTheDuration) {
  ASSERT_EQ(dec_.OpenSource(Ogg("tone", 44100, 2, 1.0, "-b 128 --managed")), STRM_OK);
  EXPECT_EQ(dec_.Duration(), 1000);
  EXPECT_EQ(dec_.Bitrate(), 128000);
  EXPECT_EQ(dec_.Position(), 0);
  Bytes buf(4096);
  int32_t cbRead = 0;
  ASSERT_EQ(dec_.Read(buf.data(), 4096, cbRead), STRM_OK);
  EXPECT_EQ(dec_.Position(), std::lround(cbRead / 4 / 44.1));
  // Many small reads do not add up rounding errors.
  int64_t cbTotal = cbRead;
  for (int i = 0; i < 200; ++i) {
    ASSERT_EQ(dec_.Read(buf.data(), 400, cbRead), STRM_OK);
    cbTotal += cbRead;
  }
  EXPECT_EQ(dec_.Position(), std::lround(cbTotal / 4 / 44.1));

  for (auto [value, mode] : {std::pair<int32_t, int32_t>{-1, SEEK_SECONDS},
                             {2, SEEK_SECONDS},
                             {-1, SEEK_PERCENT},
                             {101, SEEK_PERCENT}}) {
    const int32_t lBefore = dec_.Position();
    EXPECT_EQ(dec_.SeekTo(value, mode), DECOGG_OUT_OF_RANGE) << value << " in mode " << mode;
    EXPECT_EQ(dec_.Position(), lBefore);
  }
  ASSERT_EQ(dec_.SeekTo(1, SEEK_SECONDS), STRM_OK);
  EXPECT_EQ(dec_.Read(buf.data(), 4096, cbRead), STRM_END);
  EXPECT_EQ(cbRead, 0);
  EXPECT_TRUE(dec_.EndOfStream());
  ASSERT_EQ(dec_.SeekTo(0, SEEK_PERCENT), STRM_OK);
  EXPECT_FALSE(dec_.EndOfStream());
  EXPECT_EQ(dec_.Position(), 0);
  const Bytes all = ReadToEnd(dec_, 4096);
  EXPECT_EQ(all.size(), 44100u * 4);
  EXPECT_TRUE(dec_.EndOfStream());
  EXPECT_EQ(dec_.Position(), 1000);
  ASSERT_EQ(dec_.SeekTo(0, SEEK_PERCENT), STRM_OK);
  EXPECT_FALSE(dec_.EndOfStream());
  // Requests smaller than a frame get every byte too.
  EXPECT_EQ(ReadToEnd(dec_, 3), all);
  ASSERT_EQ(dec_.SeekTo(100, SEEK_PERCENT), STRM_OK);
  EXPECT_EQ(dec_.Read(buf.data(), 4096, cbRead), STRM_END);
  EXPECT_EQ(cbRead, 0);
}

// A read that meets a hole goes on past it: the converter takes a read that
// delivers nothing for the end of the file.
TEST_F(DecOGGFile, DamageInTheMiddleDoesNotCutTheFileOff) {
  // Many small pages, so that the damage takes few of them.
  const std::string sPath = Ogg("tone", 44100, 2, 3.0, "-q 10");
  ASSERT_EQ(dec_.OpenSource(sPath), STRM_OK);
  const Bytes clean = ReadToEnd(dec_, 4096);
  dec_.CloseSource();

  Bytes ogg = ReadFileBytes(sPath);
  const AudioPages pages = FindAudioPages(ogg);
  const size_t at = (pages.first + ogg.size()) / 2;
  std::fill(ogg.begin() + at, ogg.begin() + at + 200, 0x00);
  WriteFileBytes(dir_.File("damaged.ogg"), ogg);
  ASSERT_EQ(dec_.OpenSource(dir_.File("damaged.ogg")), STRM_OK);
  const Bytes damaged = ReadToEnd(dec_, 4096);
  EXPECT_LT(damaged.size(), clean.size());
  // How much libvorbisfile gives up around the hole depends on the pages
  // (sox's dither changes them run by run), as oggdec shows too; the file
  // must not end at the damage.
  EXPECT_GT(damaged.size(), clean.size() / 2 + 44100 / 2 * 4);
  // What follows the damage is there, as it sounds in the clean file.
  const size_t cbTail = 44100 / 2 * 4;
  EXPECT_LE(MaxDifference16(Slice(damaged, damaged.size() - cbTail, cbTail),
                            Slice(clean, clean.size() - cbTail, cbTail)),
            1);

  // Audio that is all damage ends.
  std::fill(ogg.begin() + pages.first, ogg.begin() + pages.last, 0x5A);
  WriteFileBytes(dir_.File("ruined.ogg"), ogg);
  ASSERT_EQ(dec_.OpenSource(dir_.File("ruined.ogg")), STRM_OK);
  EXPECT_LT(ReadToEnd(dec_, 4096).size(), clean.size() / 4);
  EXPECT_TRUE(dec_.EndOfStream());
}

// What a decoder delivers in each layout it announces, in order.
struct DeliveredRun {
  uint32_t nRate;
  uint16_t nChannels;
  Bytes bytes;
  bool operator==(const DeliveredRun&) const = default;
};
std::vector<DeliveredRun> ReadRuns(DecOGG& dec) {
  std::vector<DeliveredRun> runs;
  auto StartRun = [&] {
    runs.push_back({dec.WFXPointer()->nSamplesPerSec, dec.WFXPointer()->nChannels, {}});
  };
  StartRun();
  Bytes buf(4096);
  for (int guard = 0; guard < 100000; ++guard) {
    int32_t cbRead = -1;
    const int32_t result = dec.Read(buf.data(), 4096, cbRead);
    runs.back().bytes.insert(runs.back().bytes.end(), buf.begin(), buf.begin() + cbRead);
    if (result == STRM_NEW_FORMAT) {
      EXPECT_EQ(cbRead, 0);
      StartRun();
    } else if (result != STRM_OK) {
      EXPECT_EQ(result, STRM_END);
      return runs;
    }
  }
  ADD_FAILURE() << "the decoder never ended";
  return runs;
}

// Links of one layout go on as one stream; a link in another is announced
// before its first samples, so they are never taken for the old layout's.
TEST_F(DecOGGFile, AChainedStreamAnnouncesEachNewLayoutBeforeItsSamples) {
  // Links of a chain have serial numbers of their own.
  const std::string sFirst = Ogg("first", 44100, 2, 0.3, "-s 1"),
                    sSame = Ogg("same", 44100, 2, 0.2, "-s 2"),
                    sOther = Ogg("other", 22050, 1, 0.2, "-s 3");
  const Bytes first = OggdecDecode(sFirst), same = OggdecDecode(sSame),
              other = OggdecDecode(sOther);

  WriteFileBytes(dir_.File("chain.ogg"), Concat({ReadFileBytes(sFirst), ReadFileBytes(sSame)}));
  ASSERT_EQ(dec_.OpenSource(dir_.File("chain.ogg")), STRM_OK);
  EXPECT_EQ(dec_.Duration(), 500);
  EXPECT_EQ(ReadRuns(dec_), (std::vector<DeliveredRun>{{44100, 2, Concat({first, same})}}));

  WriteFileBytes(dir_.File("mixed.ogg"),
                 Concat({ReadFileBytes(sFirst), ReadFileBytes(sOther), ReadFileBytes(sSame)}));
  ASSERT_EQ(dec_.OpenSource(dir_.File("mixed.ogg")), STRM_OK);
  EXPECT_EQ(dec_.Duration(), 700);
  EXPECT_EQ(dec_.Samplerate(), 44100);
  EXPECT_EQ(ReadRuns(dec_),
            (std::vector<DeliveredRun>{{44100, 2, first}, {22050, 1, other}, {44100, 2, same}}));
  EXPECT_EQ(dec_.Position(), 700);
  EXPECT_TRUE(dec_.EndOfStream());

  // A seek into the other layout is announced by the next read, and the
  // time goes on from there.
  ASSERT_EQ(dec_.SeekTo(50, SEEK_PERCENT), STRM_OK);
  EXPECT_EQ(dec_.Position(), 350);
  EXPECT_EQ(dec_.Samplerate(), 22050);
  const std::vector<DeliveredRun> rest = ReadRuns(dec_);
  ASSERT_EQ(rest.size(), 3u);
  EXPECT_EQ(rest[0].bytes, Bytes{});
  EXPECT_EQ(rest[1].nRate, 22050u);
  EXPECT_EQ(rest[1].bytes, Slice(other, other.size() - rest[1].bytes.size(), other.size()));
  EXPECT_NEAR(static_cast<double>(rest[1].bytes.size()), 0.15 * 22050 * 2, 2);
  EXPECT_EQ(rest[2], (DeliveredRun{44100, 2, same}));
}

TEST(DecOGG, AMissingLibraryMakesOnlyOggVorbisFail) {
  TempDir dir;
  SoxTone(dir.File("in.aiff"), 8000, 1, 16, 0.1);
  RunTool("oggenc -Q {in} -o {out}", dir.File("in.aiff"), dir.File("in.ogg"));
  for (const char* szLibrary : {"msvcrt.dll", "ogg.dll", "vorbis.dll", "vorbisfile.dll"}) {
    SCOPED_TRACE(szLibrary);
    DecOGG dec;
    {
      // Bound by the first open, while the library is missing.
      cDLL::ScopedRedirect redirect(szLibrary, {"libno-such.so"});
      EXPECT_EQ(dec.OpenSource(dir.File("in.ogg")), DECOGG_NO_LIBRARY);
      EXPECT_EQ(dec.CloseSource(), STRM_OK);
      EXPECT_EQ(DecSND().OpenSource(dir.File("in.aiff")), STRM_OK);
    }
    // Installed again, it is found by the next open.
    EXPECT_EQ(dec.OpenSource(dir.File("in.ogg")), STRM_OK);
  }
}

} // namespace
} // namespace trackfuse::test
