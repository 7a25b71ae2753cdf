/*
 * Opens one input for the length of a scope and closes it only if the open succeeded;
 * ComponentError is swallowed both ways.
 */
#include "OpenedInput.h"

namespace trackfuse::cli {

OpenedInput::OpenedInput(IAudioJoin& join, ReportingEvents& events, const std::string& sPath)
    : join_(join), muted_(events) {
  try {
    bOpen_ = join_.OpenFile(sPath) == 0;
  } catch (const ComponentError&) {
  }
}

OpenedInput::~OpenedInput() {
  if (!bOpen_) return;
  try {
    join_.CloseFile();
  } catch (const ComponentError&) {
  }
}

} // namespace trackfuse::cli
