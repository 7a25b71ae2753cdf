/*
 * Prints the tables of FormatTable as aligned text or as one JSON document. The arguments are read
 * first, and any usage error ends the run before anything goes to stdout. Text and Json each build
 * their whole output as a string, which is then written in one call.
 */
#include "FormatsCommand.h"

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "Diagnostics.h"
#include "ExitStatus.h"
#include "FormatTable.h"
#include "JsonText.h"
#include "OptionParser.h"
#include "TargetTable.h"
#include "UsageError.h"

namespace trackfuse::cli {

namespace {

// Parsed options are compared with these values, so a new option needs its enumerator at the same
// position as its row in FormatsOptionSpecs.
enum FormatsOption { kJson, kHelp };

OptionParser MakeParser() { return OptionParser(FormatsOptionSpecs()); }

std::string Help() {
  return std::string("Usage: trackfuse formats ") + kFormatsSynopsis +
         "\nList the formats a join reads, with their extensions, and the targets it\n"
         "writes, with their limits.\n\n"
         "Options:\n" +
         MakeParser().Help() + "\nExit status: 0 listed, 2 bad command line.\n";
}

using Row = std::vector<std::string>;

// Rows as columns two spaces apart, each as wide as its widest cell.
std::string Columns(const std::vector<Row>& rows) {
  // The first pass finds the widths, since no line can be padded before every row has been
  // measured; rows may differ in length.
  std::vector<size_t> widths;
  for (const Row& row : rows)
    for (size_t i = 0; i < row.size(); ++i) {
      if (widths.size() <= i) widths.push_back(0);
      widths[i] = std::max(widths[i], row[i].size());
    }
  std::string sOut;
  for (const Row& row : rows) {
    // This blank and the one put before each cell make the indent of two.
    std::string sLine = " ";
    for (size_t i = 0; i < row.size(); ++i) {
      sLine += ' ' + row[i];
      // Pads to the column's width plus one; the next cell's own blank makes the gap two. In a
      // column 10 wide, "WAV" gets 8 blanks here and 1 there. The last cell gets none, so lines
      // have no trailing blanks.
      if (i + 1 < row.size()) sLine += std::string(widths[i] - row[i].size() + 1, ' ');
    }
    sOut += sLine + '\n';
  }
  return sOut;
}

std::string Text() {
  // The heading is an ordinary row, so it counts towards the column widths.
  std::vector<Row> sources{{"FORMAT", "EXTENSIONS", "READS"}};
  for (const SourceFormat& source : FormatTable::Sources())
    sources.push_back({source.szName, source.szExtensions, source.szWhat});
  std::vector<Row> targets{{"TARGET", "SAMPLE RATE", "CHANNELS", "LENGTH"}};
  for (const TargetDescription& target : FormatTable::Targets())
    targets.push_back({TargetTable::NameOf(target.eTarget), target.szRate, target.szChannels,
                       target.szLength ? target.szLength : "-"});
  return std::string("Sources:\n") + Columns(sources) + FormatTable::SourceNote() +
         "\n\nTargets (--to):\n" + Columns(targets);
}

// A missing limit becomes the bare JSON null, not a quoted string, so scripts can tell it from
// text.
std::string JsonOrNull(const char* sz) { return sz ? JsonText::Quoted(sz) : "null"; }

std::string Json() {
  std::string s = "{\"sources\":[";
  const char* szComma = "";
  for (const SourceFormat& source : FormatTable::Sources()) {
    s +=
        std::string(szComma) + "{\"name\":" + JsonText::Quoted(source.szName) + ",\"extensions\":[";
    // Splits at blanks, so ".wma .wmv" becomes [".wma",".wmv"].
    std::istringstream extensions(source.szExtensions);
    const char* szExtComma = "";
    for (std::string sExt; extensions >> sExt; szExtComma = ",")
      s += szExtComma + JsonText::Quoted(sExt);
    s += "],\"reads\":" + JsonText::Quoted(source.szWhat) + "}";
    szComma = ",";
  }
  s += "],\"source_note\":" + JsonText::Quoted(FormatTable::SourceNote()) + ",\"targets\":[";
  // Reset, or the targets array would start with a comma left over from the sources.
  szComma = "";
  for (const TargetDescription& target : FormatTable::Targets()) {
    s += std::string(szComma) +
         "{\"name\":" + JsonText::Quoted(TargetTable::NameOf(target.eTarget)) +
         ",\"samplerate\":" + JsonText::Quoted(target.szRate) +
         ",\"channels\":" + JsonText::Quoted(target.szChannels) +
         ",\"length\":" + JsonOrNull(target.szLength) + "}";
    szComma = ",";
  }
  return s + "]}\n";
}

} // namespace

std::vector<OptionSpec> FormatsOptionSpecs() {
  // In the order of FormatsOption.
  return {
      {"json", 0, nullptr, "one JSON document, for scripts"},
      {"help", 'h', nullptr, "show this help and exit"},
  };
}

int RunFormatsCommand(int argc, char** argv) {
  bool bJson = false;
  try {
    // Arguments are handled in the order the parser returns them: help ends the loop at once, and
    // an operand returned before it is still an error.
    for (const ParsedArg& arg : MakeParser().Parse(argc, argv)) {
      if (arg.option == ParsedArg::kOperand)
        throw UsageError("unexpected argument '" + arg.value + "'");
      if (arg.option == kHelp) {
        std::fputs(Help().c_str(), stdout);
        return kExitOk;
      }
      if (arg.option == kJson) bJson = true;
    }
  } catch (const UsageError& e) {
    ReportUsageError("formats", e.what());
    return kExitUsage;
  }
  std::fputs((bJson ? Json() : Text()).c_str(), stdout);
  return kExitOk;
}

} // namespace trackfuse::cli
