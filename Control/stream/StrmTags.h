#pragma once

#include <cstdint>
#include <vector>

#include "Control/stream/StrmTag.h"

namespace trackfuse {

// A decoder's tags, in insertion order, 1-based; duplicate names allowed.
class StrmTags {
public:
  int32_t TagCount() const { return static_cast<int32_t>(tags_.size()); }
  // lIndex in 1..TagCount; nullptr outside.
  const StrmTag* TagItem(int32_t lIndex) const {
    if (lIndex < 1 || lIndex > TagCount()) return nullptr;
    return &tags_[static_cast<size_t>(lIndex - 1)];
  }
  auto begin() const { return tags_.begin(); }
  auto end() const { return tags_.end(); }

  // Used by the owning decoder.
  void AddTag(std::string sName, std::string sValue) {
    tags_.emplace_back().SetTag(std::move(sName), std::move(sValue));
  }
  void ClearTags() {
    while (!tags_.empty())
      tags_.pop_back();
  }

private:
  std::vector<StrmTag> tags_;
};

} // namespace trackfuse
