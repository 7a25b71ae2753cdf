/*
 * Turns one FileInfo into a JSON line or an indented text block, without printing it. Both take
 * the common tag names from CommonTags; JSON adds every tag again under its own name, while text
 * adds only those that have no common name.
 */
#include "InfoFormatter.h"

#include "CommonTags.h"
#include "JsonText.h"

namespace trackfuse::cli {

namespace {

// Writes its own leading comma, so a member must already stand before it. szName is not escaped
// and must be plain text.
void AppendField(std::string& sOut, const char* szName, int32_t lValue) {
  sOut += ",\"";
  sOut += szName;
  sOut += "\":" + std::to_string(lValue);
}

// ,"name":{"tag":"value",...}
void AppendTagObject(std::string& sOut, const char* szName, const TagList& tags) {
  sOut += ",\"";
  sOut += szName;
  sOut += "\":{";
  bool bFirst = true;
  for (const auto& [sName, sValue] : tags) {
    // Commas go between members only, so an empty tag list gives {}.
    if (!bFirst) sOut += ',';
    bFirst = false;
    JsonText::AppendString(sOut, sName);
    sOut += ':';
    JsonText::AppendString(sOut, sValue);
  }
  sOut += '}';
}

void AppendLine(std::string& sOut, const std::string& sLabel, const std::string& sValue) {
  // Values line up 15 characters in: "bits" gets 9 blanks to fill the 13. A label of 13 or more
  // characters still gets one blank.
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
  AppendTagObject(sOut, "tags", CommonTags::From(info.tags));
  AppendTagObject(sOut, "raw", MergeRepeatedNames(info.tags));
  sOut += "}\n";
  return sOut;
}

std::string InfoFormatter::Text(const FileInfo& info) {
  std::string sOut = info.sPath + "\n";
  AppendLine(sOut, "sample rate", std::to_string(info.lSampleRate) + " Hz");
  AppendLine(sOut, "channels", std::to_string(info.nChannels));
  AppendLine(sOut, "bits", std::to_string(info.nBitsPerSample));
  AppendLine(sOut, "bitrate", std::to_string(info.lBitrate) + " bit/s");
  AppendLine(sOut, "duration", info.sDuration + " (" + std::to_string(info.msDuration) + " ms)");
  for (const auto& [sName, sValue] : CommonTags::From(info.tags))
    AppendLine(sOut, sName, sValue);
  for (const auto& [sName, sValue] : CommonTags::Unmapped(info.tags))
    AppendLine(sOut, sName, sValue);
  return sOut;
}

} // namespace trackfuse::cli
