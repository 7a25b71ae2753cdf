/*
 * Carries one join from argv to an exit status. The request is parsed first, then completed and
 * tested in steps: the no-clobber test, the copy of standard input, the disc images; only then
 * does the session run on it. A step that fails reports its reason and returns kExitUsage or
 * kExitFailed, so later steps can rely on the earlier ones.
 */
#include "JoinCommand.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>

#include "CdImages.h"
#include "Diagnostics.h"
#include "ExitStatus.h"
#include "InterruptFlag.h"
#include "JoinOptions.h"
#include "JoinSession.h"
#include "StdinSpool.h"
#include "UsageError.h"
#include "trackfuse/Types.h"

namespace trackfuse::cli {

namespace {

bool Exists(const std::string& sPath) {
  struct stat st {};
  // lstat looks at the name itself, so a symbolic link whose target is gone still counts as
  // existing.
  return lstat(sPath.c_str(), &st) == 0;
}

constexpr const char* kStdinName = "-";

bool ReadsStdin(const JoinRequest& request) {
  return std::any_of(request.entries.begin(), request.entries.end(),
                     [](const JoinEntry& entry) { return entry.sPath == kStdinName; });
}

// Every `-` entry reads the one copy of standard input, and messages name
// that copy `-`.
void ReadStdinFrom(const StdinSpool& spool, JoinRequest& request) {
  ShowPathAs(spool.Path(), kStdinName);
  for (JoinEntry& entry : request.entries)
    if (entry.sPath == kStdinName) entry.sPath = spool.Path();
}

} // namespace

int RunJoinCommand(int argc, char** argv) {
  const std::string sCommand = argv[0]; // join, or convert
  // Built before parsing, so a stop signal that arrives during the steps before the session is
  // remembered for it.
  InterruptFlag interrupt;
  std::optional<JoinRequest> request;
  try {
    request = JoinOptions::Parse(argc, argv);
  } catch (const UsageError& e) {
    ReportUsageError(sCommand, e.what());
    return kExitUsage;
  }
  if (!request) return kExitOk; // --help
  if (request->bNoClobber && !request->bToStdout && Exists(request->sDestination)) {
    ReportFailure(request->sDestination + " exists; --no-clobber keeps it, nothing was written");
    return kExitFailed;
  }
  if ((request->eTarget == JOIN_TO_WAV || request->eTarget == JOIN_TO_ACM) && request->tags.Any())
    ReportWarning("a WAV file carries no tags; the tag options are ignored");
  bool bShowProgress = !request->bQuiet && isatty(STDERR_FILENO);
  // Declared outside the if so that the copy of standard input outlives the session, whose entries
  // name it by path.
  std::optional<StdinSpool> spool;
  if (ReadsStdin(*request)) {
    try {
      spool.emplace();
    } catch (const std::runtime_error& e) {
      ReportFailure(e.what());
      return kExitFailed;
    }
    // The entries must be rewritten before the session is built, since it is given this request.
    ReadStdinFrom(*spool, *request);
  }
  // Attached before the inputs are looked at: their track files name them.
  CdImages images;
  for (const std::string& sImage : request->cdImages)
    if (!images.Attach(sImage)) return kExitFailed;
  try {
    JoinSession session(*request, interrupt, bShowProgress);
    return session.Run();
  } catch (const UsageError& e) {
    ReportUsageError(sCommand, e.what());
    return kExitUsage;
  } catch (const ComponentError& e) {
    ReportComponentError(e.Number(), e.what());
    return kExitFailed;
  }
}

} // namespace trackfuse::cli
