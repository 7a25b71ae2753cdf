/*
 * Turns the join's callbacks into the progress line, warnings and the end of the run loop. Both
 * endings set their own flag before they quit the loop, so whoever started it can tell them apart
 * afterwards.
 */
#include "JoinEvents.h"

#include "Diagnostics.h"

namespace trackfuse::cli {

void JoinEvents::Progress(int32_t lTrack, int32_t lPercent) {
  progress_.Update(lTrack, lPercent);
  line_.Show();
  if (lPercent == 100) WarnIfEndedEarly(lTrack);
}

void JoinEvents::WarnIfEndedEarly(int32_t lTrack) {
  int32_t msEnded = 0, msClaimed = 0;
  if (!Join() || !Join()->EntryEndedEarly(lTrack, msEnded, msClaimed)) return;
  // An entry's last progress may come twice.
  if (!warnedTracks_.insert(lTrack).second) return;
  int32_t lFrom = 0, lLen = 0;
  const std::string sPath = Join()->AudioFilesItem(lTrack, lFrom, lLen);
  // Cleared first, so the warning does not run into the progress line.
  line_.Clear();
  ReportWarning(sPath + " ends at " + Join()->SecondsAsTimeString(msEnded / 1000) +
                ", its header says " + Join()->SecondsAsTimeString(msClaimed / 1000));
}

void JoinEvents::Done() {
  bDone_ = true;
  line_.Clear();
  loop_.Quit();
}

void JoinEvents::Aborted() {
  bAborted_ = true;
  line_.Clear();
  loop_.Quit();
}

} // namespace trackfuse::cli
