#pragma once

#include <vector>

#include "OptionParser.h"

namespace trackfuse::cli {

inline constexpr const char* kCdSynopsis =
    "drives [--image CUE]... | tracks [--image CUE | --drive LETTER] DIR";

// The option table --help and the manual page are written from.
std::vector<OptionSpec> CdOptionSpecs();

// `trackfuse cd`; argv[0] is "cd".
int RunCdCommand(int argc, char** argv);

} // namespace trackfuse::cli
