/*
 * Picks a channel's filters by compression level and runs them one after the other, each over the
 * whole run of values. Decode goes through the list forwards and Encode backwards, because the
 * filter that encoded last has to be undone first.
 */
#include "platform/mac/codec/NNFilterCascade.h"

#include <array>

namespace trackfuse::ape {

namespace {

struct FilterShape {
  int order;
  int fractionBits;
};

constexpr int kMaxFilters = 3;
constexpr int kLevels = 5;

// Per level 1000 .. 5000, in decoding order; order 0 ends the list.
constexpr std::array<std::array<FilterShape, kMaxFilters>, kLevels> kShapes{{
    {{{0, 0}, {0, 0}, {0, 0}}},
    {{{16, 11}, {0, 0}, {0, 0}}},
    {{{64, 11}, {0, 0}, {0, 0}}},
    {{{32, 10}, {256, 13}, {0, 0}}},
    {{{16, 11}, {256, 13}, {1280, 15}}},
}};

} // namespace

bool NNFilterCascade::KnowsLevel(int compressionLevel) {
  return compressionLevel % 1000 == 0 && compressionLevel >= 1000 &&
         compressionLevel <= 1000 * kLevels;
}

NNFilterCascade::NNFilterCascade(int compressionLevel, int version) {
  // An unknown level leaves the list empty, and both directions then pass values through
  // unchanged.
  if (!KnowsLevel(compressionLevel)) return;
  for (const FilterShape& shape : kShapes[compressionLevel / 1000 - 1])
    if (shape.order) filters_.emplace_back(shape.order, shape.fractionBits, version);
}

void NNFilterCascade::Encode(int32_t* values, size_t count) {
  for (auto filter = filters_.rbegin(); filter != filters_.rend(); ++filter)
    filter->Encode(values, count);
}

void NNFilterCascade::Decode(int32_t* residuals, size_t count) {
  for (NNFilter& filter : filters_)
    filter.Decode(residuals, count);
}

} // namespace trackfuse::ape
