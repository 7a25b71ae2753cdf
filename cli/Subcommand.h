#pragma once
// One entry of the command table: a subcommand is a name, a line for the
// overview and its own main, called with argv[0] set to the subcommand's name.
// Its usage line and option table also make up its part of the manual page.

#include <vector>

#include "OptionParser.h"

namespace trackfuse::cli {

struct Subcommand {
  const char* szName;
  const char* szSummary;
  int (*pfnMain)(int argc, char** argv);
  const char* szSynopsis;                  // what follows "trackfuse NAME" in its usage line
  std::vector<OptionSpec> (*pfnOptions)(); // nullptr: another command's, as the summary says
};

} // namespace trackfuse::cli
