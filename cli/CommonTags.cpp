/*
 * Translates the tag names of different file formats into one common set, and joins the values of
 * names that occur more than once. CommonTags::From renames, merges and then sorts into a fixed
 * order, while Unmapped returns the tags that From leaves out; both decide through KeyFor, so a
 * tag lands in exactly one of them.
 */
#include "CommonTags.h"

#include <algorithm>
#include <strings.h>

namespace trackfuse::cli {

namespace {

struct KeyMapping {
  std::string_view sOwn;
  std::string_view sCommon;
};

// Vorbis comment fields and the decoders' names for ID3 and ASF tags are
// lower case; APE items capitalised, "Track" or the older "TrackNumber".
constexpr KeyMapping kMappings[] = {
    {"title", "title"},         {"artist", "artist"}, {"album", "album"},
    {"year", "year"},           {"date", "year"},     {"track", "track"},
    {"tracknumber", "track"},   {"genre", "genre"},   {"comment", "comment"},
    {"description", "comment"},
};

// From copies only the keys listed here, so a new common name in kMappings must be added here too
// or its tags vanish.
constexpr std::string_view kCommonOrder[] = {"title", "artist", "album",  "year",
                                             "track", "genre",  "comment"};

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  // A string_view need not end in a null, so the length is passed along, and comparing sizes first
  // keeps it within both.
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

} // namespace

std::string_view CommonTags::KeyFor(std::string_view sOwnName) {
  for (const KeyMapping& mapping : kMappings)
    if (SameNameIgnoringCase(mapping.sOwn, sOwnName)) return mapping.sCommon;
  return {};
}

TagList CommonTags::From(const TagList& own) {
  TagList renamed;
  for (const auto& [sName, sValue] : own)
    if (const std::string_view sKey = KeyFor(sName); !sKey.empty())
      renamed.emplace_back(sKey, sValue);
  // "DATE" and "year", both 1999, give a single "1999"; a comment "a" and a description "b" give
  // "a;b".
  TagList merged = MergeRepeatedNames(renamed, true);
  TagList ordered;
  for (std::string_view sKey : kCommonOrder) {
    auto it = std::find_if(merged.begin(), merged.end(),
                           [&](const auto& tag) { return tag.first == sKey; });
    if (it != merged.end()) ordered.push_back(std::move(*it));
  }
  return ordered;
}

TagList CommonTags::Unmapped(const TagList& own) {
  TagList rest;
  for (const auto& tag : own)
    if (KeyFor(tag.first).empty()) rest.push_back(tag);
  return rest;
}

TagList MergeRepeatedNames(const TagList& tags, bool bSkipRepeatedValues) {
  TagList merged;
  // Whole values are compared rather than the joined text, where "Rock" would also be found inside
  // "Hard Rock". Both lists must grow together, since a position in one is used in the other.
  std::vector<std::vector<std::string>> values; // beside merged, what each holds
  for (const auto& [sName, sValue] : tags) {
    auto it = std::find_if(merged.begin(), merged.end(),
                           [&](const auto& tag) { return tag.first == sName; });
    if (it == merged.end()) {
      merged.emplace_back(sName, sValue);
      values.push_back({sValue});
      continue;
    }
    std::vector<std::string>& held = values[static_cast<size_t>(it - merged.begin())];
    if (bSkipRepeatedValues && std::find(held.begin(), held.end(), sValue) != held.end()) continue;
    held.push_back(sValue);
    it->second += ";" + sValue;
  }
  return merged;
}

} // namespace trackfuse::cli
