#pragma once
// Suites that join two sox tones from the command line: a, b and the output
// in a folder of their own.

#include <gtest/gtest.h>

#include <string>

#include "tests/cli/CliRun.h"
#include "tests/support/Shell.h"
#include "tests/support/TestFiles.h"

namespace trackfuse::test {

class TwoTones : public ::testing::Test {
protected:
  explicit TwoTones(const std::string& sOutName = "out.wav") : out(dir.File(sOutName)) {}
  // a at 440 Hz and b at 660 Hz, with ffprobe at hand to read the output.
  void MakeTones(uint32_t nRate, uint16_t nChannels, double secondsA, double secondsB) {
    ASSERT_TRUE(HaveTool("sox"));
    ASSERT_TRUE(HaveTool("ffprobe"));
    MakeTone(a, nRate, nChannels, 16, secondsA, 440);
    MakeTone(b, nRate, nChannels, 16, secondsB, 660);
  }

  TempDir dir;
  std::string a = dir.File("a.wav"), b = dir.File("b.wav");
  std::string out;
};

} // namespace trackfuse::test
