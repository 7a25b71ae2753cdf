// Between JoinAudioFiles and the timer that starts the join.

#include <gtest/gtest.h>

#include "tests/component/JoinHarness.h"
#include "tests/support/Shell.h"
#include "tests/support/TestFiles.h"
#include "tests/support/WavFiles.h"

namespace trackfuse::test {
namespace {

TEST(ArmedTimer, KeepsItsSiteAndStartsOneJoin) {
  ASSERT_TRUE(HaveTool("sox"));
  JoinHarness h;
  const std::string a = h.Tone("a.wav", 8000, 1, 16, 0.5), b = h.Tone("b.wav", 8000, 1, 16, 0.5);
  const std::string out = h.File("out.wav");
  h.Join().JoinTo(JOIN_TO_WAV);
  h.Join().SetWAVVals(8000, 1, 16);
  h.Join().Destination(out);
  h.Join().AudioFilesAdd(a, -1, -1);
  h.Join().AudioFilesAdd(b, -1, -1);

  h.Join().JoinAudioFiles();
  try {
    h.Join().SetHost(nullptr, nullptr);
    ADD_FAILURE() << "clearing the site of an armed timer was allowed";
  } catch (const ComponentError& e) {
    EXPECT_EQ(e.Number(), 5);
    EXPECT_STREQ(e.what(), "Not allowed while a join is running");
  }
  EXPECT_NO_THROW(h.Join().JoinAudioFiles()); // already asked for: nothing more happens
  h.loop.Run();
  EXPECT_EQ(h.recorder.Outcomes(), std::vector<std::string>{"Done"});
  EXPECT_EQ(WavDataChunk(out), Concat({WavDataChunk(a), WavDataChunk(b)}));

  // Once the join has run, both are open again.
  EXPECT_NO_THROW(h.Join().SetHost(&h.loop, &h.recorder));
  h.RunJoin();
  EXPECT_EQ(h.recorder.Outcomes(), (std::vector<std::string>{"Done", "Done"}));
}

} // namespace
} // namespace trackfuse::test
