#pragma once
// The messages every subcommand prints on stderr, in one shape.

#include <cstdint>
#include <string>

namespace trackfuse::cli {

// "trackfuse: error N: TEXT": an Error event or a ComponentError.
void ReportComponentError(int32_t lNumber, const std::string& sText);

// "trackfuse: TEXT": a failure of the command itself.
void ReportFailure(const std::string& sText);

// "trackfuse CMD: TEXT" and where to find help.
void ReportUsageError(const std::string& sCommand, const std::string& sText);

} // namespace trackfuse::cli
