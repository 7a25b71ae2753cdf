// The progress line of `trackfuse join` on a terminal (a pty from script(1)):
// the whole join's percent rises to 100 across the tracks, with the time left
// and the speed, redrawn no more than about ten times a second.

#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <string>
#include <vector>

#include "tests/cli/TwoTones.h"
#include "tests/support/Shell.h"

namespace trackfuse::test {
namespace {

struct Redraw {
  int track = 0;
  int percent = 0;
};

class ProgressOnATerminal : public TwoTones {
protected:
  ProgressOnATerminal() : TwoTones("out.mp3") {}

  // Runs `trackfuse join ARGS` with stderr on a terminal; its output there.
  std::string JoinOnATerminal(const std::string& sArgs) {
    const std::string sCommand = Quote(TRACKFUSE_CLI) + " join " + sArgs;
    return RunOrFail("script -qfec " + Quote(sCommand) + " /dev/null");
  }
};

// The progress lines drawn, in order; fails on one that is not in shape.
std::vector<Redraw> Redraws(const std::string& sTerminal, int nTracks) {
  const std::regex line("track (\\d+)/" + std::to_string(nTracks) +
                        " +(\\d+)%  \\d+:\\d\\d:\\d\\d elapsed, "
                        "(\\d+:\\d\\d:\\d\\d|-:--:--) left, (\\d+\\.\\d|-\\.-)x *");
  std::vector<Redraw> redraws;
  size_t i = 0;
  while ((i = sTerminal.find("\rtrack ", i)) != std::string::npos) {
    const size_t iEnd = sTerminal.find_first_of("\r\n", i + 1);
    const std::string sLine = sTerminal.substr(i + 1, iEnd - i - 1);
    std::smatch m;
    if (!std::regex_match(sLine, m, line))
      ADD_FAILURE() << "not a progress line: '" << sLine << "'";
    else
      redraws.push_back({std::stoi(m[1]), std::stoi(m[2])});
    i = iEnd;
  }
  return redraws;
}

TEST_F(ProgressOnATerminal, TheWholeJoinsPercentRisesToOneHundredAtMostTenTimesASecond) {
  ASSERT_TRUE(HaveTool("script"));
  MakeTones(44100, 2, 30, 30);
  const auto tStart = std::chrono::steady_clock::now();
  const std::string sTerminal = JoinOnATerminal("-o " + QuoteAll({out, a, b, a}));
  const double secondsTaken =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - tStart).count();
  const std::vector<Redraw> redraws = Redraws(sTerminal, 3);
  ASSERT_FALSE(redraws.empty()) << sTerminal;
  for (size_t i = 1; i < redraws.size(); ++i) {
    EXPECT_GE(redraws[i].track, redraws[i - 1].track);
    EXPECT_GE(redraws[i].percent, redraws[i - 1].percent);
  }
  EXPECT_EQ(redraws.front().track, 1);
  EXPECT_LT(redraws.front().percent, 34) << "the first track is a third of the join";
  EXPECT_EQ(redraws.back().track, 3);
  EXPECT_EQ(redraws.back().percent, 100);
  // Ten a second, and one more for each track's start and for the end; a
  // line per percent would be some 300.
  EXPECT_LE(redraws.size(), 10 * secondsTaken + 3 + 5) << secondsTaken << " s";
}

TEST_F(ProgressOnATerminal, QuietShowsNoLine) {
  ASSERT_TRUE(HaveTool("script"));
  MakeTones(44100, 2, 1, 1);
  EXPECT_EQ(JoinOnATerminal("-q -o " + QuoteAll({out, a, b})), "");
}

} // namespace
} // namespace trackfuse::test
