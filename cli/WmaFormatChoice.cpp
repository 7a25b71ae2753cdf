/*
 * Picks a WMA format by parsing each description into numbers and keeping the entry with the
 * lowest score. The score is a tuple of distances in sample rate, channels and bit rate, compared
 * in that order, so a closer rate outweighs any difference in the other two. The result is an
 * index into the caller's list.
 */
#include "WmaFormatChoice.h"

#include <cstdio>
#include <cstdlib>
#include <limits>
#include <tuple>

namespace trackfuse::cli {

namespace {

constexpr int32_t kPreferredKbps = 128;

} // namespace

std::optional<WmaFormatTraits> WmaFormatTraits::FromDescription(const std::string& sDescription) {
  WmaFormatTraits traits;
  char szChannels[16] = {};
  // All three fields must convert; %15s leaves one of the 16 bytes for the terminator.
  if (std::sscanf(sDescription.c_str(), "%d kbps, %d kHz, %15s", &traits.lKbps, &traits.lKHz,
                  szChannels) != 3)
    return std::nullopt;
  const std::string sChannels(szChannels);
  if (sChannels.rfind("mono", 0) == 0)
    traits.nChannels = 1;
  else if (sChannels.rfind("stereo", 0) == 0)
    traits.nChannels = 2;
  else
    return std::nullopt;
  return traits;
}

int32_t DefaultWmaFormat(const std::vector<std::string>& descriptions, int32_t lSampleRate,
                         int16_t nChannels) {
  const int32_t lKHz = lSampleRate / 1000;
  // Index 0 stays the answer when the list has entries but none of them can be parsed.
  int32_t iBest = descriptions.empty() ? -1 : 0;
  auto bestScore = std::make_tuple(std::numeric_limits<int32_t>::max(), 0, 0);
  for (size_t i = 0; i < descriptions.size(); ++i) {
    const auto traits = WmaFormatTraits::FromDescription(descriptions[i]);
    if (!traits) continue;
    // For a 44100 Hz stereo source, "64 kbps, 44 kHz, stereo" scores (0, 0, 64) and beats "128
    // kbps, 48 kHz, stereo" with (4, 0, 0).
    const auto score =
        std::make_tuple(std::abs(traits->lKHz - lKHz), std::abs(traits->nChannels - nChannels),
                        std::abs(traits->lKbps - kPreferredKbps));
    // Strictly better only: the first of equals wins.
    if (score < bestScore) {
      bestScore = score;
      iBest = static_cast<int32_t>(i);
    }
  }
  return iBest;
}

} // namespace trackfuse::cli
