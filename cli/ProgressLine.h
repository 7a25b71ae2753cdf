#pragma once
// One status line on stderr while a join runs: track i/n, the whole join's
// percent, elapsed and remaining time and the speed against real time,
// redrawn in place at most ten times a second, and at once when the track
// changes or the join reaches its end. Draws nothing when disabled (stderr
// not a terminal, or --quiet).

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "JoinProgress.h"

namespace trackfuse::cli {

class ProgressLine {
public:
  ProgressLine(bool bEnabled, const JoinProgress& progress);
  ~ProgressLine();
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  bool Enabled() const { return bEnabled_; }
  // Shows what progress says now, unless the line was drawn too recently.
  void Show();
  // Removes the line; the next Show draws it again.
  void Clear();

private:
  void Draw(const std::string& sLine);

  bool bEnabled_;
  const JoinProgress& progress_;
  std::chrono::steady_clock::time_point tStart_;
  std::optional<std::chrono::steady_clock::time_point> tDrawn_;
  int32_t lDrawnTrack_ = 0;
  std::string sShown_;
};

} // namespace trackfuse::cli
