#pragma once
// The two faces of `trackfuse info`: one JSON object per line for programs,
// an indented block for people.

#include <string>

#include "FileInfo.h"

namespace trackfuse::cli {

class InfoFormatter {
public:
  // {"path":..,"samplerate":..,"channels":..,"bits":..,"bitrate":..,
  //  "duration_ms":..,"tags":{common name:value},"raw":{own name:value}} and
  // a newline: "tags" under the common names of every format, "raw" as the
  // file names them. Repeated names are merged into one value joined with ";".
  static std::string Json(const FileInfo& info);
  // The tags under the common names, then those that have none, as the file
  // names them.
  static std::string Text(const FileInfo& info);
};

} // namespace trackfuse::cli
