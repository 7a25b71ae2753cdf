// Every command of the README's example blocks, run as a user would type it
// in a folder that holds the inputs it names: made by sox, lame, oggenc, flac,
// ffmpeg, opusenc and jmac, or written by an earlier example.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/Shell.h"
#include "tests/support/TestFiles.h"

namespace trackfuse::test {
namespace {

// The lines of every fenced block that follows a line ending in "Examples:".
std::vector<std::string> ReadmeExampleLines() {
  std::ifstream readme(std::string(TRACKFUSE_SOURCE_DIR) + "/README.md");
  std::vector<std::string> commands;
  std::string sLine, sPrevious;
  bool bAfterExamples = false, bInBlock = false;
  while (std::getline(readme, sLine)) {
    if (sLine.rfind("```", 0) == 0) {
      bInBlock = !bInBlock && bAfterExamples;
      bAfterExamples = false;
      continue;
    }
    if (bInBlock) {
      if (!sLine.empty()) commands.push_back(sLine);
      continue;
    }
    if (!sLine.empty()) bAfterExamples = sLine.size() >= 9 && sLine.ends_with("Examples:");
  }
  return commands;
}

// The words of a command line as the shell splits them (quotes, no escapes).
std::vector<std::string> Words(const std::string& sCommand) {
  std::vector<std::string> words;
  std::string sWord;
  bool bWord = false;
  char quote = 0;
  for (char c : sCommand) {
    if (quote) {
      if (c == quote)
        quote = 0;
      else
        sWord += c;
    } else if (c == '"' || c == '\'') {
      quote = c;
      bWord = true;
    } else if (c == ' ' || c == '|' || c == '<' || c == '>') {
      if (bWord) words.push_back(sWord);
      sWord.clear();
      bWord = false;
    } else {
      sWord += c;
      bWord = true;
    }
  }
  if (bWord) words.push_back(sWord);
  return words;
}

std::string Extension(const std::string& sPath) {
  const size_t dot = sPath.rfind('.');
  return dot == std::string::npos || sPath.find('/', dot) != std::string::npos
             ? ""
             : sPath.substr(dot + 1);
}

class ReadmeExamples : public ::testing::Test {
protected:
  std::string In(const std::string& sName) const { return Quote(dir.File(sName)); }

  // A 70-second tone (long enough for every start and length the examples
  // use) in the format the name's extension says; false for names that are
  // not inputs made here.
  bool MakeInput(const std::string& sName) {
    const std::string sExt = Extension(sName);
    const std::string wav = In(".tone.wav");
    if (!PathExists(dir.File(".tone.wav")))
      RunOrFail("sox -R -q -n -r 22050 -c 2 -b 16 " + wav + " synth 70 sine 440 gain -6");
    const std::string out = In(sName);
    if (sExt == "wav")
      RunOrFail("cp " + wav + " " + out);
    else if (sExt == "flac")
      RunOrFail("flac -s -f -o " + out + " " + wav);
    else if (sExt == "mp3")
      RunOrFail("lame --quiet " + wav + " " + out);
    else if (sExt == "ogg")
      RunOrFail("oggenc -Q -o " + out + " " + wav);
    else if (sExt == "aiff" || sExt == "au")
      RunOrFail("sox -q " + wav + " " + out);
    else if (sExt == "wma" || sExt == "wmv")
      RunOrFail("ffmpeg -v error -y -i " + wav + " -c:a wmav2 " + (sExt == "wmv" ? "-f asf " : "") +
                out);
    else if (sExt == "ape")
      RunOrFail("jmac c2 " + wav + " " + out + " >/dev/null");
    else if (sExt == "m4a")
      RunOrFail("ffmpeg -v error -y -i " + wav + " -c:a aac " + out);
    else if (sExt == "opus")
      RunOrFail("opusenc --quiet " + wav + " " + out);
    else if (sExt == "cue")
      MakeDiscImage(sName);
    else if (sExt == "txt")
      std::ofstream(dir.File(sName)) << "# two inputs, the second cut\n01.wav\n02.wav 1.5 2\n";
    else
      return false;
    return true;
  }

  // Two tracks of sox-made audio in one BIN.
  void MakeDiscImage(const std::string& sCue) {
    const std::string sBin = sCue.substr(0, sCue.size() - 3) + "bin";
    RunOrFail("sox -R -q -n -r 44100 -c 2 -b 16 -e signed -L -t raw " + In(sBin) +
              " synth 8 sine 440 gain -6");
    std::ofstream(dir.File(sCue)) << "FILE \"" << sBin << "\" BINARY\n"
                                  << "  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                                  << "  TRACK 02 AUDIO\n    INDEX 01 00:04:00\n";
  }

  // Makes the inputs a command names that are not there yet; what follows
  // -o is its output.
  void MakeInputsOf(const std::string& sCommand) {
    const std::vector<std::string> words = Words(sCommand);
    for (size_t i = 1; i < words.size(); ++i) {
      std::string sName = words[i];
      if (sName.starts_with("@")) sName = sName.substr(1);
      if (words[i - 1] == "-o" || sName.starts_with("-") || PathExists(dir.File(sName))) continue;
      if (sName.find('/') == std::string::npos) MakeInput(sName);
    }
  }

  TempDir dir;
};

TEST_F(ReadmeExamples, EveryExampleRuns) {
  const std::vector<std::string> commands = ReadmeExampleLines();
  ASSERT_GE(commands.size(), 10u) << "the README's example blocks were not found";
  const std::string sCli = TRACKFUSE_CLI;
  const std::string sBinDir = sCli.substr(0, sCli.rfind('/'));
  for (const std::string& sCommand : commands) {
    SCOPED_TRACE(sCommand);
    MakeInputsOf(sCommand);
    const std::string sScript = "cd " + Quote(dir.Path()) + " && PATH=" + Quote(sBinDir) +
                                ":\"$PATH\" && " + sCommand + " 2>&1";
    const CommandResult r = test::Run("bash -o pipefail -c " + Quote(sScript) + " </dev/null");
    EXPECT_EQ(r.exitCode, 0) << r.stdoutText;
  }
}

} // namespace
} // namespace trackfuse::test
