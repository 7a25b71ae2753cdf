// The header rewriter on files made by ffmpeg: description objects
// replaced, the data after the header moved intact.

#include <gtest/gtest.h>

#include "platform/wm/AsfHeaderRewriter.h"
#include "tests/support/MediaTools.h"
#include "tests/support/Shell.h"
#include "tests/support/TestFiles.h"
#include "tests/wm/WriterAsfReading.h"

namespace trackfuse::wm::test {
namespace {

using namespace trackfuse::test;

// A string value is UTF-16 with its NUL, counted in bytes: u"Neu" takes 2 * 3 + 2 = 8. The vector
// starts zeroed and the copy leaves its last two bytes alone, which gives the NUL.
Attribute Text(const std::u16string& name, const std::u16string& text) {
  std::vector<uint8_t> value(2 * text.size() + 2, 0);
  std::memcpy(value.data(), text.data(), 2 * text.size());
  return {0, name, WMT_TYPE_STRING, value};
}

// Encoding and decoding are slow, so they run once for the suite. Each test works on a fresh copy
// and may damage it; original_ and decoded_ are the references and must stay unchanged.
class AsfHeaderRewriterTest : public ::testing::Test {
protected:
  // A few MB of noise in a WMA made by ffmpeg, with its own metadata in
  // both description objects.
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    RunOrFail("ffmpeg -v error -y -f lavfi -i anoisesrc=d=80:c=pink:r=44100 -ac 2 -c:a wmav2 "
              "-b:a 320k -metadata title=Original -metadata artist=Someone "
              "-metadata comment=Remark -metadata album=Record " +
              Quote(dir_->File("ffmpeg.wma")));
    original_ = new Bytes(ReadFileBytes(dir_->File("ffmpeg.wma")));
    // The sound as PCM before any rewriting. A test that decodes its copy to the same bytes has
    // shown that the data packets survived the move.
    decoded_ = new Bytes(FfmpegDecode(dir_->File("ffmpeg.wma")));
  }
  static void TearDownTestSuite() {
    delete decoded_;
    delete original_;
    delete dir_;
  }
  void SetUp() override { WriteFileBytes(path_, *original_); }

  static TempDir* dir_;
  static Bytes* original_;
  static Bytes* decoded_;
  // Initialised for each test object, which gtest creates after SetUpTestSuite, so dir_ is set by
  // then.
  std::string path_ = dir_->File("copy.wma");
};
TempDir* AsfHeaderRewriterTest::dir_ = nullptr;
Bytes* AsfHeaderRewriterTest::original_ = nullptr;
Bytes* AsfHeaderRewriterTest::decoded_ = nullptr;

TEST_F(AsfHeaderRewriterTest, GrowingHeaderMovesTheDataIntact) {
  // At 320 kbit/s, 80 s come to about 3.2 million bytes, just above 3 MiB. In blocks of 64 KiB the
  // move then takes at least 48 steps.
  ASSERT_GT(original_->size(), size_t{3} << 20);
  // The 3000 characters take 6002 bytes with their NUL, far more than ffmpeg's few tags give back,
  // so the header has to grow.
  std::vector<Attribute> attributes = {Text(u"Title", u"Neu"), Text(u"Author", u"Jemand"),
                                       Text(u"WM/AlbumTitle", std::u16string(3000, u'ä'))};
  // A small block: the move takes many steps.
  ASSERT_TRUE(AsfHeaderRewriter::ReplaceDescriptions(path_, attributes, 64 * 1024));
  const Bytes file = ReadFileBytes(path_);
  EXPECT_GT(file.size(), original_->size());
  ExpectHeaderAddsUp(file);
  EXPECT_EQ(FfmpegDecode(path_), *decoded_);
  EXPECT_EQ(FfprobeTag(path_, "title"), "Neu");
  EXPECT_EQ(FfprobeTag(path_, "artist"), "Jemand");
  EXPECT_EQ(FfprobeTag(path_, "comment"), ""); // ffmpeg's is gone
  const Descriptions d = ReadDescriptions(file);
  // One object of each kind: the old ones were replaced, not kept beside the new. Title and Author
  // belong in the content description, which leaves the album title alone in the extended one.
  EXPECT_EQ(d.nContentObjects, 1);
  EXPECT_EQ(d.nExtendedObjects, 1);
  ASSERT_EQ(d.extended.size(), 1u);
  EXPECT_EQ(d.extended[0].first, "WM/AlbumTitle");
}

TEST_F(AsfHeaderRewriterTest, ShrinkingHeaderMovesTheDataIntact) {
  // An empty list drops both description objects and puts none in their place, so the data moves
  // towards the start.
  ASSERT_TRUE(AsfHeaderRewriter::ReplaceDescriptions(path_, {}, 100 * 1000));
  const Bytes file = ReadFileBytes(path_);
  EXPECT_LT(file.size(), original_->size());
  ExpectHeaderAddsUp(file);
  const Descriptions d = ReadDescriptions(file);
  EXPECT_EQ(d.nContentObjects + d.nExtendedObjects, 0);
  EXPECT_EQ(FfmpegDecode(path_), *decoded_);
}

TEST_F(AsfHeaderRewriterTest, AFileThatCannotGrowIsLeftAsItWas) {
  {
    // The limit is the present size, so a header that grows at all cannot be written. The
    // description needs 1002 bytes, more than the old texts free.
    ScopedFileSizeLimit limit(original_->size());
    EXPECT_FALSE(AsfHeaderRewriter::ReplaceDescriptions(
        path_, {Text(u"Description", std::u16string(500, u'x'))}));
  }
  EXPECT_TRUE(ReadFileBytes(path_) == *original_);
}

TEST_F(AsfHeaderRewriterTest, WhatIsNotAnAsfHeaderIsNotTouched) {
  Bytes broken = *original_;
  broken[0] ^= 0xFF; // not the Header Object
  WriteFileBytes(path_, broken);
  EXPECT_FALSE(AsfHeaderRewriter::ReplaceDescriptions(path_, {Text(u"Title", u"x")}));
  EXPECT_TRUE(ReadFileBytes(path_) == broken);

  // Starts from the intact file again, so that the first damage does not hide the second.
  broken = *original_;
  // The Header Object's own fields take 30 bytes and the child's GUID another 16, so byte 46 is
  // the lowest of the child's 64-bit little-endian size.
  broken[30 + 16] = 0xFF; // the first child's size runs past the header
  WriteFileBytes(path_, broken);
  EXPECT_FALSE(AsfHeaderRewriter::ReplaceDescriptions(path_, {Text(u"Title", u"x")}));
  EXPECT_TRUE(ReadFileBytes(path_) == broken);

  // Twenty bytes end inside the Header Object's 30 bytes of fields, so its size cannot be trusted
  // to be there in full.
  WriteFileBytes(path_, Slice(*original_, 0, 20));
  EXPECT_FALSE(AsfHeaderRewriter::ReplaceDescriptions(path_, {}));
  EXPECT_FALSE(AsfHeaderRewriter::ReplaceDescriptions(dir_->File("missing.wma"), {}));
}

} // namespace
} // namespace trackfuse::wm::test
