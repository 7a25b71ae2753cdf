#pragma once

namespace trackfuse::cli {

// `trackfuse join`; argv[0] is "join".
int RunJoinCommand(int argc, char** argv);

} // namespace trackfuse::cli
