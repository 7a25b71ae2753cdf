// The README's table of a join's errors is the public header's table.

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "tests/component/JoinHarness.h"
#include "trackfuse/JoinErrors.h"

namespace trackfuse::test {
namespace {

struct Row {
  std::string sNumber, sText;
};

// The rows under the README's "| Number | Text |" header.
std::vector<Row> ReadmeErrorRows() {
  const Bytes readme = ReadFileBytes(std::string(TRACKFUSE_SOURCE_DIR) + "/README.md");
  std::istringstream lines(std::string(readme.begin(), readme.end()));
  std::vector<Row> rows;
  bool bInTable = false;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("| Number | Text |", 0) == 0) {
      bInTable = true;
      std::getline(lines, line); // the |---| line
      continue;
    }
    if (!bInTable) continue;
    if (line.rfind("| ", 0) != 0) break;
    std::vector<std::string> cells;
    std::istringstream cellsIn(line.substr(1));
    for (std::string cell; std::getline(cellsIn, cell, '|');)
      cells.push_back(cell.substr(1, cell.size() - 2));
    if (cells.size() >= 2) rows.push_back({cells[0], cells[1]});
  }
  return rows;
}

TEST(JoinErrorTable, TheReadmeListsTheHeadersErrorsInOrder) {
  const std::vector<Row> rows = ReadmeErrorRows();
  ASSERT_EQ(rows.size(), std::size(kJoinErrors));
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].sNumber, std::to_string(kJoinErrors[i].lNumber)) << rows[i].sText;
    EXPECT_EQ(rows[i].sText, kJoinErrors[i].sText);
  }
}

// A read failure goes on with the join, so no error that ends one may share
// its number.
TEST(JoinErrorTable, AReadFailureHasANumberOfItsOwn) {
  const auto nSharing =
      std::count_if(std::begin(kJoinErrors), std::end(kJoinErrors), [](const JoinError& error) {
        return error.lNumber == kErrCantReadSource.lNumber;
      });
  EXPECT_EQ(nSharing, 1);
}

} // namespace
} // namespace trackfuse::test
