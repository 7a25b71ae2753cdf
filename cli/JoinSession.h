#pragma once
// One join through the component: set it up from a JoinRequest, run the loop
// until the join ends, and say how it ended as an exit status.

#include <vector>

#include "InputSurvey.h"
#include "InterruptFlag.h"
#include "JoinEvents.h"
#include "JoinProgress.h"
#include "JoinRequest.h"
#include "ProgressLine.h"
#include "trackfuse/Component.h"
#include "trackfuse/RunLoop.h"

namespace trackfuse::cli {

class JoinSession {
public:
  JoinSession(const JoinRequest& request, const InterruptFlag& interrupt, bool bShowProgress);

  // Throws ComponentError when a call to the component fails, UsageError
  // when the request does not fit its inputs.
  int Run();

private:
  // The entries to join and their survey; false when one does not open and
  // the join must not start.
  bool SurveyInputs();
  void Configure();
  void ConfigureWav();
  void ConfigureAcm();
  void ConfigureMp3();
  void ConfigureOgg();
  void ConfigureWma();
  // The format fields the user left at 0, from the first input.
  WAV_Properties FormatOfFirstInput() const;
  int RunJoin();
  int ExitStatus() const;
  // After a stop by a signal: which output keeps how much audio.
  void ReportKeptOutput();
  int64_t KeptMilliseconds();
  // The length of a --no-header output of cbFile bytes.
  int64_t RawWavMilliseconds(int64_t cbFile) const;

  const JoinRequest& request_;
  const InterruptFlag& interrupt_;
  // The request with only the entries that join, and what each one is.
  JoinRequest joined_;
  std::vector<SurveyedInput> inputs_;
  bool bLeftOut_ = false; // --keep-going left an input out
  RunLoop loop_;
  JoinProgress progress_;
  ProgressLine line_;
  JoinEvents events_;
  AudioJoinPtr join_; // declared last: released before the loop and events it was given
};

} // namespace trackfuse::cli
