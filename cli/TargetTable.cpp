/*
 * Translates between join targets, their command-line names and file extensions by walking one
 * constant table from top to bottom. A lookup by name or path that fits no row gives an empty
 * optional, so the caller decides what a miss means. The row order is also the order in which
 * Names() lists the targets.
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
};

constexpr std::array<TargetRow, 6> kTargets{{
    {"wav", JOIN_TO_WAV, ".wav"},
    {"acm", JOIN_TO_ACM, nullptr},
    {"mp3", JOIN_TO_MP3, ".mp3"},
    {"wma", JOIN_TO_WMA, ".wma"},
    {"ogg", JOIN_TO_OGG, ".ogg"},
    {"ape", JOIN_TO_APE, ".ape"},
}};

bool EndsWithNoCase(const std::string& sText, const char* szSuffix) {
  std::string sSuffix = szSuffix;
  // The size check must come first: with a text shorter than the suffix, the pointer would start
  // before the string. For "a.wav" and ".wav" the comparison starts at 5 - 4 = 1.
  return sText.size() >= sSuffix.size() &&
         strcasecmp(sText.c_str() + sText.size() - sSuffix.size(), szSuffix) == 0;
}

} // namespace

std::optional<eJoinTo> TargetTable::FromName(const std::string& sName) {
  // Exact match, unlike the extension lookup: "WAV" finds nothing here.
  for (const TargetRow& row : kTargets)
    if (sName == row.szName) return row.eTarget;
  return std::nullopt;
}

std::optional<eJoinTo> TargetTable::FromPath(const std::string& sPath) {
  for (const TargetRow& row : kTargets)
    if (row.szExtension && EndsWithNoCase(sPath, row.szExtension)) return row.eTarget;
  return std::nullopt;
}

std::string TargetTable::NameOf(eJoinTo eTarget) {
  for (const TargetRow& row : kTargets)
    if (row.eTarget == eTarget) return row.szName;
  return "?";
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
