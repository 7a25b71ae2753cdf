/*
 * Either ending of a join records its flag, clears the progress line and quits the run loop.
 */
#include "JoinEvents.h"

namespace trackfuse::cli {

void JoinEvents::Progress(int32_t lTrack, int32_t lPercent) { progress_.Show(lTrack, lPercent); }

void JoinEvents::Done() {
  bDone_ = true;
  progress_.Clear();
  loop_.Quit();
}

void JoinEvents::Aborted() {
  bAborted_ = true;
  progress_.Clear();
  loop_.Quit();
}

} // namespace trackfuse::cli
