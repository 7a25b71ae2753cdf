#pragma once

#include <cstdint>

namespace trackfuse {

// Sees every converted 16-bit block before it is handed out; may change the
// samples in place.
class cCallback {
public:
  virtual ~cCallback() = default;
  virtual void Samples(int16_t* intSamples, int32_t datalength, int16_t channels) = 0;
};

} // namespace trackfuse
