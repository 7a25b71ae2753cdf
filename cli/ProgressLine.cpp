#include "ProgressLine.h"

#include <algorithm>
#include <cstdio>

namespace trackfuse::cli {

namespace {

std::string FormatElapsed(std::chrono::steady_clock::duration elapsed) {
  long nSeconds =
      static_cast<long>(std::chrono::duration_cast<std::chrono::seconds>(elapsed).count());
  char sz[32];
  std::snprintf(sz, sizeof sz, "%ld:%02ld:%02ld", nSeconds / 3600, nSeconds / 60 % 60,
                nSeconds % 60);
  return sz;
}

} // namespace

ProgressLine::ProgressLine(bool bEnabled, int32_t nTracks)
    : bEnabled_(bEnabled), nTracks_(nTracks), tStart_(std::chrono::steady_clock::now()) {}

ProgressLine::~ProgressLine() { Clear(); }

void ProgressLine::Show(int32_t lTrack, int32_t lPercent) {
  if (!bEnabled_) return;
  // The component reports no lower bound for the percentage.
  int32_t lShown = std::clamp<int32_t>(lPercent, 0, 100);
  char sz[96];
  std::snprintf(sz, sizeof sz, "track %d/%d  %3d%%  %s", static_cast<int>(lTrack),
                static_cast<int>(nTracks_), static_cast<int>(lShown),
                FormatElapsed(std::chrono::steady_clock::now() - tStart_).c_str());
  // Redraw only on change: a join reports many blocks per percent.
  if (sz != sShown_) Draw(sz);
}

void ProgressLine::Clear() {
  if (sShown_.empty()) return;
  std::fprintf(stderr, "\r%s\r", std::string(sShown_.size(), ' ').c_str());
  std::fflush(stderr);
  sShown_.clear();
}

void ProgressLine::Draw(const std::string& sLine) {
  // Pad over the rest of a longer previous line.
  size_t cchPad = sShown_.size() > sLine.size() ? sShown_.size() - sLine.size() : 0;
  std::fprintf(stderr, "\r%s%s", sLine.c_str(), std::string(cchPad, ' ').c_str());
  std::fflush(stderr);
  sShown_ = sLine;
}

} // namespace trackfuse::cli
