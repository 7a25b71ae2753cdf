#pragma once

namespace trackfuse::cli {

// `trackfuse info`; argv[0] is "info".
int RunInfoCommand(int argc, char** argv);

} // namespace trackfuse::cli
