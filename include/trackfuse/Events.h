#pragma once
// The component's six events, delivered synchronously on the host's thread.

#include <cstdint>
#include <string>

namespace trackfuse {

class IAudioJoinEvents {
public:
  virtual ~IAudioJoinEvents() = default;

  virtual void Progress(int32_t /*lTrack*/, int32_t /*lPercent*/) {}
  virtual void Done() {}
  virtual void Aborted() {}
  virtual void Error(int32_t /*lErrNum*/, const std::string& /*sErrDescription*/) {}
  virtual void TagCodecs(const std::string& /*sTagName*/) {}
  virtual void TagFormats(const std::string& /*sTagFormat*/) {}
};

} // namespace trackfuse
