#pragma once
// Exit statuses shared by every subcommand.

namespace trackfuse::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;        // an error was reported
inline constexpr int kExitUsage = 2;         // bad command line
inline constexpr int kExitInterrupted = 130; // 128 + SIGINT, as shells report it

// A join stopped by a signal ends as shells report that signal: 130 for
// SIGINT, 143 for SIGTERM, 129 for SIGHUP.
inline constexpr int ExitStatusForSignal(int iSignal) {
  return iSignal > 0 ? 128 + iSignal : kExitInterrupted;
}

} // namespace trackfuse::cli
