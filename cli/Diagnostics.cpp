/*
 * Builds the messages for stderr and prints them. The report functions shape the text and hand it
 * to PrintLine, which runs it through Shown so that registered paths appear under their display
 * names. The path table is shared by the whole process and has no lock, so a path must be
 * registered before the first message that may name it.
 */
#include "Diagnostics.h"

#include <cctype>
#include <cstdio>
#include <utility>
#include <vector>

namespace trackfuse::cli {

namespace {

std::vector<std::pair<std::string, std::string>> g_shownPaths;

// sText with the paths given to ShowPathAs replaced, where a whole path
// stands ("/proc/self/fd/3" is not in "/proc/self/fd/31").
std::string Shown(std::string sText) {
  for (const auto& [sPath, sShown] : g_shownPaths) {
    for (size_t i = sText.find(sPath); i != std::string::npos; i = sText.find(sPath, i)) {
      const size_t iEnd = i + sPath.size();
      // A letter or digit here means a longer name, so the search goes on behind it; a '/' or ':'
      // ends the match.
      if (iEnd < sText.size() && std::isalnum(static_cast<unsigned char>(sText[iEnd]))) {
        i = iEnd;
        continue;
      }
      sText.replace(i, sPath.size(), sShown);
      // Going on behind the replacement keeps the loop finite when sShown itself contains sPath.
      i += sShown.size();
    }
  }
  return sText;
}

void PrintLine(const std::string& sLine) { std::fprintf(stderr, "%s\n", Shown(sLine).c_str()); }

} // namespace

void ShowPathAs(const std::string& sPath, const std::string& sShown) {
  g_shownPaths.emplace_back(sPath, sShown);
}

void ReportComponentError(int32_t lNumber, const std::string& sText, const ErrorDetail& detail) {
  std::string sLine = sText;
  if (!detail.sSource.empty()) sLine += ": " + detail.sSource;
  if (!detail.sReason.empty()) sLine += " (" + detail.sReason + ")";
  PrintLine("trackfuse: error " + std::to_string(lNumber) + ": " + sLine);
}

void ReportWarning(const std::string& sText) { PrintLine("trackfuse: warning: " + sText); }

void ReportFailure(const std::string& sText) { PrintLine("trackfuse: " + sText); }

void ReportNote(const std::string& sText) { ReportFailure(sText); }

void ReportUsageError(const std::string& sCommand, const std::string& sText) {
  std::string sProgram = sCommand.empty() ? "trackfuse" : "trackfuse " + sCommand;
  PrintLine(sProgram + ": " + sText);
  std::fprintf(stderr, "Try '%s --help' for more information.\n", sProgram.c_str());
}

} // namespace trackfuse::cli
