#pragma once
// One input opened through the component for its Info_* values, closed again
// at the end of the scope. Errors are muted meanwhile: an input that does not
// open is the join's to report, so it is not reported twice.

#include <string>

#include "ReportingEvents.h"
#include "trackfuse/AudioJoin.h"

namespace trackfuse::cli {

class OpenedInput {
public:
  OpenedInput(IAudioJoin& join, ReportingEvents& events, const std::string& sPath);
  ~OpenedInput();
  OpenedInput(const OpenedInput&) = delete;
  OpenedInput& operator=(const OpenedInput&) = delete;

  bool IsOpen() const { return bOpen_; }

private:
  IAudioJoin& join_;
  ReportingEvents::Muted muted_;
  bool bOpen_ = false;
};

} // namespace trackfuse::cli
