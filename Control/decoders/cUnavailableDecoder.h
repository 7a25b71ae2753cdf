#pragma once
// A source family this build cannot read yet: it claims its extensions, so
// that such files are not handed to another decoder, and refuses to open them.

#include <string>
#include <vector>

#include "Control/stream/cSilentSoundInf.h"
#include "Control/stream/cSoundSTRM.h"

namespace trackfuse {

class cUnavailableDecoder : public cSoundSTRM, public cSilentSoundInf {
public:
  static constexpr int32_t kErrUnavailable = 1;

  explicit cUnavailableDecoder(std::vector<std::string> extensions)
      : extensions_(std::move(extensions)) {}

  const cSoundInf& Info() const override { return *this; }
  std::vector<std::string> Extensions() const override { return extensions_; }
  bool EndOfStream() const override { return true; }
  bool Seekable() const override { return false; }
  const WAVEFORMATEX* WFXPointer() const override { return nullptr; }
  int32_t OpenSource(const std::string&) override { return kErrUnavailable; }
  int32_t CloseSource() override { return 0; }
  int32_t Read(void*, int32_t, int32_t& cBytesRead) override {
    cBytesRead = 0;
    return kErrUnavailable;
  }
  int32_t SeekTo(int32_t, int32_t) override { return kErrUnavailable; }

private:
  std::vector<std::string> extensions_;
};

} // namespace trackfuse
