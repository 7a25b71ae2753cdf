#pragma once
// What the join tells the command line: progress goes to the bookkeeping and
// the progress line,
// errors to stderr, and the end of the join stops the run loop.

#include <set>

#include "JoinProgress.h"
#include "ProgressLine.h"
#include "ReportingEvents.h"
#include "trackfuse/RunLoop.h"

namespace trackfuse::cli {

class JoinEvents final : public ReportingEvents {
public:
  JoinEvents(RunLoop& loop, JoinProgress& progress, ProgressLine& line)
      : loop_(loop), progress_(progress), line_(line) {}

  void Progress(int32_t lTrack, int32_t lPercent) override;
  void Done() override;
  void Aborted() override;

  bool WasDone() const { return bDone_; }
  bool WasAborted() const { return bAborted_; }

protected:
  void BeforeReport() override { line_.Clear(); }

private:
  // A warning line for an input that stopped short of its header's length.
  void WarnIfEndedEarly(int32_t lTrack);

  RunLoop& loop_;
  JoinProgress& progress_;
  ProgressLine& line_;
  bool bDone_ = false;
  bool bAborted_ = false;
  std::set<int32_t> warnedTracks_;
};

} // namespace trackfuse::cli
