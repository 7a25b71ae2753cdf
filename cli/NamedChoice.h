#pragma once
// An option's value chosen by name from a fixed list.

#include <array>
#include <string>
#include <utility>

#include "UsageError.h"

namespace trackfuse::cli {

// Throws UsageError naming the option and the known names for a name not in
// the list.
template <class E, size_t N>
E ChoiceFromName(const std::array<std::pair<const char*, E>, N>& names, const char* szOption,
                 const std::string& sName) {
  std::string sKnown;
  for (const auto& [szName, value] : names) {
    if (sName == szName) return value;
    sKnown += sKnown.empty() ? "" : "|";
    sKnown += szName;
  }
  throw UsageError(std::string("unknown ") + szOption + " '" + sName + "' (" + sKnown + ")");
}

} // namespace trackfuse::cli
