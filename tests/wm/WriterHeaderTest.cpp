// The writer's header attributes: where they land in the file and what
// ffprobe and mediainfo read from them.

#include <gtest/gtest.h>

#include "platform/common/Unicode.h"
#include "tests/support/MediaTools.h"
#include "tests/support/PcmSamples.h"
#include "tests/support/TestFiles.h"
#include "tests/wm/WriterAsfReading.h"
#include "tests/wm/WriterHarness.h"

namespace trackfuse::wm::test {
namespace {

using namespace trackfuse::test;

// Runs the writer with differing sets of header attributes and checks the finished file at two
// levels: the raw description objects parsed from its bytes, and the tags that media tools report.
// SetUp finds the codec and format indexes that the tests share, and wma_ is the path every test
// writes to and then reads back. Tests that only need a finished file go through Write. Those that
// look at the attribute interface itself prepare the writer and call its steps one by one, because
// attributes have to be added before BeginWriting.
class WriterHeaderTest : public ::testing::Test {
protected:
  // 0.3 s of a tone in the list's first wmav2 128 kbps 44 kHz stereo format.
  WriteRun Write(const TextAttributes& texts) {
    // The empty braces give the default PcmInput, 44100 Hz stereo in 16 bits, which has to agree
    // with the tone: 13230 frames / 44100 = 0.3 s.
    return WriteWma(wma_, codec_, format_, {}, SinePcm16(44100, 2, 13230), texts);
  }
  // The format is looked up by its description, so the tests do not depend on its position in the
  // lists. Without a match both indexes stay 0.
  void SetUp() override {
    for (const ListedFormat& f : AllListedFormats())
      if (f.description == "128 kbps, 44 kHz, stereo" && f.encoder == "wmav2") {
        codec_ = f.codecIndex;
        format_ = f.formatIndex;
      }
  }
  // Gives the expected value in UTF-8, the form the tags are compared in. A name missing from
  // texts yields an empty string, so a mistyped name shows up as a mismatch against a tag that has
  // text.
  std::string Text(const TextAttributes& texts, const std::u16string& name) {
    for (const auto& [n, t] : texts)
      if (n == name) return Utf8FromUtf16(t);
    return "";
  }

  TempDir dir_;
  // Has to stay below dir_: members are initialised in declaration order, and the path is built
  // from the directory.
  std::string wma_ = dir_.File("tags.wma");
  uint32_t codec_ = 0, format_ = 0;
};

TEST_F(WriterHeaderTest, SevenTextsReadBackByFfprobeAndMediainfo) {
  const TextAttributes texts = SevenTexts();
  ASSERT_TRUE(Write(texts).Ok());
  EXPECT_EQ(FfprobeTag(wma_, "title"), Text(texts, u"Title"));
  EXPECT_EQ(FfprobeTag(wma_, "artist"), Text(texts, u"Author"));
  EXPECT_EQ(FfprobeTag(wma_, "album"), Text(texts, u"WM/AlbumTitle"));
  // ffprobe shows the year under its ASF name, while the other six come back under its generic tag
  // names.
  EXPECT_EQ(FfprobeTag(wma_, "WM/Year"), Text(texts, u"WM/Year"));
  EXPECT_EQ(FfprobeTag(wma_, "track"), Text(texts, u"WM/TrackNumber"));
  EXPECT_EQ(FfprobeTag(wma_, "genre"), Text(texts, u"WM/Genre"));
  EXPECT_EQ(FfprobeTag(wma_, "comment"), Text(texts, u"Description"));

  EXPECT_EQ(MediainfoValue(wma_, "General", "Title"), Text(texts, u"Title"));
  EXPECT_EQ(MediainfoValue(wma_, "General", "Performer"), Text(texts, u"Author"));
  EXPECT_EQ(MediainfoValue(wma_, "General", "Album"), Text(texts, u"WM/AlbumTitle"));
  EXPECT_EQ(MediainfoValue(wma_, "General", "Recorded_Date"), Text(texts, u"WM/Year"));
  EXPECT_EQ(MediainfoValue(wma_, "General", "Track_Position"), Text(texts, u"WM/TrackNumber"));
  EXPECT_EQ(MediainfoValue(wma_, "General", "Genre"), Text(texts, u"WM/Genre"));
  EXPECT_EQ(MediainfoValue(wma_, "General", "Comment"), Text(texts, u"Description"));
}

TEST_F(WriterHeaderTest, DescriptionFieldsAndTheRestEachInTheirOwnObjectOnce) {
  const TextAttributes texts = SevenTexts();
  ASSERT_TRUE(Write(texts).Ok());
  const Bytes file = ReadFileBytes(wma_);
  const Descriptions d = ReadDescriptions(file);
  // Counted before the contents are compared, since a text written to two objects of the same kind
  // could still read back correctly.
  ASSERT_EQ(d.nContentObjects, 1);
  ASSERT_EQ(d.nExtendedObjects, 1);
  EXPECT_EQ(d.fields, (std::vector<std::string>{Text(texts, u"Title"), Text(texts, u"Author"), "",
                                                Text(texts, u"Description"), ""}));
  std::vector<std::string> names;
  for (const auto& [name, descriptor] : d.extended) {
    names.push_back(name);
    // Type 0 is ASF's Unicode string.
    EXPECT_EQ(descriptor.type, 0) << name;
    // The lookup goes by the name found in the file, so a value stored under another attribute's
    // name fails here.
    EXPECT_EQ(descriptor.Text(), Text(texts, Utf16FromUtf8(name))) << name;
  }
  // Order counts as well: the descriptors are expected in the order listed here, and a name
  // written twice would lengthen the list.
  EXPECT_EQ(names,
            (std::vector<std::string>{"WM/AlbumTitle", "WM/Year", "WM/TrackNumber", "WM/Genre"}));
  ExpectHeaderAddsUp(file);
}

TEST_F(WriterHeaderTest, EmptyTextsAreStillWritten) {
  TextAttributes texts = SevenTexts();
  for (auto& [name, text] : texts)
    text.clear();
  ASSERT_TRUE(Write(texts).Ok());
  const Descriptions d = ReadDescriptions(ReadFileBytes(wma_));
  ASSERT_EQ(d.nContentObjects, 1);
  // The content object's lengths leave the terminator out, so an empty text has length 0. The
  // extended descriptors below keep it, and the same empty text takes two bytes there.
  EXPECT_EQ(d.fieldLengths, (std::vector<uint16_t>{0, 0, 0, 0, 0}));
  // Seven texts less the three that belong to the content object.
  ASSERT_EQ(d.extended.size(), 4u);
  for (const auto& [name, descriptor] : d.extended)
    EXPECT_EQ(descriptor.value, (std::vector<uint8_t>{0, 0})) << name; // the NUL alone
  EXPECT_EQ(Ffprobe(wma_).codec, "wmav2");
}

TEST_F(WriterHeaderTest, NoAttributesNoDescriptionObjects) {
  ASSERT_TRUE(Write({}).Ok());
  const Descriptions d = ReadDescriptions(ReadFileBytes(wma_));
  // One sum covers both counts: it is 0 only when neither kind of object was written.
  EXPECT_EQ(d.nContentObjects + d.nExtendedObjects, 0);
  EXPECT_EQ(FfprobeTag(wma_, "title"), "");
}

// Uses one name from each object, Title from the content object and WM/Genre from the extended
// one, and interleaves them so that the replaced value is not simply the last one added.
TEST_F(WriterHeaderTest, AddingANameAgainReplacesItsValue) {
  auto writer = PreparedWriter(wma_, codec_, format_, {});
  ASSERT_TRUE(writer);
  ASSERT_EQ(AddText(*writer.get(), u"Title", u"First"), S_OK);
  ASSERT_EQ(AddText(*writer.get(), u"WM/Genre", u"Jazz"), S_OK);
  ASSERT_EQ(AddText(*writer.get(), u"Title", u"Second"), S_OK);
  ASSERT_EQ(AddText(*writer.get(), u"WM/Genre", u"Blues"), S_OK);
  WmPtr<IWMHeaderInfo3> header;
  ASSERT_EQ(writer->QueryInterface(IID_IWMHeaderInfo3, header.put_void()), S_OK);
  uint16_t n = 0;
  ASSERT_EQ(header->GetAttributeCountEx(0, &n), S_OK);
  // Four adds under two names leave two attributes, so the replacement happens in the writer's own
  // list before anything reaches the file.
  EXPECT_EQ(n, 2);
  ASSERT_EQ(writer->BeginWriting(), S_OK);
  ASSERT_EQ(WriteBlocks(*writer.get(), SinePcm16(44100, 2, 4410)), S_OK);
  ASSERT_EQ(writer->EndWriting(), S_OK);
  const Descriptions d = ReadDescriptions(ReadFileBytes(wma_));
  EXPECT_EQ(d.fields.at(0), "Second");
  ASSERT_EQ(d.extended.size(), 1u);
  EXPECT_EQ(d.extended[0].second.Text(), "Blues");
}

// Numbers and bytes keep their types, in ASF's numbering.
TEST_F(WriterHeaderTest, TypedAttributesLandInTheExtendedObjectWithAsfTypes) {
  auto writer = PreparedWriter(wma_, codec_, format_, {});
  ASSERT_TRUE(writer);
  // This interface belongs to the writer itself, so what is added through it ends up in the
  // writer's file.
  WmPtr<IWMHeaderInfo3> header;
  ASSERT_EQ(writer->QueryInterface(IID_IWMHeaderInfo3, header.put_void()), S_OK);
  // The boolean is held in 32 bits because WMT_TYPE_BOOL values are passed as four bytes, like a
  // DWORD.
  const uint32_t dword = 7, boolean = 1;
  const uint64_t qword = 0x0102030405060708ull;
  const uint16_t word = 0xBEEF;
  const uint8_t bytes[] = {1, 2, 3};
  const GUID guid{};
  uint16_t index = 0;
  EXPECT_EQ(header->AddAttribute(0, u"WM/TrackNumber", &index, WMT_TYPE_DWORD, 0,
                                 reinterpret_cast<const uint8_t*>(&dword), 4),
            S_OK);
  EXPECT_EQ(header->AddAttribute(0, u"IsVBR", &index, WMT_TYPE_BOOL, 0,
                                 reinterpret_cast<const uint8_t*>(&boolean), 4),
            S_OK);
  EXPECT_EQ(header->AddAttribute(0, u"Q", &index, WMT_TYPE_QWORD, 0,
                                 reinterpret_cast<const uint8_t*>(&qword), 8),
            S_OK);
  EXPECT_EQ(header->AddAttribute(0, u"W", &index, WMT_TYPE_WORD, 0,
                                 reinterpret_cast<const uint8_t*>(&word), 2),
            S_OK);
  EXPECT_EQ(header->AddAttribute(0, u"B", &index, WMT_TYPE_BINARY, 0, bytes, 3), S_OK);
  // The extended content object has no GUID type, so the value is refused when it is added and not
  // when the header is written.
  EXPECT_EQ(header->AddAttribute(0, u"G", &index, WMT_TYPE_GUID, 0,
                                 reinterpret_cast<const uint8_t*>(&guid), 16),
            E_INVALIDARG);
  // Refused for its stream number: attributes are taken for the file as a whole, number 0. The
  // length of 4 is correct, one UTF-16 letter and its NUL.
  EXPECT_EQ(header->AddAttribute(1, u"Title", &index, WMT_TYPE_STRING, 0,
                                 reinterpret_cast<const uint8_t*>(u"x"), 4),
            E_INVALIDARG);
  ASSERT_EQ(writer->BeginWriting(), S_OK);
  // The same title with the valid stream number 0 is now refused because writing has begun. The
  // error differs from the one above, which tells a wrong state from a wrong argument.
  EXPECT_EQ(header->AddAttribute(0, u"Title", &index, WMT_TYPE_STRING, 0,
                                 reinterpret_cast<const uint8_t*>(u"x"), 4),
            NS_E_INVALID_REQUEST);
  ASSERT_EQ(WriteBlocks(*writer.get(), SinePcm16(44100, 2, 4410)), S_OK);
  ASSERT_EQ(writer->EndWriting(), S_OK);

  const Descriptions d = ReadDescriptions(ReadFileBytes(wma_));
  // Title is the only name here that belongs in the content object, and both attempts to add it
  // were refused.
  EXPECT_EQ(d.nContentObjects, 0);
  // Eight adds, three refused. The size must hold before the loop and the checks below index into
  // the list.
  ASSERT_EQ(d.extended.size(), 5u);
  // These are ASF's type numbers, which differ from the SDK's enumeration: WMT_TYPE_DWORD is 0
  // there and 3 in the file, and WMT_TYPE_BINARY is 2 there and 1 in the file.
  const std::vector<std::pair<std::string, uint16_t>> expected = {
      {"WM/TrackNumber", 3}, {"IsVBR", 2}, {"Q", 4}, {"W", 5}, {"B", 1}};
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(d.extended[i].first, expected[i].first);
    EXPECT_EQ(d.extended[i].second.type, expected[i].second) << expected[i].first;
  }
  EXPECT_EQ(d.extended[2].second.value,
            (std::vector<uint8_t>{8, 7, 6, 5, 4, 3, 2, 1})); // little-endian
  EXPECT_EQ(FfprobeTag(wma_, "track"), "7");
}

} // namespace
} // namespace trackfuse::wm::test
