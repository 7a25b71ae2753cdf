#pragma once
// The links of an Ogg Vorbis file (one, or several chained) grouped into runs
// of one layout, rate and channels: within a run the samples go on as one
// stream; where a run begins, a reader must take them in another layout.
// Times are whole milliseconds from the start of the audio.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace trackfuse {

struct VorbisLink {
  int64_t lRate = 0;
  int32_t lChannels = 0;
  int64_t lFrames = 0;
};

class VorbisChain {
public:
  struct Run {
    int64_t lRate = 0;
    int32_t lChannels = 0;
    int64_t lFrames = 0;
    int64_t msStart = 0;
    int64_t msLength = 0;
  };

  VorbisChain() = default;
  explicit VorbisChain(const std::vector<VorbisLink>& links);

  bool Empty() const { return runs_.empty(); }
  size_t RunCount() const { return runs_.size(); }
  const Run& operator[](size_t iRun) const { return runs_[iRun]; }
  // The run that holds the link; the last run for a link it does not know.
  size_t RunOfLink(int iLink) const;
  // The run that plays at dSeconds; the last one at or past the end.
  size_t RunAt(double dSeconds) const;
  int64_t TotalMs() const {
    return runs_.empty() ? 0 : runs_.back().msStart + runs_.back().msLength;
  }
  // Milliseconds from the start of the audio to lFrames into the run.
  int64_t MsAt(size_t iRun, int64_t lFrames) const;

private:
  std::vector<Run> runs_;
  std::vector<size_t> runOfLink_;
};

} // namespace trackfuse
