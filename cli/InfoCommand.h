#pragma once

#include <vector>

#include "OptionParser.h"

namespace trackfuse::cli {

inline constexpr const char* kInfoSynopsis = "[--json] FILE ...";

// The option table --help and the manual page are written from.
std::vector<OptionSpec> InfoOptionSpecs();

// `trackfuse info`; argv[0] is "info".
int RunInfoCommand(int argc, char** argv);

} // namespace trackfuse::cli
