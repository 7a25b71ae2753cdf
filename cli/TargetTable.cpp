/*
 * Answers questions about join targets from one table, kTargets, that ties a target's name, file
 * extension and limits together. Each lookup scans the rows in order and returns the first match,
 * or an empty or placeholder result when there is none. Names lists the rows in table order, so a
 * new row shows up there too.
 */
#include "TargetTable.h"

#include <strings.h>

#include <array>

namespace trackfuse::cli {

namespace {

struct TargetRow {
  const char* szName;
  eJoinTo eTarget;
  const char* szExtension; // nullptr: only by name (an ACM-coded file is a .wav too)
  TargetLimits limits;     // acm: its format's, so none here
};

// Keep the array size equal to the number of rows: a spare element would have a null szName, which
// FromName would compare as a string. The limits read lowest rate, highest rate, channels, so flac
// takes 1 to 655350 Hz and up to 8 channels.
constexpr std::array<TargetRow, 8> kTargets{{
    {"wav", JOIN_TO_WAV, ".wav", {1, kMaxWavSampleRate, 256}},
    {"acm", JOIN_TO_ACM, nullptr, {0, 0, 0}},
    {"mp3", JOIN_TO_MP3, ".mp3", {16, kMaxWavSampleRate, 2}},
    {"wma", JOIN_TO_WMA, ".wma", {8000, 192000, 8}},
    {"ogg", JOIN_TO_OGG, ".ogg", {1, 200000, 2}},
    {"ape", JOIN_TO_APE, ".ape", {1, kMaxWavSampleRate, 2}},
    {"opus", JOIN_TO_OPUS, ".opus", {100, 768000, 2}},
    {"flac", JOIN_TO_FLAC, ".flac", {1, 655350, 8}},
}};

bool EndsWithNoCase(const std::string& sText, const char* szSuffix) {
  std::string sSuffix = szSuffix;
  // The length test keeps the pointer from starting before the text when the path is shorter than
  // the suffix.
  return sText.size() >= sSuffix.size() &&
         strcasecmp(sText.c_str() + sText.size() - sSuffix.size(), szSuffix) == 0;
}

} // namespace

std::optional<eJoinTo> TargetTable::FromName(const std::string& sName) {
  for (const TargetRow& row : kTargets)
    if (sName == row.szName) return row.eTarget;
  return std::nullopt;
}

std::optional<eJoinTo> TargetTable::FromPath(const std::string& sPath) {
  // "Song.WAV" gives JOIN_TO_WAV; a row without an extension is passed over.
  for (const TargetRow& row : kTargets)
    if (row.szExtension && EndsWithNoCase(sPath, row.szExtension)) return row.eTarget;
  return std::nullopt;
}

std::string TargetTable::NameOf(eJoinTo eTarget) {
  for (const TargetRow& row : kTargets)
    if (row.eTarget == eTarget) return row.szName;
  return "?";
}

TargetLimits TargetTable::LimitsOf(eJoinTo eTarget) {
  for (const TargetRow& row : kTargets)
    if (row.eTarget == eTarget) return row.limits;
  // The same zeros as for acm, so a caller can't tell the two apart.
  return {};
}

std::string TargetTable::Names() {
  std::string sNames;
  for (const TargetRow& row : kTargets) {
    if (!sNames.empty()) sNames += '|';
    sNames += row.szName;
  }
  return sNames;
}

} // namespace trackfuse::cli
