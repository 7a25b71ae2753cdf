#pragma once

#include <vector>

#include "OptionParser.h"

namespace trackfuse::cli {

inline constexpr const char* kCodecsSynopsis =
    "acm [--rate HZ] [--channels N] [--bits B] [--filter convert|all] [--info TAG] | wma";

// The option table --help and the manual page are written from.
std::vector<OptionSpec> CodecsOptionSpecs();

// `trackfuse codecs`; argv[0] is "codecs".
int RunCodecsCommand(int argc, char** argv);

} // namespace trackfuse::cli
