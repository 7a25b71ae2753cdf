#pragma once

namespace trackfuse::cli {

// `trackfuse join`, and `trackfuse convert`, its other name; argv[0] is the
// name it was called by.
int RunJoinCommand(int argc, char** argv);

} // namespace trackfuse::cli
