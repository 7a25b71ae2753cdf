/*
 * Runs the `cd` command, which either lists the CD drives with their tracks or writes a disc's
 * track files into a folder. RunCdCommand has the arguments parsed and checked into a CdRequest,
 * then passes it to ListDrives or WriteTracks. Both attach the requested disc images first, so
 * that an image is reached by drive letter like a real drive, and the CdImages object detaches
 * them when the function returns. Bad arguments travel as UsageError and end in kExitUsage;
 * failures of the work itself end in kExitFailed.
 */
#include "CdCommand.h"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "CdImages.h"
#include "Diagnostics.h"
#include "ExitStatus.h"
#include "UsageError.h"
#include "trackfuse/Drives.h"

namespace trackfuse::cli {

namespace {

// ParseArguments switches on these as the numbers the parser reports, so an option added to the
// enum or to CdOptionSpecs alone would be taken for its neighbour.
enum CdOption { kImage, kDrive, kHelp };

constexpr const char* kActions = "drives|tracks";

OptionParser MakeParser() { return OptionParser(CdOptionSpecs()); }

std::string Help() {
  return std::string("Usage: trackfuse cd ") + kCdSynopsis +
         "\nWith drives, list the CD drives (this machine's optical drives and the\n"
         "disc images given with --image) with their letters, names and the tracks of\n"
         "the disc in each. With tracks, write the track files (Track01.cda, ...) of the\n"
         "disc in a drive, or of an image, into DIR: 'trackfuse join' reads them like\n"
         "audio files (with --cd-image for an image).\n\n"
         "Options:\n" +
         MakeParser().Help() + "\nExit status: 0 done, 1 a drive or image could not be read, " +
         "2 bad command line.\n";
}

struct CdRequest {
  std::string sAction;
  std::vector<std::string> images;
  std::optional<char> cDrive;
  std::string sFolder;
  bool bHelp = false;
};

char ParseDriveLetter(const std::string& sValue) {
  const bool bColon = sValue.size() == 2 && sValue[1] == ':';
  // The size test comes first, so an empty value is refused before sValue[0] is looked at. "e" and
  // "E:" both give 'E'; "E:\" is refused.
  if ((sValue.size() != 1 && !bColon) || !std::isalpha(static_cast<unsigned char>(sValue[0])))
    throw UsageError("--drive takes a drive letter, not '" + sValue + "'");
  const char cLetter = static_cast<char>(std::toupper(static_cast<unsigned char>(sValue[0])));
  if (cLetter < 'B') throw UsageError("drive letters run from B to Z, not " + sValue);
  return cLetter;
}

CdRequest ParseArguments(int argc, char** argv) {
  CdRequest request;
  std::vector<std::string> operands;
  for (const ParsedArg& arg : MakeParser().Parse(argc, argv)) {
    switch (arg.option) {
    case ParsedArg::kOperand:
      operands.push_back(arg.value);
      break;
    case kImage:
      request.images.push_back(arg.value);
      break;
    case kDrive:
      request.cDrive = ParseDriveLetter(arg.value);
      break;
    case kHelp:
      request.bHelp = true;
      break;
    }
  }
  // Help skips the checks below, so it works without an action. A bad --drive value has already
  // thrown by then.
  if (request.bHelp) return request;
  if (operands.empty()) throw UsageError(std::string("missing action (") + kActions + ")");
  request.sAction = operands.front();
  if (request.sAction == "drives") {
    if (operands.size() > 1) throw UsageError("unexpected argument '" + operands[1] + "'");
    if (request.cDrive) throw UsageError("--drive applies to 'cd tracks' only");
  } else if (request.sAction == "tracks") {
    if (operands.size() != 2) throw UsageError("'cd tracks' takes one folder");
    request.sFolder = operands[1];
    // Exactly one source must be named: none gives 0, and two images or an image with a drive give
    // 2. WriteTracks relies on this when it picks the letter.
    if (request.images.size() + (request.cDrive ? 1 : 0) != 1)
      throw UsageError("'cd tracks' takes either one --image or one --drive");
  } else {
    throw UsageError("unknown action '" + request.sAction + "' (" + kActions + ")");
  }
  return request;
}

// "1: 0:04.32 (332 sectors) audio" for each track.
void PrintDisc(const DiscContents& disc) {
  for (const DiscTrack& track : disc.Tracks) {
    // A second of CD audio is 75 sectors. 20000 sectors are 266 seconds with 50 left over, printed
    // as 4:26.50; only data tracks get a word after the count.
    const int32_t lSeconds = track.lSectors / 75;
    std::printf("  %2d: %d:%02d.%02d (%d sectors)%s\n", track.nNumber, lSeconds / 60, lSeconds % 60,
                track.lSectors % 75, track.lSectors, track.bAudio ? "" : " data");
  }
}

int ListDrives(const CdRequest& request) {
  // Has to live until the listing is done, as its destructor takes the image drives away again.
  // Attaching comes before Drives::List() so that the images are in the list.
  CdImages images;
  for (const std::string& sImage : request.images)
    if (!images.Attach(sImage)) return kExitFailed;
  const std::vector<DriveEntry> drives = Drives::List();
  if (drives.empty()) std::printf("no CD drive\n");
  for (const DriveEntry& drive : drives) {
    std::printf("%c: %s (%s)\n", drive.cLetter, drive.sName.c_str(), drive.sDevice.c_str());
    DiscContents disc;
    // A drive that cannot be read shows the reason in place of its tracks, and the listing goes on
    // with the next one.
    const DriveResult result = Drives::ReadContents(drive.cLetter, disc);
    if (result.Ok())
      PrintDisc(disc);
    else
      std::printf("  %s\n", result.sText.c_str());
  }
  return kExitOk;
}

int WriteTracks(const CdRequest& request) {
  CdImages images;
  // The 0 stands only until the image is attached; without --drive there is exactly one image,
  // whose letter replaces it.
  char cLetter = request.cDrive.value_or(0);
  if (!request.images.empty()) {
    const std::optional<char> attached = images.Attach(request.images.front());
    if (!attached) return kExitFailed;
    cLetter = *attached;
  }
  // As `mkdir`: the folder itself, not its parents, so a typo is not a tree.
  std::error_code error;
  // A folder that already exists is no error here, so the command can be repeated into the same
  // one; a missing parent is.
  std::filesystem::create_directory(request.sFolder, error);
  if (error) {
    ReportFailure("cannot make the folder " + request.sFolder + ": " + error.message());
    return kExitFailed;
  }
  std::vector<std::string> written;
  const DriveResult result = Drives::WriteTrackFiles(cLetter, request.sFolder, &written);
  if (!result.Ok()) {
    ReportFailure(std::string("cannot write the track files of drive ") + cLetter + ": " +
                  result.sText);
    return kExitFailed;
  }
  // The names go to stdout only once all the files are written, so a failed run prints none.
  for (const std::string& sName : written)
    std::printf("%s\n", sName.c_str());
  return kExitOk;
}

} // namespace

std::vector<OptionSpec> CdOptionSpecs() {
  // In the order of CdOption.
  return {
      {"image", 0, "CUE", "a CUE/BIN disc image, served as a drive while the command runs"},
      {"drive", 0, "LETTER", "tracks: the drive whose disc to use (as 'cd drives' lists it)"},
      {"help", 'h', nullptr, "show this help and exit"},
  };
}

int RunCdCommand(int argc, char** argv) {
  CdRequest request;
  try {
    request = ParseArguments(argc, argv);
  } catch (const UsageError& e) {
    ReportUsageError("cd", e.what());
    return kExitUsage;
  }
  if (request.bHelp) {
    std::fputs(Help().c_str(), stdout);
    return kExitOk;
  }
  // ParseArguments lets no action through but "drives" and "tracks", so the other branch can only
  // be tracks.
  return request.sAction == "drives" ? ListDrives(request) : WriteTracks(request);
}

} // namespace trackfuse::cli
