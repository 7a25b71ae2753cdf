/*
 * Keeps one status line on stderr in step with a JoinProgress. Show decides whether a redraw is
 * due, LineFor builds the text and Draw writes it over the old one. sShown_ holds the text now on
 * the terminal, empty for none, and Draw and Clear use its length to blank out leftovers. The
 * JoinProgress is held by reference and must outlive the line.
 */
#include "ProgressLine.h"

#include <cstdio>

#include "ClockText.h"

namespace trackfuse::cli {

namespace {

constexpr std::chrono::milliseconds kRedrawInterval{100};

std::string LineFor(const JoinProgress& progress, std::chrono::milliseconds elapsed) {
  const int64_t msElapsed = elapsed.count();
  const int64_t msDone = progress.DoneMs();
  std::string sLeft = "-:--:--", sSpeed = "-.-";
  // The time left assumes the pace so far: 10000 ms spent on 40000 of 100000 ms gives 10000 *
  // 60000 / 40000 = 15000 ms, at a speed of 4.0x. While nothing is done the division would be by
  // zero, so the dashes stay.
  if (msDone > 0) {
    sLeft = ClockText(msElapsed * (progress.TotalMs() - msDone) / msDone);
    if (msElapsed > 0) {
      char szSpeed[32];
      std::snprintf(szSpeed, sizeof szSpeed, "%.1f", static_cast<double>(msDone) / msElapsed);
      sSpeed = szSpeed;
    }
  }
  char sz[160];
  std::snprintf(sz, sizeof sz, "track %d/%d  %3d%%  %s elapsed, %s left, %sx",
                static_cast<int>(progress.Track()), static_cast<int>(progress.Entries()),
                static_cast<int>(progress.OverallPercent()), ClockText(msElapsed).c_str(),
                sLeft.c_str(), sSpeed.c_str());
  return sz;
}

} // namespace

ProgressLine::ProgressLine(bool bEnabled, const JoinProgress& progress)
    : bEnabled_(bEnabled), progress_(progress), tStart_(std::chrono::steady_clock::now()) {}

ProgressLine::~ProgressLine() { Clear(); }

void ProgressLine::Show() {
  if (!bEnabled_) return;
  const auto tNow = std::chrono::steady_clock::now();
  // A join reports many blocks per percent: redraw only so often that the
  // terminal keeps up, but never miss a new track or the end.
  const bool bTrackChanged = progress_.Track() != lDrawnTrack_;
  // tDrawn_ is empty until the first draw, which therefore never waits.
  if (tDrawn_ && tNow - *tDrawn_ < kRedrawInterval && !bTrackChanged && !progress_.Finished())
    return;
  const std::string sLine =
      LineFor(progress_, std::chrono::duration_cast<std::chrono::milliseconds>(tNow - tStart_));
  // Unchanged text is not written again, and the interval goes on counting from the last real
  // draw.
  if (sLine == sShown_) return;
  Draw(sLine);
  tDrawn_ = tNow;
  lDrawnTrack_ = progress_.Track();
}

void ProgressLine::Clear() {
  // Also true whenever the line is disabled, since Show then draws nothing.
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
