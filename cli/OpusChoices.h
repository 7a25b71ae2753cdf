#pragma once
// The Opus target's settings by name, as the component numbers them
// (SetOpus): the options read them and the -v report names them.

#include <array>
#include <cstdint>
#include <utility>

namespace trackfuse::cli {

constexpr std::array<std::pair<const char*, int32_t>, 3> kOpusModes{{
    {"vbr", 0},
    {"cvbr", 1},
    {"cbr", 2},
}};

constexpr std::array<std::pair<const char*, int32_t>, 3> kOpusApplications{{
    {"audio", 0},
    {"voice", 1},
    {"lowdelay", 2},
}};

} // namespace trackfuse::cli
