#pragma once
// The command line of `trackfuse join`: its option table, its help and the
// checks that turn argv into a JoinRequest.

#include <optional>
#include <string>
#include <vector>

#include "JoinRequest.h"
#include "OptionParser.h"

namespace trackfuse::cli {

class JoinOptions {
public:
  // Nothing when --help was given (the help has then been printed).
  // Throws UsageError for a command line that cannot be run.
  static std::optional<JoinRequest> Parse(int argc, char** argv);
  // The help of `trackfuse join` or of `trackfuse convert`, by sCommand.
  static std::string Help(const std::string& sCommand);
  // The option table --help and the manual page are written from.
  static std::vector<OptionSpec> Specs();

  static constexpr const char* kSynopsis =
      "[options] -o OUT|- [--start TIME] [--length TIME] IN|-|@LIST ...";
  static constexpr const char* kConvertSynopsis =
      "[options] -o OUT|- [--start TIME] [--length TIME] IN|-";
};

} // namespace trackfuse::cli
