#pragma once
// One entry of the command table: a subcommand is a name, a line for the
// overview and its own main, called with argv[0] set to the subcommand's name.

namespace trackfuse::cli {

struct Subcommand {
  const char* szName;
  const char* szSummary;
  int (*pfnMain)(int argc, char** argv);
};

} // namespace trackfuse::cli
