// The Windows Media decoder over files made by ffmpeg and lame: reads that
// span samples, time and seeks, the header's attributes as text, a missing
// media service.
#include "Control/decoders/DecWMAMP3.h"

#include <gtest/gtest.h>

#include <cstring>

#include "Control/decoders/WmAttributeValue.h"
#include "Control/stream/cDLL.h"
#include "tests/decoders/DecoderTestSupport.h"
#include "tests/support/MediaTools.h"
#include "tests/support/PcmSamples.h"
#include "tests/support/Shell.h"
#include "tests/support/TestFiles.h"
#include "tests/support/fakes/ScriptedWmReader.h"

namespace trackfuse::test {
namespace {

// Copies the value's bytes in the host's order; T must be trivially copyable.
template <class T> std::vector<uint8_t> BytesOf(const T& v) {
  std::vector<uint8_t> bytes(sizeof v);
  std::memcpy(bytes.data(), &v, sizeof v);
  return bytes;
}

TEST(WmAttributeValue, EachTypeReadsAsItsText) {
  const std::u16string seven = u"7\0junk";
  const auto expectText = [](wm::WMT_ATTR_DATATYPE type, std::vector<uint8_t> bytes,
                             const std::string& text) {
    EXPECT_EQ((WmAttributeValue{type, std::move(bytes)}).Text(), text) << text;
  };
  expectText(wm::WMT_TYPE_DWORD, BytesOf(int32_t{7}), "7");
  // DWORD and WORD values print as signed numbers, so all bits set reads as -1.
  expectText(wm::WMT_TYPE_DWORD, BytesOf(uint32_t{0xFFFFFFFF}), "-1");
  expectText(wm::WMT_TYPE_STRING,
             {reinterpret_cast<const uint8_t*>(seven.data()),
              reinterpret_cast<const uint8_t*>(seven.data() + seven.size())},
             "7");
  expectText(wm::WMT_TYPE_BOOL, BytesOf(int32_t{1}), "True");
  expectText(wm::WMT_TYPE_BOOL, BytesOf(int32_t{0}), "False");
  // A QWORD prints as its value divided by 10000 without trailing zeros, which turns 100 ns units
  // into milliseconds: 1234567890 becomes 123456.789.
  expectText(wm::WMT_TYPE_QWORD, BytesOf(uint64_t{1234567890}), "123456.789");
  expectText(wm::WMT_TYPE_QWORD, BytesOf(uint64_t{600000000}), "60000");
  expectText(wm::WMT_TYPE_QWORD, BytesOf(uint64_t{5}), "0.0005");
  expectText(wm::WMT_TYPE_WORD, BytesOf(uint16_t{0xFFFF}), "-1");
  expectText(wm::WMT_TYPE_GUID, BytesOf(wm::WMMEDIATYPE_Audio),
             "{73647561-0000-0010-8000-00AA00389B71}");
  // Binary data reads as text up to the first zero byte.
  expectText(wm::WMT_TYPE_BINARY, {'a', 'b', 0, 'c'}, "ab");
  // Two bytes are too few for a DWORD, which gives empty text and no read past the end.
  expectText(wm::WMT_TYPE_DWORD, {1, 2}, "");
  // Number gives the stored integer without the division that Text applies. It has no value for a
  // string, even one that spells a digit.
  EXPECT_EQ(WmAttributeValue({wm::WMT_TYPE_QWORD, BytesOf(uint64_t{1234567890})}).Number(),
            1234567890u);
  EXPECT_EQ(WmAttributeValue({wm::WMT_TYPE_DWORD, BytesOf(uint32_t{128000})}).Number(), 128000u);
  EXPECT_FALSE(WmAttributeValue({wm::WMT_TYPE_STRING, {'7', 0}}).Number());
}

class DecWMAMP3File : public ::testing::Test {
protected:
  // Writes a 16-bit tone as name.wav and has the tool turn it into the file called name; sCommand
  // marks the two paths with {in} and {out}.
  std::string Make(const std::string& name, uint32_t nRate, uint16_t nChannels, double seconds,
                   const std::string& sCommand) {
    const std::string wav = dir_.File(name + ".wav"), out = dir_.File(name);
    SoxTone(wav, nRate, nChannels, 16, seconds);
    RunTool(sCommand, wav, out);
    return out;
  }
  TempDir dir_;
  DecWMAMP3 dec_;
};

TEST_F(DecWMAMP3File, ReadsFillEveryRequestAcrossSamplesAndEndOnce) {
  const std::string wma =
      Make("a.wma", 44100, 2, 1.5, "ffmpeg -v error -nostdin -i {in} -c:a wmav2 {out}");
  const Bytes expected = FfmpegDecode(wma);
  EXPECT_EQ(dec_.DisplayName(), "Windows Media Audio");
  EXPECT_EQ(dec_.Extensions(),
            (std::vector<std::string>{"wma", "mp3", "wmv", "m4a", "mp4", "m4v", "mov", "aac",
                                      "opus", "mka", "mkv", "webm", "wv", "mp2", "ac3"}));
  EXPECT_TRUE(dec_.Seekable());
  EXPECT_TRUE(dec_.Force16Bit());
  for (int32_t cbPiece : {8192, 4097, 3}) {
    SCOPED_TRACE(cbPiece);
    ASSERT_EQ(dec_.OpenSource(wma), 0);
    EXPECT_EQ(dec_.Samplerate(), 44100);
    EXPECT_EQ(dec_.Channels(), 2);
    EXPECT_EQ(dec_.BitsPerSample(), 16);
    const uint16_t wBits = dec_.WFXPointer()->wBitsPerSample; // a packed record's field
    EXPECT_EQ(wBits, 16);
    EXPECT_NEAR(dec_.Duration(), 1500, 50);
    EXPECT_GT(dec_.Bitrate(), 64000);
    const Bytes got = ReadToEnd(dec_, cbPiece);
    EXPECT_LE(MaxDifference16(got, expected), 1);
    EXPECT_EQ(got.size(), expected.size());
    EXPECT_TRUE(dec_.EndOfStream());
    int32_t cbRead = -1;
    uint8_t buffer[16];
    EXPECT_EQ(dec_.Read(buffer, sizeof buffer, cbRead), STRM_END);
    EXPECT_EQ(cbRead, 0);
    EXPECT_EQ(dec_.CloseSource(), 0);
  }
  EXPECT_EQ(dec_.CloseSource(), DECWMA_CANT_OPEN);
}

TEST_F(DecWMAMP3File, SeeksByPercentAndSecondsWithinTheDuration) {
  const std::string mp3 = Make("a.mp3", 22050, 1, 4.0, "lame --quiet -b 64 {in} {out}");
  ASSERT_EQ(dec_.OpenSource(mp3), 0);
  // The container's length, with the encoder's delay and padding.
  const int32_t lDuration = dec_.Duration();
  EXPECT_NEAR(lDuration, std::stod(FfprobeValue(mp3, "format=duration")) * 1000, 1);
  EXPECT_EQ(dec_.Bitrate(), 64000);
  // Reads to the end for two reasons: the bytes serve as the reference for the last check, and the
  // seeks that follow must also lift the end-of-stream state.
  const Bytes head = ReadToEnd(dec_, 4096);
  ASSERT_TRUE(dec_.EndOfStream());

  EXPECT_EQ(dec_.SeekTo(2, SEEK_SECONDS), 0);
  EXPECT_FALSE(dec_.EndOfStream());
  EXPECT_NEAR(dec_.Position(), 2000, 50);
  EXPECT_EQ(dec_.SeekTo(50, SEEK_PERCENT), 0);
  EXPECT_NEAR(dec_.Position(), lDuration / 2, 50);
  // lDuration / 1000 + 1 is the first whole second past the length. In the last pair the value 0
  // would be in range for either mode, so it is the mode that gets refused.
  const std::pair<int32_t, int32_t> outside[] = {{-1, SEEK_SECONDS},
                                                 {lDuration / 1000 + 1, SEEK_SECONDS},
                                                 {101, SEEK_PERCENT},
                                                 {-1, SEEK_PERCENT},
                                                 {0, 7}};
  for (auto [value, mode] : outside)
    EXPECT_EQ(dec_.SeekTo(value, mode), DECWMA_OUT_OF_RANGE) << value << " " << mode;
  // Back to the start: the same bytes again.
  EXPECT_EQ(dec_.SeekTo(0, SEEK_PERCENT), 0);
  EXPECT_EQ(dec_.Position(), 0);
  const Bytes again = ReadToEnd(dec_, 4096);
  // Equal bytes show that nothing from the earlier position is left in the buffer after the seek
  // to the start.
  EXPECT_EQ(again, head);
}

TEST_F(DecWMAMP3File, FilesTheReaderCannotUseAreRefusedAndTheNextOneOpens) {
  const std::string good = Make("good.mp3", 44100, 2, 0.5, "lame --quiet {in} {out}");
  WriteFileBytes(dir_.File("text.mp3"), Bytes(3000, 'x'));
  WriteFileBytes(dir_.File("empty.wma"), {});
  // Taken before the first failing open, so a descriptor left open by any refused file raises the
  // count. The decoder already exists and is part of this baseline.
  const int fds = OpenDescriptorCount();
  for (const std::string& bad :
       {dir_.File("missing.wma"), dir_.File("text.mp3"), dir_.File("empty.wma"), dir_.File("")}) {
    EXPECT_EQ(dec_.OpenSource(bad), DECWMA_CANT_OPEN) << bad;
    // A refused open leaves nothing to close.
    EXPECT_EQ(dec_.CloseSource(), DECWMA_CANT_OPEN);
    EXPECT_EQ(OpenDescriptorCount(), fds) << bad;
  }
  ASSERT_EQ(dec_.OpenSource(good), 0);
  EXPECT_GT(ReadToEnd(dec_, 8192).size(), 0u);
}

// The decoder over a reader that plays a script.
class DecWMAMP3Scripted : public ::testing::Test {
protected:
  // Must run before the decoder is made, because the reader picks up its script then. The script
  // is a member of the fixture, so TearDown detaches it before it is destroyed.
  void SetUp() override { SetWmReaderScript(&script_); }
  void TearDown() override { SetWmReaderScript(nullptr); }

  // Made once the script is ready: the reader is created with the decoder.
  DecWMAMP3& Decoder() {
    // Creation waits for the first use, so a test can fill script_ beforehand. Later calls return
    // the same decoder, which lets a test change the script and open again.
    if (!dec_) dec_ = std::make_unique<DecWMAMP3>();
    return *dec_;
  }
  int32_t Open() { return Decoder().OpenSource("scripted.wma"); }
  // The duration is given in 100 ns units, so 600000000 stands for 60 s.
  void AddDuration(uint64_t t100ns) { script_.attributes.AddQword(u"Duration", t100ns); }

  // Declared first so that it is destroyed last: the redirect stays in force for as long as dec_
  // exists.
  cDLL::ScopedRedirect redirect_{"wmvcore.dll", {"libtrackfuse-scripted-wmvcore.so"}};
  WmReaderScript script_;
  std::unique_ptr<DecWMAMP3> dec_;
};

TEST_F(DecWMAMP3Scripted, TakesTheFirst16BitPcmFormatOfAnyOutput) {
  // Each inner list is one output with the bit widths it offers. The 16 is the last entry here, so
  // the search must go on past formats that do not fit.
  script_.outputs = {{8, 0, 8, 16}};
  ASSERT_EQ(Open(), 0);
  EXPECT_EQ(script_.chosenOutput, 0);
  EXPECT_EQ(script_.chosenBits, 16);
  Decoder().CloseSource();

  // The first output offers no 16-bit format, so the search has to move on to the second.
  script_.outputs = {{8, 0}, {8, 16, 16}};
  ASSERT_EQ(Open(), 0);
  EXPECT_EQ(script_.chosenOutput, 1);

  script_.outputs = {{8, 8}, {0}};
  const int closes = script_.closes;
  // No output offers 16 bits. The reader did open the file, so the refusal has to close it again
  // as well as the source opened before.
  EXPECT_EQ(Open(), DECWMA_UNUSABLE);
  EXPECT_EQ(script_.closes, closes + 2); // the open before, and this one
  EXPECT_EQ(Decoder().CloseSource(), DECWMA_CANT_OPEN);
}

TEST_F(DecWMAMP3Scripted, HeaderAttributesGiveDurationBitrateAndTags) {
  AddDuration(1234567890);
  script_.attributes.AddDword(u"Bitrate", 128000);
  script_.attributes.AddDword(u"WM/TrackNumber", 7);
  script_.attributes.AddText(u"Author", u"Ärtist");
  script_.attributes.AddText(u"WM/AlbumArtist", u"Band");
  script_.attributes.AddText(u"title", u"ignored: names are compared exactly");
  script_.attributes.AddText(u"WM/Year", u"2001");
  script_.attributes.AddBool(u"Seekable", true);
  script_.sampleSizes = {4000};
  ASSERT_EQ(Open(), 0);
  EXPECT_EQ(Decoder().Duration(), 123457);
  EXPECT_EQ(Decoder().Bitrate(), 128000);
  std::vector<std::pair<std::string, std::string>> tags;
  for (const StrmTag& tag : Decoder().Tags())
    tags.emplace_back(tag.TagName(), tag.TagValue());
  EXPECT_EQ(tags,
            (std::vector<std::pair<std::string, std::string>>{
                {"tracknumber", "7"}, {"artist", "Ärtist"}, {"artist", "Band"}, {"year", "2001"}}));
  EXPECT_EQ(Decoder().CloseSource(), 0);
  EXPECT_EQ(Decoder().Tags().TagCount(), 0);
}

TEST_F(DecWMAMP3Scripted, AFileWithALengthButNoSampleIsRefusedAndOneWithoutALengthIsEmpty) {
  AddDuration(10'000'000);
  const int closes = script_.closes;
  EXPECT_EQ(Open(), DECWMA_UNUSABLE);
  EXPECT_EQ(script_.closes, closes + 1);
  EXPECT_EQ(Decoder().CloseSource(), DECWMA_CANT_OPEN);

  script_.attributes = {};
  ASSERT_EQ(Open(), 0);
  int32_t cbRead = -1;
  Bytes buffer(100);
  EXPECT_EQ(Decoder().Read(buffer.data(), 100, cbRead), STRM_END);
  EXPECT_EQ(cbRead, 0);
}

TEST_F(DecWMAMP3Scripted, AReadTakesTheBufferedBytesFirstAndCountsThemWhenTheReaderRunsDry) {
  // The first read takes 1000 of the 4000 bytes in the first sample. The second gets the remaining
  // 3000 and the 2000 of the next sample, so 5000 are counted although the reader ends during that
  // read.
  script_.sampleSizes = {4000, 2000};
  ASSERT_EQ(Open(), 0);
  Bytes buffer(8192);
  int32_t cbRead = 0;
  ASSERT_EQ(Decoder().Read(buffer.data(), 1000, cbRead), STRM_OK);
  ASSERT_EQ(Decoder().Read(buffer.data(), 8192, cbRead), STRM_END);
  EXPECT_EQ(cbRead, 5000);
  // Compares with the script's bytes from offset 1000 on, which shows that none were skipped or
  // repeated between the two reads.
  for (int32_t i = 0; i < cbRead; ++i)
    ASSERT_EQ(buffer[static_cast<size_t>(i)], ScriptedSampleByte(1000 + static_cast<uint64_t>(i)));
  EXPECT_TRUE(Decoder().EndOfStream());

  // A reader that fails rather than ends: the read ends, the stream does not.
  script_.endResult = wm::E_FAIL;
  ASSERT_EQ(Open(), 0);
  // The bytes gathered before the failure are still delivered. Callers see STRM_END in both cases,
  // and only EndOfStream tells a real end from a failure.
  EXPECT_EQ(Decoder().Read(buffer.data(), 8192, cbRead), STRM_END);
  EXPECT_EQ(cbRead, 6000);
  EXPECT_FALSE(Decoder().EndOfStream());
}

TEST_F(DecWMAMP3Scripted, SeeksInThe100nsTimeBaseAndBufferTheFirstSampleAgain) {
  AddDuration(600000000);
  script_.sampleSizes = {100, 100, 100};
  ASSERT_EQ(Open(), 0);
  EXPECT_EQ(Decoder().SeekTo(30, SEEK_SECONDS), 0);
  // One second is 10000000 units, so 30 s become 300000000; 25 percent of the 600000000 units are
  // 150000000.
  EXPECT_EQ(script_.rangeStarts.back(), 300000000u);
  EXPECT_EQ(Decoder().SeekTo(25, SEEK_PERCENT), 0);
  EXPECT_EQ(script_.rangeStarts.back(), 150000000u);
  EXPECT_EQ(Decoder().SeekTo(0, SEEK_PERCENT), 0);
  EXPECT_EQ(script_.rangeStarts.back(), 0u);
  uint8_t first[3];
  int32_t cbRead = 0;
  ASSERT_EQ(Decoder().Read(first, 3, cbRead), STRM_OK);
  // The first bytes after the seek are those at offset 0, so what was buffered at the earlier
  // position has been dropped.
  EXPECT_EQ(first[0], ScriptedSampleByte(0));
  EXPECT_EQ(first[2], ScriptedSampleByte(2));
  EXPECT_EQ(Decoder().SeekTo(61, SEEK_SECONDS), DECWMA_OUT_OF_RANGE);
}

TEST_F(DecWMAMP3Scripted, WithoutADurationOnlyTheStartCanBeSought) {
  ASSERT_EQ(Open(), 0);
  EXPECT_EQ(Decoder().Duration(), 0);
  EXPECT_EQ(Decoder().SeekTo(0, SEEK_SECONDS), 0);
  EXPECT_EQ(Decoder().SeekTo(0, SEEK_PERCENT), 0);
  EXPECT_EQ(Decoder().SeekTo(1, SEEK_SECONDS), DECWMA_OUT_OF_RANGE);
  // Ten percent of a zero duration would also be 0, yet it is refused: without a duration, 0 is
  // the only accepted value in either mode.
  EXPECT_EQ(Decoder().SeekTo(10, SEEK_PERCENT), DECWMA_OUT_OF_RANGE);
  // Only the two accepted seeks reached the reader; neither opening the file nor a refused seek
  // starts a range.
  EXPECT_EQ(script_.rangeStarts, (std::vector<uint64_t>{0, 0}));
}

TEST(DecWMAMP3, WithoutTheMediaServiceNothingOpens) {
  // Has to stand before dec, since the reader is created with the decoder.
  cDLL::ScopedRedirect missing("wmvcore.dll", {"libtrackfuse-no-such-library.so"});
  DecWMAMP3 dec;
  TempDir dir;
  SoxTone(dir.File("a.wav"), 8000, 1, 16, 0.2);
  // Makes a proper MP3, so the failure below comes from the library that cannot be loaded and not
  // from the file.
  RunOrFail("lame --quiet " + Quote(dir.File("a.wav")) + " " + Quote(dir.File("a.mp3")));
  EXPECT_EQ(dec.OpenSource(dir.File("a.mp3")), DECWMA_NO_READER);
  // Without a reader, closing reports DECWMA_NO_READER too, where a decoder with a reader and
  // nothing open reports DECWMA_CANT_OPEN.
  EXPECT_EQ(dec.CloseSource(), DECWMA_NO_READER);
  int32_t cbRead = -1;
  uint8_t buffer[4];
  // Reading is still allowed here and acts like an empty stream, with the count set to 0.
  EXPECT_EQ(dec.Read(buffer, 4, cbRead), STRM_END);
  EXPECT_EQ(cbRead, 0);
}

} // namespace
} // namespace trackfuse::test
