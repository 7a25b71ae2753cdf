// A join must never write over one of its own sources, whatever name the
// destination is given; files that only look alike are still joined.

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/component/JoinHarness.h"
#include "tests/support/Shell.h"
#include "tests/support/TestFiles.h"
#include "tests/support/WavFiles.h"

namespace trackfuse::test {
namespace {

namespace fs = std::filesystem;

class DestinationGuard : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(HaveTool("sox"));
    Join().JoinTo(JOIN_TO_WAV);
    Join().SetWAVVals(8000, 1, 16);
    a = h.Tone("a.wav", 8000, 1, 16, 0.5);
    b = h.Tone("b.wav", 8000, 1, 16, 0.4);
    c = h.Tone("c.wav", 8000, 1, 16, 0.3);
  }
  IAudioJoin& Join() { return h.Join(); }
  JoinHarness h;
  std::string a, b, c;
};

TEST_F(DestinationGuard, ADestinationThatIsASourceEndsTheJoinAndChangesNothing) {
  fs::create_symlink(a, h.File("link-to-a.wav"));
  fs::create_hard_link(a, h.File("hard-a.wav"));
  fs::create_directory(h.File("sub"));
  const std::string fresh = h.File("fresh.wav");
  struct Case {
    const char* what;
    std::string destination;
    std::vector<std::string> entries;
  };
  const Case cases[] = {
      {"same path", a, {a, b}},
      {"another spelling", h.File("sub/.././a.wav"), {a, b}},
      {"symlink to a source", h.File("link-to-a.wav"), {a, b}},
      {"source through a symlink", a, {h.File("link-to-a.wav"), b}},
      {"hard link", h.File("hard-a.wav"), {a, b}},
      {"second entry", b, {a, b}},
      {"third entry", c, {a, b, c}},
      // Not there yet: the join would read its own output as it writes it.
      {"a source still to be made", fresh, {a, b, h.File("sub/../fresh.wav")}},
  };
  const Bytes before[] = {ReadFileBytes(a), ReadFileBytes(b), ReadFileBytes(c)};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    h.JoinInto(k.destination, k.entries);
    EXPECT_EQ(h.recorder.Outcomes(),
              std::vector<std::string>{"Error 6: Destination is one of the source files"});
    EXPECT_EQ(ReadFileBytes(a), before[0]);
    EXPECT_EQ(ReadFileBytes(b), before[1]);
    EXPECT_EQ(ReadFileBytes(c), before[2]);
    EXPECT_FALSE(PathExists(fresh));
  }
}

TEST_F(DestinationGuard, FilesThatOnlyLookAlikeAreJoined) {
  // A copy of a source (other inode) and a namesake in another folder.
  fs::copy_file(a, h.File("copy-of-a.wav"));
  fs::create_directory(h.File("sub"));
  fs::copy_file(b, h.File("sub/a.wav"));
  for (const std::string& destination : {h.File("copy-of-a.wav"), h.File("sub/a.wav")}) {
    SCOPED_TRACE(destination);
    h.JoinInto(destination, {a, b});
    EXPECT_EQ(h.recorder.Outcomes(), std::vector<std::string>{"Done"});
    EXPECT_EQ(WavDataChunk(destination), Concat({WavDataChunk(a), WavDataChunk(b)}));
  }
}

} // namespace
} // namespace trackfuse::test
