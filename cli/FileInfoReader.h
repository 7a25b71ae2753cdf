#pragma once
// Opens files one at a time through the component and collects their format,
// duration and tags.

#include <optional>
#include <string>

#include "FileInfo.h"
#include "ReportingEvents.h"
#include "trackfuse/Component.h"
#include "trackfuse/RunLoop.h"

namespace trackfuse::cli {

class FileInfoReader {
public:
  // Throws ComponentError when the component cannot be created, and
  // std::runtime_error when it cannot be set up.
  FileInfoReader();

  // Nothing when the file does not open: the component's own Error events
  // and a line for the file have been printed, as a join prints them.
  // Throws ComponentError when a property can't be read.
  std::optional<FileInfo> Read(const std::string& sPath);

private:
  // "Can't open source file", with the reason the component gave, if any.
  void ReportNotOpened(const std::string& sPath, int32_t nErrorsBefore);

  RunLoop loop_;
  ReportingEvents events_;
  AudioJoinPtr join_; // declared last: released before the loop and events it was given
};

} // namespace trackfuse::cli
