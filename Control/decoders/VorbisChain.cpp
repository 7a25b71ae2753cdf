#include "Control/decoders/VorbisChain.h"

#include <algorithm>

#include "Control/stream/mdlFunctions.h"

namespace trackfuse {

VorbisChain::VorbisChain(const std::vector<VorbisLink>& links) {
  for (const VorbisLink& link : links) {
    const int64_t lFrames = std::max<int64_t>(link.lFrames, 0);
    // A link without audio changes nothing for the reader.
    if (lFrames == 0 && !runs_.empty()) {
      runOfLink_.push_back(runs_.size() - 1);
      continue;
    }
    if (runs_.empty() || runs_.back().lRate != link.lRate ||
        runs_.back().lChannels != link.lChannels) {
      const int64_t msStart = TotalMs();
      runs_.push_back({link.lRate, link.lChannels, 0, msStart, 0});
    }
    Run& run = runs_.back();
    run.lFrames += lFrames;
    // Counted per run, not per link: a file of one layout keeps the length
    // of one stream, whatever its links.
    run.msLength = MsAt(runs_.size() - 1, run.lFrames) - run.msStart;
    runOfLink_.push_back(runs_.size() - 1);
  }
}

size_t VorbisChain::RunOfLink(int iLink) const {
  if (iLink < 0 || static_cast<size_t>(iLink) >= runOfLink_.size())
    return runs_.empty() ? 0 : runs_.size() - 1;
  return runOfLink_[static_cast<size_t>(iLink)];
}

size_t VorbisChain::RunAt(double dSeconds) const {
  const double ms = dSeconds * 1000.0;
  for (size_t iRun = 0; iRun + 1 < runs_.size(); ++iRun)
    if (ms < static_cast<double>(runs_[iRun].msStart + runs_[iRun].msLength)) return iRun;
  return runs_.empty() ? 0 : runs_.size() - 1;
}

int64_t VorbisChain::MsAt(size_t iRun, int64_t lFrames) const {
  const Run& run = runs_[iRun];
  return run.msStart + MsOfUnits(lFrames, run.lRate);
}

} // namespace trackfuse
