#pragma once
// One status line on stderr while a join runs: track i/n, percent, elapsed
// time, redrawn in place. Draws nothing when disabled (stderr not a terminal,
// or --quiet).

#include <chrono>
#include <cstdint>
#include <string>

namespace trackfuse::cli {

class ProgressLine {
public:
  ProgressLine(bool bEnabled, int32_t nTracks);
  ~ProgressLine();
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  void Show(int32_t lTrack, int32_t lPercent);
  // Removes the line; the next Show draws it again.
  void Clear();

private:
  void Draw(const std::string& sLine);

  bool bEnabled_;
  int32_t nTracks_;
  std::chrono::steady_clock::time_point tStart_;
  std::string sShown_;
};

} // namespace trackfuse::cli
