#pragma once

#include <cstdint>

#include "Control/stream/StrmTags.h"

namespace trackfuse {

// What is known about the source a decoder has open.
class cSoundInf {
public:
  virtual ~cSoundInf() = default;

  virtual const StrmTags& Tags() const = 0;
  // The converter must produce 16-bit output whatever the source width.
  virtual bool Force16Bit() const = 0;
  virtual int32_t Samplerate() const = 0;
  virtual int16_t Channels() const = 0;
  virtual int16_t BitsPerSample() const = 0;
  virtual int32_t Bitrate() const = 0;  // bits per second
  virtual int32_t Position() const = 0; // ms from the start of the audio
  virtual int32_t Duration() const = 0; // ms
  // The length the source's header claims, in ms, where it claims one and
  // the audio may fall short of it (a file cut off); -1 when not known.
  virtual int32_t ClaimedDuration() const { return -1; }
};

} // namespace trackfuse
