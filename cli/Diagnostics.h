#pragma once
// The messages every subcommand prints on stderr, in one shape.

#include <cstdint>
#include <string>

#include "trackfuse/Records.h"

namespace trackfuse::cli {

// From here on every message names sPath as sShown: a spool file as "-".
void ShowPathAs(const std::string& sPath, const std::string& sShown);

// "trackfuse: error N: TEXT": an Error event or a ComponentError; what the
// component knows behind it follows on the same line as ": SOURCE (REASON)".
void ReportComponentError(int32_t lNumber, const std::string& sText,
                          const ErrorDetail& detail = {});

// "trackfuse: warning: TEXT": something the user asked for will not happen.
void ReportWarning(const std::string& sText);

// "trackfuse: TEXT": a failure of the command itself.
void ReportFailure(const std::string& sText);

// "trackfuse: TEXT" too: what -v tells.
void ReportNote(const std::string& sText);

// "trackfuse CMD: TEXT" and where to find help.
void ReportUsageError(const std::string& sCommand, const std::string& sText);

} // namespace trackfuse::cli
