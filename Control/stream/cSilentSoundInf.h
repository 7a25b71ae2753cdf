#pragma once
// What describes no audio: no format, no length, no tags.

#include "Control/stream/cSoundInf.h"

namespace trackfuse {

class cSilentSoundInf : public cSoundInf {
public:
  const StrmTags& Tags() const override { return tags_; }
  bool Force16Bit() const override { return false; }
  int32_t Samplerate() const override { return 0; }
  int16_t Channels() const override { return 0; }
  int16_t BitsPerSample() const override { return 0; }
  int32_t Bitrate() const override { return 0; }
  int32_t Position() const override { return 0; }
  int32_t Duration() const override { return 0; }

private:
  StrmTags tags_;
};

} // namespace trackfuse
