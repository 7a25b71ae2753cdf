// The coded drivers as the catalogue sees them, the records they build
// beside the ones sox and ffmpeg write, and the conversions they refuse.

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/acm/AcmDriverRegistry.h"
#include "platform/wave/CodedFormatRecord.h"
#include "tests/acm/AcmTestSupport.h"
#include "tests/support/MediaTools.h"
#include "tests/support/Shell.h"
#include "tests/support/TestFiles.h"
#include "tests/support/WavFiles.h"

namespace trackfuse::test {
namespace {

// Checks the installed coded drivers from three sides: what they list, how their records are laid
// out, and which stream pairs open. The listing tests walk the registry's drivers by position,
// with the PCM converter at index 0, and open each listed format in both directions. The record
// tests compare the builders' bytes with worked figures and with the chunks that sox and ffmpeg
// write. The stream tests go through acmStreamOpen, using tables of good and altered records with
// the expected result for each.
FormatRecord Record(const std::vector<uint8_t>& bytes) { return FormatRecord{bytes}; }

TEST(AcmCodedDrivers, FollowThePcmConverterInOrderWithTheirTags) {
  const auto& drivers = AcmDriverRegistry::Installed().Drivers();
  // Fatal, because the loop below indexes drivers[d + 1] up to 5.
  ASSERT_EQ(drivers.size(), 6u);
  struct Tag {
    uint32_t dwFormatTag;
    uint32_t cbFormatSize;
    const char* sName;
  };
  const std::vector<std::vector<Tag>> expected = {
      {{WAVE_FORMAT_IMA_ADPCM, 20, "IMA ADPCM"}},
      {{WAVE_FORMAT_ADPCM, 50, "Microsoft ADPCM"}},
      {{WAVE_FORMAT_ALAW, 18, "CCITT A-Law"}, {WAVE_FORMAT_MULAW, 18, "CCITT u-Law"}},
      {{WAVE_FORMAT_GSM610, 20, "GSM 6.10"}},
      {{WAVE_FORMAT_MPEGLAYER3, 30, "MPEG Layer-3"}},
  };
  for (size_t d = 0; d < expected.size(); ++d) {
    const IAcmDriver& driver = *drivers[d + 1];
    const AcmDriverDetails& details = driver.Details();
    // Compared for equality, so a driver that sets any further support flag fails too.
    EXPECT_EQ(details.fdwSupport, ACMDRIVERDETAILS_SUPPORTF_CODEC);
    EXPECT_NE(details.sLicensing.find("libavcodec"), std::string::npos);
    EXPECT_NE(details.sLicensing.find("LGPL 2.1"), std::string::npos);
    for (const std::string* text :
         {&details.sShortName, &details.sLongName, &details.sCopyright, &details.sFeatures})
      EXPECT_FALSE(text->empty());
    // Each limit is one less than the matching character array in the platform's ACMDRIVERDETAILS
    // structure, which leaves room for the terminating null.
    EXPECT_LE(details.sLongName.size(), 127u);
    EXPECT_LE(details.sCopyright.size(), 79u);
    EXPECT_LE(details.sLicensing.size(), 127u);
    EXPECT_LE(details.sFeatures.size(), 511u);
    ASSERT_EQ(driver.FormatTags().size(), expected[d].size());
    for (size_t t = 0; t < expected[d].size(); ++t) {
      const AcmFormatTagDetails& tag = driver.FormatTags()[t];
      EXPECT_EQ(tag.dwFormatTag, expected[d][t].dwFormatTag);
      EXPECT_EQ(tag.cbFormatSize, expected[d][t].cbFormatSize);
      EXPECT_EQ(tag.sFormatTag, expected[d][t].sName);
      // Every listed record fits the tag's size and both directions open.
      const auto formats = driver.Formats(tag.dwFormatTag);
      ASSERT_FALSE(formats.empty());
      for (const AcmFormatDetails& f : formats) {
        EXPECT_EQ(f.dwFormatTag, tag.dwFormatTag);
        // The extra bytes follow the 18-byte header and cbSize must count them exactly: IMA ADPCM
        // has 18 + 2 = 20, MPEG Layer-3 18 + 12 = 30.
        EXPECT_EQ(f.format.size(), kWaveFormatExSize + f.Wfx().cbSize) << f.sFormat;
        EXPECT_LE(f.format.size(), tag.cbFormatSize) << f.sFormat;
        // PCM of the format's own rate and channel count lets the driver be asked directly, with
        // no converter step in between.
        const FormatRecord pcm = Pcm16For(f.Wfx());
        EXPECT_TRUE(driver.Converts(*pcm.Wfx(), f.Wfx())) << f.sFormat;
        EXPECT_NE(driver.Open(*pcm.Wfx(), f.Wfx()), nullptr) << f.sFormat;
        EXPECT_TRUE(driver.Converts(f.Wfx(), *pcm.Wfx())) << f.sFormat;
        EXPECT_NE(driver.Open(f.Wfx(), *pcm.Wfx()), nullptr) << f.sFormat;
      }
    }
    // A tag the driver does not own gives an empty list, even though PCM is the other side of its
    // conversions.
    EXPECT_TRUE(driver.Formats(WAVE_FORMAT_PCM).empty());
  }
}

TEST(AcmCodedDrivers, ListFormatsByRateThenChannelsWithThePlatformsNames) {
  const auto& drivers = AcmDriverRegistry::Installed().Drivers();
  auto names = [&](size_t d, uint32_t tag) {
    std::vector<std::string> out;
    for (const AcmFormatDetails& f : drivers[d]->Formats(tag))
      out.push_back(f.sFormat);
    return out;
  };
  const auto ima = names(1, WAVE_FORMAT_IMA_ADPCM);
  // Seven rates with mono and stereo each, mono first, so an even index is mono and index 6 is the
  // fourth rate.
  ASSERT_EQ(ima.size(), 14u);
  EXPECT_EQ(ima[0], "8.000 kHz, 4 Bit, Mono");
  EXPECT_EQ(ima[1], "8.000 kHz, 4 Bit, Stereo");
  EXPECT_EQ(ima[6], "22.050 kHz, 4 Bit, Mono");
  EXPECT_EQ(ima[13], "48.000 kHz, 4 Bit, Stereo");
  EXPECT_EQ(names(2, WAVE_FORMAT_ADPCM), ima);
  const auto alaw = names(3, WAVE_FORMAT_ALAW);
  ASSERT_EQ(alaw.size(), 14u);
  EXPECT_EQ(alaw[0], "8.000 kHz, 8 Bit, Mono");
  EXPECT_EQ(names(3, WAVE_FORMAT_MULAW), alaw);
  // GSM has a single entry, and its name leaves out the bit count.
  EXPECT_EQ(names(4, WAVE_FORMAT_GSM610), std::vector<std::string>{"8.000 kHz, Mono"});
  const auto mp3 = names(5, WAVE_FORMAT_MPEGLAYER3);
  // MPEG-2.5: 8 rates to 64 kbit/s, MPEG-2: 13 to 160, MPEG-1: 14 from 32.
  ASSERT_EQ(mp3.size(), 2u * (3 * 8 + 3 * 13 + 3 * 14));
  EXPECT_EQ(mp3.front(), "8 kBit/s, 8.000 kHz, Mono");
  // The bit rate changes fastest, then the channel count, then the sample rate. With 8 bit rates
  // at 8 kHz, stereo starts at index 8.
  EXPECT_EQ(mp3[8], "8 kBit/s, 8.000 kHz, Stereo");
  EXPECT_EQ(mp3.back(), "320 kBit/s, 48.000 kHz, Stereo");
  EXPECT_NE(std::find(mp3.begin(), mp3.end(), "128 kBit/s, 44.100 kHz, Stereo"), mp3.end());
  // 24 kHz is an MPEG-2 rate, whose bit rates stop at 160 kbit/s, so this pairing must not be
  // listed.
  EXPECT_EQ(std::find(mp3.begin(), mp3.end(), "320 kBit/s, 24.000 kHz, Stereo"), mp3.end());
}

TEST(AcmCodedDrivers, ListedRecordsFollowTheClassicGeometry) {
  // The classic block is 256 bytes a channel up to 11025 Hz, doubled at 22050 and doubled again at
  // 44100: 256 x 2 channels x 2 = 1024 here.
  const auto ima = Record(ImaAdpcmRecord(22050, 2, ClassicAdpcmBlockAlign(22050, 2)));
  EXPECT_EQ(ima.Wfx()->nBlockAlign, 1024);
  EXPECT_EQ(ima.Wfx()->wBitsPerSample, 4);
  EXPECT_EQ(ima.Wfx()->cbSize, 2);
  // The samples per block are stored low byte first after the header. Each channel has a 4-byte
  // block header that carries one sample, and the remaining bytes hold two samples each: (1024 -
  // 8) x 2 / 2 channels + 1 = 1017.
  EXPECT_EQ(ima.bytes[18] | ima.bytes[19] << 8, 1017);
  EXPECT_EQ(ima.Wfx()->nAvgBytesPerSec, 22202u); // 22050 x 1024 / 1017, rounded
  EXPECT_EQ(ClassicAdpcmBlockAlign(11025, 1), 256);
  EXPECT_EQ(ClassicAdpcmBlockAlign(44100, 2), 2048);
  const auto ms = Record(MsAdpcmRecord(8000, 1, ClassicAdpcmBlockAlign(8000, 1)));
  EXPECT_EQ(ms.Wfx()->nBlockAlign, 256);
  // A mono MS ADPCM block has a 7-byte header that carries two samples: (256 - 7) x 2 + 2 = 500.
  EXPECT_EQ(ms.bytes[18] | ms.bytes[19] << 8, 500);
  const auto mp3 = Record(MpegLayer3Record(22050, 1, 32));
  // 32 kbit/s is 32000 / 8 = 4000 bytes a second. The block align of 576 equals the samples in one
  // MPEG-2 Layer III frame.
  EXPECT_EQ(mp3.Wfx()->nAvgBytesPerSec, 4000u);
  EXPECT_EQ(mp3.Wfx()->nBlockAlign, 576);
}

// The records match, byte for byte, the format chunks the tools write for
// the same format.
TEST(AcmCodedDrivers, RecordsAreTheOnesSoxAndFfmpegWrite) {
  ASSERT_TRUE(HaveTool("sox") && HaveTool("ffmpeg"));
  TempDir dir;
  const std::string stereo = dir.File("stereo.wav"), mono = dir.File("mono.wav");
  SoxTone(stereo, 22050, 2, 16, 0.2);
  SoxTone(mono, 8000, 1, 16, 0.2);
  SoxTone(dir.File("cd.wav"), 44100, 2, 16, 0.2);
  struct Case {
    const char* sCommand;
    std::vector<uint8_t> record;
  };
  // The ADPCM block sizes are those sox picks and are passed in explicitly. For IMA at 22050 Hz
  // stereo that is 512 bytes, where ClassicAdpcmBlockAlign gives 1024.
  const Case cases[] = {
      {"sox $stereo -e ima-adpcm $out", ImaAdpcmRecord(22050, 2, 512)},
      {"sox $stereo -e ms-adpcm $out", MsAdpcmRecord(22050, 2, 1024)},
      {"sox $stereo -e a-law $out", G711Record(WAVE_FORMAT_ALAW, 22050, 2)},
      {"ffmpeg -v error -i $stereo -c:a pcm_mulaw $out", G711Record(WAVE_FORMAT_MULAW, 22050, 2)},
      {"sox $mono -e gsm-full-rate $out", Gsm610Record(8000)},
      {"ffmpeg -v error -i $mono -c:a libgsm_ms $out", Gsm610Record(8000)},
      {"ffmpeg -v error -i $cd -c:a libmp3lame -b:a 128k $out", MpegLayer3Record(44100, 2, 128)},
      {"ffmpeg -v error -i $stereo -c:a libmp3lame -b:a 64k $out", MpegLayer3Record(22050, 2, 64)},
  };
  for (const Case& c : cases) {
    std::string command = c.sCommand;
    const std::string out = dir.File("out.wav");
    // A row uses only some of the placeholders, so one that is not found is skipped. Each is
    // replaced at most once.
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"$stereo", stereo},
                                   {"$mono", mono},
                                   {"$cd", dir.File("cd.wav")},
                                   {"$out", out}})
      if (auto at = command.find(from); at != std::string::npos)
        command.replace(at, from.size(), Quote(to));
    // All rows share one output path. Removing the old file keeps ffmpeg from stopping at an
    // existing output, and keeps a stale file from being compared with the wrong record.
    RunOrFail("rm -f " + Quote(out) + " && " + command);
    EXPECT_EQ(WavChunk(out, "fmt "), Bytes(c.record.begin(), c.record.end())) << c.sCommand;
  }
}

TEST(AcmCodedStreams, DecodeTo16BitPcmOnly) {
  const auto ima = Record(ImaAdpcmRecord(22050, 2, 1024));
  const auto alaw = Record(G711Record(WAVE_FORMAT_ALAW, 8000, 1));
  struct Case {
    const char* sWhat;
    // A reference, so the records above must outlive the table. The destination is held by value
    // because most rows build it in place.
    const FormatRecord& src;
    FormatRecord dst;
    MMRESULT expected;
  };
  // The row with another rate and mono needs the decoder followed by the PCM converter, and must
  // open. The 8-bit, 24-bit and float rows must fail even where a converter step could follow, and
  // so must one coded format to another.
  const Case cases[] = {
      {"IMA to 16-bit at its own rate", ima, MakeFormat(WAVE_FORMAT_PCM, 2, 22050, 16),
       MMSYSERR_NOERROR},
      {"IMA to 16-bit at another rate and mono", ima, MakeFormat(WAVE_FORMAT_PCM, 1, 44100, 16),
       MMSYSERR_NOERROR},
      {"IMA to 8-bit", ima, MakeFormat(WAVE_FORMAT_PCM, 2, 22050, 8), ACMERR_NOTPOSSIBLE},
      {"IMA to 8-bit at another rate", ima, MakeFormat(WAVE_FORMAT_PCM, 2, 44100, 8),
       ACMERR_NOTPOSSIBLE},
      {"IMA to 24-bit", ima, MakeFormat(WAVE_FORMAT_PCM, 2, 22050, 24), ACMERR_NOTPOSSIBLE},
      {"IMA to float", ima, MakeFormat(WAVE_FORMAT_IEEE_FLOAT, 2, 22050, 32), ACMERR_NOTPOSSIBLE},
      {"A-law to 8-bit", alaw, MakeFormat(WAVE_FORMAT_PCM, 1, 8000, 8), ACMERR_NOTPOSSIBLE},
      {"A-law to 16-bit", alaw, MakeFormat(WAVE_FORMAT_PCM, 1, 8000, 16), MMSYSERR_NOERROR},
      {"IMA to A-law", ima, alaw, ACMERR_NOTPOSSIBLE},
  };
  for (const Case& c : cases) {
    // Starts as null in each row, so a refused open leaves nothing to close.
    HACMSTREAM has = nullptr;
    EXPECT_EQ(acmStreamOpen(&has, c.src.Wfx(), c.dst.Wfx()), c.expected) << c.sWhat;
    if (has) acmStreamClose(has);
    // The registry's yes-or-no answer must agree with what opening the stream does, for refusals
    // as well.
    EXPECT_EQ(AcmDriverRegistry::Installed().Converts(*c.src.Wfx(), *c.dst.Wfx()),
              c.expected == MMSYSERR_NOERROR)
        << c.sWhat;
  }
}

TEST(AcmCodedStreams, HostileRecordsAreRefusedAtOpen) {
  // Takes the bytes by value, so each row alters its own copy and the base records stay intact for
  // the next.
  auto with = [](std::vector<uint8_t> bytes, auto change) {
    FormatRecord f{std::move(bytes)};
    change(f);
    return f;
  };
  const auto ima = ImaAdpcmRecord(22050, 2, 1024);
  const auto ms = MsAdpcmRecord(22050, 2, 1024);
  const auto gsm = Gsm610Record(8000);
  const auto mp3 = MpegLayer3Record(44100, 2, 128);
  struct Case {
    const char* sWhat;
    FormatRecord coded;
    bool bDecodeOnly; // the record is refused for decoding too
  };
  // Byte 18 is the first extra byte, the low half of the samples per block. In an MS ADPCM record
  // the coefficient count is at 18 + 2 and the 4-byte pairs start at 18 + 4, so 4 x 3 further on
  // is the fourth pair. The rows that claim 65535 extra bytes do not grow the buffer, so cbSize
  // says far more than is there.
  const Case cases[] = {
      {"IMA block align 0", with(ima, [](FormatRecord& f) { f.Wfx()->nBlockAlign = 0; }), true},
      {"IMA claims 65535 extra bytes", with(ima, [](FormatRecord& f) { f.Wfx()->cbSize = 65535; }),
       true},
      {"IMA without its samples per block",
       with(ima,
            [](FormatRecord& f) {
              // cbSize and the buffer shrink together, so the record agrees with itself and lacks
              // nothing but the samples per block.
              f.Wfx()->cbSize = 0;
              f.bytes.resize(18);
            }),
       true},
      {"IMA samples per block not the block's", with(ima, [](FormatRecord& f) { f.bytes[18]++; }),
       true},
      {"IMA rate 0", with(ima, [](FormatRecord& f) { f.Wfx()->nSamplesPerSec = 0; }), true},
      {"IMA three channels", with(ima, [](FormatRecord& f) { f.Wfx()->nChannels = 3; }), true},
      {"IMA 3 bits a sample", with(ima, [](FormatRecord& f) { f.Wfx()->wBitsPerSample = 3; }),
       true},
      {"MS ADPCM short coefficient table",
       with(ms,
            [](FormatRecord& f) {
              // 20 extra bytes leave 4 for the two counts and 16 for the table, which is four
              // pairs where the record still counts seven.
              f.Wfx()->cbSize = 20;
              f.bytes.resize(18 + 20);
            }),
       true},
      {"MS ADPCM other coefficients", with(ms, [](FormatRecord& f) { f.bytes[18 + 4 + 4 * 3]++; }),
       true},
      {"MS ADPCM six coefficients", with(ms, [](FormatRecord& f) { f.bytes[18 + 2] = 6; }), true},
      {"MS ADPCM claims 65535 extra bytes",
       with(ms, [](FormatRecord& f) { f.Wfx()->cbSize = 65535; }), true},
      {"GSM stereo", with(gsm, [](FormatRecord& f) { f.Wfx()->nChannels = 2; }), true},
      {"GSM 64-byte blocks", with(gsm, [](FormatRecord& f) { f.Wfx()->nBlockAlign = 64; }), true},
      {"MP3 at 44 kHz", with(mp3, [](FormatRecord& f) { f.Wfx()->nSamplesPerSec = 44000; }), true},
      {"MP3 block align 0", with(mp3, [](FormatRecord& f) { f.Wfx()->nBlockAlign = 0; }), true},
      // Decodable, but not what the encoders write.
      {"IMA 300-byte blocks", FormatRecord{ImaAdpcmRecord(8000, 1, 300)}, false},
      {"MS ADPCM 16384-byte blocks", FormatRecord{MsAdpcmRecord(44100, 2, 16384)}, false},
      {"GSM at 16 kHz", FormatRecord{Gsm610Record(16000)}, false},
      {"MP3 8 kbit/s at 48 kHz", FormatRecord{MpegLayer3Record(48000, 1, 8)}, false},
      {"MP3 without its extra bytes",
       with(mp3,
            [](FormatRecord& f) {
              // Unlike the IMA row cut down in the same way, this one must still open for
              // decoding.
              f.Wfx()->cbSize = 0;
              f.bytes.resize(18);
            }),
       false},
  };
  for (const Case& c : cases) {
    // Built from the altered record, so the PCM side shares its odd rate or channel count: the
    // rate 0 row asks for 0 Hz PCM as well.
    const FormatRecord pcm = Pcm16For(*c.coded.Wfx());
    HACMSTREAM has = nullptr;
    // Encoding to each of these records is refused, so a handle closed at the end of the row comes
    // from the decoding open below.
    EXPECT_EQ(acmStreamOpen(&has, pcm.Wfx(), c.coded.Wfx()), ACMERR_NOTPOSSIBLE) << c.sWhat;
    // With the flag true both directions must fail. With it false, decoding opens although
    // encoding was refused, as for IMA in 300-byte blocks.
    EXPECT_EQ(acmStreamOpen(&has, c.coded.Wfx(), pcm.Wfx()),
              c.bDecodeOnly ? ACMERR_NOTPOSSIBLE : MMSYSERR_NOERROR)
        << c.sWhat;
    if (has) acmStreamClose(has);
  }
}

} // namespace
} // namespace trackfuse::test
