/*
 * Renders one FileInfo either as a single-line JSON object or as an indented text block. Both
 * forms build a string and return it, leaving the printing to the caller. JSON strings go through
 * JsonText, and repeated tag names are folded first, while the text form lists the tags just as
 * they come.
 */
#include "InfoFormatter.h"

#include <algorithm>

#include "JsonText.h"

namespace trackfuse::cli {

namespace {

using TagList = std::vector<std::pair<std::string, std::string>>;

// Keeps first-seen order: artist=A, title=T, artist=B becomes artist=A;B, title=T. Names are
// compared exactly, so a difference in case keeps two entries.
TagList MergeRepeatedNames(const TagList& tags) {
  TagList merged;
  for (const auto& [sName, sValue] : tags) {
    auto it = std::find_if(merged.begin(), merged.end(),
                           [&](const auto& tag) { return tag.first == sName; });
    if (it == merged.end())
      merged.emplace_back(sName, sValue);
    else
      it->second += ";" + sValue;
  }
  return merged;
}

// Starts with a comma, so another member must already be in the object. The name is not escaped;
// pass plain literals.
void AppendField(std::string& sOut, const char* szName, int32_t lValue) {
  sOut += ",\"";
  sOut += szName;
  sOut += "\":" + std::to_string(lValue);
}

// Values start 13 columns after the indent; a label of 13 or more characters gets one space
// instead.
void AppendLine(std::string& sOut, const std::string& sLabel, const std::string& sValue) {
  sOut +=
      "  " + sLabel + std::string(sLabel.size() < 13 ? 13 - sLabel.size() : 1, ' ') + sValue + "\n";
}

} // namespace

std::string InfoFormatter::Json(const FileInfo& info) {
  std::string sOut = "{\"path\":";
  JsonText::AppendString(sOut, info.sPath);
  AppendField(sOut, "samplerate", info.lSampleRate);
  AppendField(sOut, "channels", info.nChannels);
  AppendField(sOut, "bits", info.nBitsPerSample);
  AppendField(sOut, "bitrate", info.lBitrate);
  AppendField(sOut, "duration_ms", info.msDuration);
  sOut += ",\"tags\":{";
  bool bFirst = true;
  for (const auto& [sName, sValue] : MergeRepeatedNames(info.tags)) {
    if (!bFirst) sOut += ',';
    bFirst = false;
    JsonText::AppendString(sOut, sName);
    sOut += ':';
    JsonText::AppendString(sOut, sValue);
  }
  sOut += "}}\n";
  return sOut;
}

std::string InfoFormatter::Text(const FileInfo& info) {
  std::string sOut = info.sPath + "\n";
  AppendLine(sOut, "sample rate", std::to_string(info.lSampleRate) + " Hz");
  AppendLine(sOut, "channels", std::to_string(info.nChannels));
  AppendLine(sOut, "bits", std::to_string(info.nBitsPerSample));
  AppendLine(sOut, "bitrate", std::to_string(info.lBitrate) + " bit/s");
  AppendLine(sOut, "duration", info.sDuration + " (" + std::to_string(info.msDuration) + " ms)");
  for (const auto& [sName, sValue] : info.tags)
    AppendLine(sOut, sName, sValue);
  return sOut;
}

} // namespace trackfuse::cli
