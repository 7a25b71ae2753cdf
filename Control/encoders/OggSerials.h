#pragma once
// Serial numbers for the Ogg streams an encoder writes: seeded once per
// encoder from the system, so that runs of the host do not repeat the same
// serials, and two runs in a row never share one.

#include <random>

namespace trackfuse {

class OggSerials {
public:
  OggSerials() : source_(std::random_device{}()) {}

  int Next() {
    std::uniform_int_distribution<int> serials(0, kMaxSerial);
    int iSerial = serials(source_);
    while (iSerial == iLast_)
      iSerial = serials(source_);
    iLast_ = iSerial;
    return iSerial;
  }

private:
  static constexpr int kMaxSerial = 100000;

  std::mt19937 source_;
  int iLast_ = -1;
};

} // namespace trackfuse
