#pragma once
// A command line that cannot be run as given; reported with a pointer to --help.

#include <stdexcept>
#include <string>

namespace trackfuse::cli {

class UsageError : public std::runtime_error {
public:
  explicit UsageError(const std::string& sMessage) : std::runtime_error(sMessage) {}
};

} // namespace trackfuse::cli
