#include "Diagnostics.h"

#include <cstdio>

namespace trackfuse::cli {

void ReportComponentError(int32_t lNumber, const std::string& sText, const ErrorDetail& detail) {
  std::string sLine = sText;
  if (!detail.sSource.empty()) sLine += ": " + detail.sSource;
  if (!detail.sReason.empty()) sLine += " (" + detail.sReason + ")";
  std::fprintf(stderr, "trackfuse: error %d: %s\n", static_cast<int>(lNumber), sLine.c_str());
}

void ReportWarning(const std::string& sText) {
  std::fprintf(stderr, "trackfuse: warning: %s\n", sText.c_str());
}

void ReportFailure(const std::string& sText) {
  std::fprintf(stderr, "trackfuse: %s\n", sText.c_str());
}

void ReportNote(const std::string& sText) { ReportFailure(sText); }

void ReportUsageError(const std::string& sCommand, const std::string& sText) {
  std::string sProgram = sCommand.empty() ? "trackfuse" : "trackfuse " + sCommand;
  std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", sProgram.c_str(),
               sText.c_str(), sProgram.c_str());
}

} // namespace trackfuse::cli
