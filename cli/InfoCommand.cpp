/*
 * Reads the named files one after another through a single FileInfoReader and prints each as text
 * or JSON. Arguments are parsed completely before the reader is built, so help and usage errors
 * need no component. A file that fails is reported and the loop goes on; the exit status remembers
 * the failure.
 */
#include "InfoCommand.h"

#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Diagnostics.h"
#include "ExitStatus.h"
#include "FileInfoReader.h"
#include "InfoFormatter.h"
#include "OptionParser.h"
#include "UsageError.h"
#include "trackfuse/Types.h"

namespace trackfuse::cli {

namespace {

// The values must match the positions of the rows in InfoOptionSpecs.
enum InfoOption { kJson, kHelp };

OptionParser MakeParser() { return OptionParser(InfoOptionSpecs()); }

std::string Help() {
  return std::string("Usage: trackfuse info ") + kInfoSynopsis +
         "\nShow each file's format, duration and tags.\n\n"
         "Options:\n" +
         MakeParser().Help() +
         "\nExit status: 0 all files read, 1 a file could not be read, 2 bad "
         "command line.\n";
}

struct InfoRequest {
  std::vector<std::string> files;
  bool bJson = false;
  bool bHelp = false;
};

InfoRequest ParseArguments(int argc, char** argv) {
  InfoRequest request;
  for (const ParsedArg& arg : MakeParser().Parse(argc, argv)) {
    if (arg.option == ParsedArg::kOperand) request.files.push_back(arg.value);
    if (arg.option == kJson) request.bJson = true;
    if (arg.option == kHelp) request.bHelp = true;
  }
  // Checked after the loop, so --help works without a file wherever it stands.
  if (!request.bHelp && request.files.empty()) throw UsageError("no files given");
  return request;
}

// Prints one file; false when it could not be read.
bool ShowFile(FileInfoReader& reader, const std::string& sPath, bool bJson, bool bFirst) {
  try {
    std::optional<FileInfo> info = reader.Read(sPath);
    if (!info) return false;
    // The blank line goes before a block, not after it, so none follows the last; JSON stays one
    // object per line.
    if (!bJson && !bFirst) std::fputc('\n', stdout);
    const std::string sOut = bJson ? InfoFormatter::Json(*info) : InfoFormatter::Text(*info);
    std::fputs(sOut.c_str(), stdout);
    std::fflush(stdout); // keep the order of output and error lines
    return true;
  } catch (const ComponentError& e) {
    // Caught per file so that the remaining files are still read. The path goes in as the source,
    // with no reason behind it.
    ReportComponentError(e.Number(), e.what(), {sPath, ""});
    return false;
  }
}

} // namespace

std::vector<OptionSpec> InfoOptionSpecs() {
  // In the order of InfoOption.
  return {
      {"json", 0, nullptr, "one JSON object per file and line"},
      {"help", 'h', nullptr, "show this help and exit"},
  };
}

int RunInfoCommand(int argc, char** argv) {
  InfoRequest request;
  try {
    request = ParseArguments(argc, argv);
  } catch (const UsageError& e) {
    ReportUsageError("info", e.what());
    return kExitUsage;
  }
  if (request.bHelp) {
    std::fputs(Help().c_str(), stdout);
    return kExitOk;
  }
  try {
    // Built inside the try because its constructor throws when the component cannot be created or
    // set up.
    FileInfoReader reader;
    int status = kExitOk;
    bool bFirst = true;
    for (const std::string& sPath : request.files) {
      // Set on failure and never put back, so one unreadable file among many still gives exit
      // status 1.
      if (!ShowFile(reader, sPath, request.bJson, bFirst)) status = kExitFailed;
      bFirst = false;
    }
    return status;
  } catch (const ComponentError& e) {
    // This one comes from building the reader, as ShowFile catches those of a single file; hence
    // no path is named.
    ReportComponentError(e.Number(), e.what());
  } catch (const std::runtime_error& e) {
    ReportFailure(e.what());
  }
  return kExitFailed;
}

} // namespace trackfuse::cli
