#pragma once
// The two faces of `trackfuse info`: one JSON object per line for programs,
// an indented block for people.

#include <string>

#include "FileInfo.h"

namespace trackfuse::cli {

class InfoFormatter {
public:
  // {"path":..,"samplerate":..,"channels":..,"bits":..,"bitrate":..,
  //  "duration_ms":..,"tags":{name:value}} and a newline. Repeated tag names
  // are merged into one value joined with ";".
  static std::string Json(const FileInfo& info);
  static std::string Text(const FileInfo& info);
};

} // namespace trackfuse::cli
