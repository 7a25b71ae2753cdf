// `trackfuse formats`: one table behind the text and the JSON, and the same
// limits and extensions as the README says.

#include <gtest/gtest.h>

#include <string>

#include "tests/cli/CliRun.h"
#include "tests/support/Shell.h"
#include "tests/support/TestFiles.h"

namespace trackfuse::test {
namespace {

// argv[1] the JSON, argv[2] the README, argv[3] the text. Prints what
// disagrees, one line each; nothing when all agree.
constexpr const char* kCompare = R"PY(
import json, re, sys
doc = json.load(open(sys.argv[1]))
readme = open(sys.argv[2], encoding='utf-8').read()
text = open(sys.argv[3], encoding='utf-8').read()
def table(after):
    block = readme.split(after, 1)[1].split('\n\n')[1]
    return [[c.strip() for c in l.strip().strip('|').split('|')] for l in block.splitlines()[2:]]
limits = [[c.replace('`', '') for c in row] for row in table("Each target's limits, checked")]
listed = [[t['name'], t['samplerate'], t['channels'], '—' if t['length'] is None else t['length']]
          for t in doc['targets']]
if limits != listed:
    print('limits differ:', limits, listed)
extensions = {e for s in doc['sources'] for e in s['extensions']}
for row in table('Formats today:'):
    for ext in re.findall(r'\.[a-z0-9]+', ' '.join(re.findall(r'`([^`]*)`', row[1]))):
        if ext not in extensions:
            print('README input extension not listed:', ext)
lines = text.splitlines()
for name in [s['name'] for s in doc['sources']] + [t['name'] for t in doc['targets']]:
    if not any(l.startswith('  ' + name + ' ') for l in lines):
        print('not in the text:', name)
)PY";

// Runs the formats command once as JSON and once as text, and lets a Python script hold both
// against the README's tables. The limits must match row for row, order included. Extensions are
// checked one way only: each one in the README's input column must be in the JSON, while the JSON
// may list more.
TEST(FormatsCommand, TextAndJsonListTheREADMEsFormatsAndLimits) {
  ASSERT_TRUE(HaveTool("python3"));
  TempDir dir;
  CliResult json = RunCli("formats --json"), text = RunCli("formats");
  ASSERT_EQ(json.exitCode, 0) << json.stderrText;
  ASSERT_EQ(text.exitCode, 0) << text.stderrText;
  const std::string sJson = dir.File("formats.json"), sText = dir.File("formats.txt");
  // The script takes file paths as its arguments, so both outputs are saved first.
  WriteFileBytes(sJson, Bytes(json.stdoutText.begin(), json.stdoutText.end()));
  WriteFileBytes(sText, Bytes(text.stdoutText.begin(), text.stdoutText.end()));
  // The script prints one line for each disagreement, so empty output means agreement. It finds
  // the tables by the sentences before them; if one is reworded in the README, the split fails and
  // Python exits with an error.
  EXPECT_EQ(RunOrFail("python3 -c " + Quote(kCompare) + " " +
                      QuoteAll({sJson, TRACKFUSE_SOURCE_DIR "/README.md", sText})),
            "");
}

// The command takes options only, so a format name is refused with status 2, nothing on stdout and
// a pointer to its own help.
TEST(FormatsCommand, AnOperandIsAUsageError) {
  CliResult r = RunCli("formats wav");
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.stdoutText, "");
  EXPECT_NE(r.stderrText.find("Try 'trackfuse formats --help'"), std::string::npos) << r.stderrText;
}

} // namespace
} // namespace trackfuse::test
