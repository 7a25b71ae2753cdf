/*
 * Attaches disc images as virtual drives and remembers each letter obtained, so that the
 * destructor detaches just those; a failed attach is reported and adds no letter.
 */
#include "CdImages.h"

#include "Diagnostics.h"
#include "trackfuse/Drives.h"

namespace trackfuse::cli {

CdImages::~CdImages() {
  for (char cLetter : letters_)
    Drives::DetachImage(cLetter);
}

std::optional<char> CdImages::Attach(const std::string& sCueSheet) {
  char cLetter = 0;
  const DriveResult result = Drives::AttachImage(sCueSheet, cLetter);
  if (!result.Ok()) {
    ReportFailure("cannot use the disc image " + sCueSheet + ": " + result.sText);
    return std::nullopt;
  }
  letters_.push_back(cLetter);
  return cLetter;
}

} // namespace trackfuse::cli
