// The header attributes: the reader's own three, then the file's tags under
// the names a WMA reader uses.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/support/MediaTools.h"
#include "tests/support/Shell.h"
#include "tests/support/TestFiles.h"
#include "tests/wm/ReaderFixtures.h"
#include "tests/wm/ReaderHarness.h"

namespace trackfuse::test {
namespace {

using namespace wm;

// Holds a pointer to member instead of a path because the cases are listed before any test runs,
// when the media do not exist yet. The test applies it to Fixtures().
struct TagCase {
  const char* name;
  std::string ReaderFixtures::*file;
};

class SyncReaderTags : public ::testing::TestWithParam<TagCase> {};

TEST_P(SyncReaderTags, TagsComeUnderWmNamesAfterDurationBitrateSeekable) {
  const ReaderFixtures& f = Fixtures();
  const std::string& path = f.*GetParam().file;
  auto reader = NewReader();
  ASSERT_EQ(OpenPath(*reader, path), S_OK);
  const auto all = ReadAttributes(*reader);
  // An assertion, since the three entries below are read by index.
  ASSERT_GE(all.size(), 3u);
  EXPECT_EQ(all[0].name, "Duration");
  EXPECT_EQ(all[0].type, WMT_TYPE_QWORD);
  // Durations count units of 100 ns: 2 s are 20,000,000, so dividing by 1e7 gives seconds.
  EXPECT_NEAR(all[0].Number() / 1e7, Ffprobe(path).durationSeconds, 0.05);
  EXPECT_EQ(all[1].name, "Bitrate");
  EXPECT_EQ(all[1].type, WMT_TYPE_DWORD);
  // The sound's own rate, as ffprobe gives it for the stream.
  EXPECT_EQ(std::to_string(all[1].Number()), FfprobeValue(path, "stream=bit_rate"));
  EXPECT_EQ(all[2].name, "Seekable");
  EXPECT_EQ(all[2].type, WMT_TYPE_BOOL);
  EXPECT_EQ(all[2].Number(), 1u);

  // The same expectations hold for WMA and MP3 files: whatever the container calls a tag, it must
  // arrive under the WM name.
  const std::pair<const char*, std::string> expected[] = {
      {"Title", f.title},        {"Author", f.artist},  {"WM/AlbumTitle", f.album},
      {"WM/Year", f.year},       {"WM/Genre", f.genre}, {"WM/TrackNumber", f.track},
      {"Description", f.comment}};
  for (const auto& [name, value] : expected) {
    const AttributeRead* a = FindAttribute(all, name);
    ASSERT_TRUE(a) << name;
    EXPECT_EQ(a->type, WMT_TYPE_STRING);
    EXPECT_EQ(a->Text(), value) << name;
    EXPECT_EQ(a->value.size() % 2, 0u);
    // The value's length includes the terminator, so its last two bytes are the zero character.
    EXPECT_EQ(a->value.end()[-1], 0);
    EXPECT_EQ(a->value.end()[-2], 0); // UTF-16 with its NUL
  }
  // No name twice, and none of ffmpeg's lower-case keys left unmapped.
  for (size_t i = 0; i < all.size(); ++i) {
    // A lower-case "title" would mean that the key was passed through under its own name beside or
    // instead of "Title".
    EXPECT_NE(all[i].name, "title");
    for (size_t j = i + 1; j < all.size(); ++j)
      EXPECT_NE(all[i].name, all[j].name);
  }
}

INSTANTIATE_TEST_SUITE_P(Files, SyncReaderTags,
                         ::testing::Values(TagCase{"WmaV1", &ReaderFixtures::wmaV1Stereo},
                                           TagCase{"WmaV2", &ReaderFixtures::wmaV2Mono},
                                           TagCase{"Mp3Cbr", &ReaderFixtures::mp3Cbr},
                                           TagCase{"Mp3Vbr", &ReaderFixtures::mp3Vbr}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SyncReaderAttributes, LengthsFirstThenValuesAndShortBuffersRefused) {
  auto reader = NewReader();
  ASSERT_EQ(OpenPath(*reader, Fixtures().wmaV2Stereo), S_OK);
  WmPtr<IWMHeaderInfo3> header;
  ASSERT_EQ(reader->QueryInterface(IID_IWMHeaderInfo3, header.put_void()), S_OK);
  uint16_t n0 = 0, nAll = 0;
  ASSERT_EQ(header->GetAttributeCountEx(0, &n0), S_OK);
  ASSERT_EQ(header->GetAttributeCountEx(kAllStreams, &nAll), S_OK);
  // Asking for stream 0 and asking for all streams give the same count, so no attribute here
  // belongs to a single stream.
  EXPECT_EQ(n0, nAll);
  uint16_t cchName = 0;
  uint32_t cbValue = 0;
  WMT_ATTR_DATATYPE type{};
  // With null buffers the call fills in the lengths: the name's in characters, the value's in
  // bytes. Index 0 is Duration, a QWORD, hence the 8.
  ASSERT_EQ(header->GetAttributeByIndexEx(kAllStreams, 0, nullptr, &cchName, &type, nullptr,
                                          nullptr, &cbValue),
            S_OK);
  EXPECT_EQ(cchName, 9u); // "Duration" and its NUL
  EXPECT_EQ(cbValue, 8u);
  char16_t name[4];
  // Four characters are too few for the nine of "Duration" and its NUL. The value buffer has its
  // full 8 bytes, so the name alone causes the refusal.
  uint16_t cchShort = 4;
  uint8_t value[8];
  EXPECT_EQ(header->GetAttributeByIndexEx(kAllStreams, 0, name, &cchShort, &type, nullptr, value,
                                          &cbValue),
            ASF_E_BUFFERTOOSMALL);
  // The count is the first index past the end, as indexes run from 0 to nAll - 1.
  EXPECT_EQ(header->GetAttributeByIndexEx(kAllStreams, nAll, nullptr, &cchName, &type, nullptr,
                                          nullptr, &cbValue),
            E_INVALIDARG);
  // The reader's header is the file's own.
  const char16_t text[] = u"x";
  // The size includes the NUL, so the attribute is well formed and the refusal concerns adding as
  // such.
  EXPECT_EQ(header->AddAttribute(0, u"Title", nullptr, WMT_TYPE_STRING, 0,
                                 reinterpret_cast<const uint8_t*>(text), sizeof text),
            NS_E_INVALID_REQUEST);
  // The same object behind both faces.
  WmPtr<IWMSyncReader> back;
  // By COM's identity rule, asking for IUnknown gives one and the same pointer whichever interface
  // is asked.
  ASSERT_EQ(header->QueryInterface(IID_IUnknown, back.put_void()), S_OK);
  EXPECT_EQ(back.get(), reader.get());
  // Closed, there is no header.
  ASSERT_EQ(reader->Close(), S_OK);
  // The header pointer still holds its reference, so the object is alive and can answer, but with
  // an error.
  EXPECT_EQ(header->GetAttributeCountEx(kAllStreams, &nAll), NS_E_INVALID_REQUEST);
}

TEST(SyncReaderAttributes, StreamTagsCompleteTheFilesAndOtherKeysKeepTheirNames) {
  TempDir dir;
  const std::string ogg = dir.File("tagged.ogg");
  SoxTone(dir.File("t.wav"), 44100, 1, 16, 0.5);
  // In an Ogg file the comments belong to the Vorbis stream, not to the container, so the reader
  // has to collect them from there. MOOD has no WM name and must keep its own.
  RunOrFail("oggenc -Q -t 'Ogg Title' -a 'Ogg Artist' -c 'MOOD=calm' -o " + Quote(ogg) + " " +
            Quote(dir.File("t.wav")));
  auto reader = NewReader();
  ASSERT_EQ(OpenPath(*reader, ogg), S_OK);
  const auto all = ReadAttributes(*reader);
  ASSERT_TRUE(FindAttribute(all, "Title"));
  EXPECT_EQ(FindAttribute(all, "Title")->Text(), "Ogg Title");
  ASSERT_TRUE(FindAttribute(all, "Author"));
  EXPECT_EQ(FindAttribute(all, "Author")->Text(), "Ogg Artist");
  ASSERT_TRUE(FindAttribute(all, "MOOD"));
  EXPECT_EQ(FindAttribute(all, "MOOD")->Text(), "calm");
  EXPECT_EQ(FindAttribute(all, "Bitrate")->type, WMT_TYPE_DWORD);
}

TEST(SyncReaderAttributes, ATagNamedLikeOurOwnDoesNotShadowThem) {
  TempDir dir;
  const std::string mp3 = dir.File("t.mp3");
  SoxTone(dir.File("t.wav"), 44100, 1, 16, 0.5);
  // One tag has exactly the name of the reader's own attribute, the other differs from it in case.
  RunOrFail("ffmpeg -v error -nostdin -i " + Quote(dir.File("t.wav")) +
            " -metadata Duration=forever -metadata bitrate=many " + Quote(mp3));
  auto reader = NewReader();
  ASSERT_EQ(OpenPath(*reader, mp3), S_OK);
  const auto all = ReadAttributes(*reader);
  int nDuration = 0;
  for (const AttributeRead& a : all)
    nDuration += a.name == "Duration" || a.name == "Bitrate" || a.name == "bitrate";
  // The two are the reader's own Duration and Bitrate. Had the file's tags come through as well,
  // under either spelling, the count would be 3 or 4.
  EXPECT_EQ(nDuration, 2);
  // The reader's number, not the text "forever".
  EXPECT_EQ(FindAttribute(all, "Duration")->type, WMT_TYPE_QWORD);
}

} // namespace
} // namespace trackfuse::test
