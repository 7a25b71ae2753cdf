#pragma once

#include <vector>

#include "OptionParser.h"

namespace trackfuse::cli {

inline constexpr const char* kFormatsSynopsis = "[--json]";

// The option table --help and the manual page are written from.
std::vector<OptionSpec> FormatsOptionSpecs();

// `trackfuse formats`; argv[0] is "formats".
int RunFormatsCommand(int argc, char** argv);

} // namespace trackfuse::cli
