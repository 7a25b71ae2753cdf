// trackfuse: a command-line host of the Trackfuse component. The core only
// finds the subcommand; each subcommand is its own unit.

#include <array>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "CdCommand.h"
#include "CodecsCommand.h"
#include "Diagnostics.h"
#include "ExitStatus.h"
#include "FormatsCommand.h"
#include "InfoCommand.h"
#include "JoinCommand.h"
#include "JoinOptions.h"
#include "ManualPage.h"
#include "Subcommand.h"
#include "Version.h"

namespace trackfuse::cli {

namespace {

// Help, dispatch and the manual page all read this table, so a new row is enough for a command to
// be found and listed, in this order. join and convert share RunJoinCommand, which receives the
// name typed as its argv[0].
constexpr std::array<Subcommand, 6> kSubcommands{{
    {"join", "join audio files into one", RunJoinCommand, JoinOptions::kSynopsis,
     JoinOptions::Specs},
    {"convert", "convert or cut one file; the options are join's", RunJoinCommand,
     JoinOptions::kConvertSynopsis, nullptr},
    {"info", "show the format, duration and tags of files", RunInfoCommand, kInfoSynopsis,
     InfoOptionSpecs},
    {"codecs", "list the ACM formats and WMA codec formats a join can write", RunCodecsCommand,
     kCodecsSynopsis, CodecsOptionSpecs},
    {"formats", "list the formats a join reads and the targets it writes, with their limits",
     RunFormatsCommand, kFormatsSynopsis, FormatsOptionSpecs},
    {"cd", "list CD drives and write the track files of a disc", RunCdCommand, kCdSynopsis,
     CdOptionSpecs},
}};

void PrintHelp() {
  std::printf("Usage: trackfuse COMMAND [options] ...\n"
              "       trackfuse --help | --version\n\nCommands:\n");
  // Names are padded to 8 columns, so the summaries line up as long as no name is longer;
  // "convert" and "formats" have 7 letters.
  for (const Subcommand& command : kSubcommands)
    std::printf("  %-8s %s\n", command.szName, command.szSummary);
  std::printf("\nRun 'trackfuse COMMAND --help' for a command's options.\n");
}

// Only argv[1] is examined here; what follows it belongs to the subcommand. For "trackfuse info
// a.wav" argc is 3, and RunInfoCommand gets 2 with "info" and "a.wav".
int Dispatch(int argc, char** argv) {
  if (argc < 2) {
    ReportUsageError("", "missing command");
    return kExitUsage;
  }
  const char* szCommand = argv[1];
  if (!std::strcmp(szCommand, "--help") || !std::strcmp(szCommand, "-h")) {
    PrintHelp();
    return kExitOk;
  }
  if (!std::strcmp(szCommand, "--version")) {
    std::printf("trackfuse %s\n", kVersion);
    return kExitOk;
  }
  // Not in --help: the build writes trackfuse.1 with it.
  if (!std::strcmp(szCommand, "--man-page")) {
    // Written with fputs, so a % in the page is printed as it stands and not taken for a format.
    std::fputs(ManualPage::Render(kSubcommands).c_str(), stdout);
    return kExitOk;
  }
  for (const Subcommand& command : kSubcommands)
    if (!std::strcmp(szCommand, command.szName)) return command.pfnMain(argc - 1, argv + 1);
  ReportUsageError("", "unknown command '" + std::string(szCommand) + "'");
  return kExitUsage;
}

} // namespace

} // namespace trackfuse::cli

// The last stop for what a subcommand throws: a std::exception becomes a reported message and
// kExitFailed, where leaving main would terminate the process.
int main(int argc, char** argv) {
  try {
    return trackfuse::cli::Dispatch(argc, argv);
  } catch (const std::exception& e) {
    trackfuse::cli::ReportFailure(e.what());
    return trackfuse::cli::kExitFailed;
  }
}
