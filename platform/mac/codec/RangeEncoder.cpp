#include "platform/mac/codec/RangeEncoder.h"

namespace trackfuse::ape {

void RangeEncoder::Release(bool carry) {
  out_.push_back(static_cast<uint8_t>(held_ + (carry ? 1 : 0)));
  out_.insert(out_.end(), heldFFs_, carry ? 0x00 : 0xFF);
  heldFFs_ = 0;
}

void RangeEncoder::ShiftOutTopByte() {
  const uint32_t topByte = low_ >> kRangeByteShift; // with the carry as bit 8
  if (topByte < 0xFF) {
    Release(false);
    held_ = static_cast<uint8_t>(topByte);
  } else if (topByte > 0xFF) {
    Release(true);
    held_ = static_cast<uint8_t>(topByte);
  } else {
    ++heldFFs_; // a later carry may still turn it into 0x00
  }
  low_ = (low_ << 8) & (kRangeTop - 1);
  range_ <<= 8;
}

void RangeEncoder::Finish() {
  // Decoders that read frame after frame (jmac, Monkey's Audio) renormalise
  // after a frame's last symbol and start the next frame right there: so
  // does the frame's end.
  Normalize();
  Flush(0, 0);
}

void RangeEncoder::FinishBefore(uint8_t nextCoderByte) {
  Normalize();
  // The range is wider than 2^23 now: any value of the window's low seven
  // bits stays inside it.
  constexpr uint32_t kLowSeven = 0x7F;
  Flush(((uint32_t{nextCoderByte} >> 1) - low_) & kLowSeven, nextCoderByte & 1);
}

void RangeEncoder::Flush(uint32_t raise, uint8_t lastBit) {
  // A value of the final interval goes out whole: all 31 bits of the window
  // (in four bytes), the decoder's window being that wide.
  low_ += raise;
  Release((low_ & kRangeTop) != 0);
  const uint32_t window = low_ & (kRangeTop - 1);
  out_.push_back(static_cast<uint8_t>(window >> kRangeByteShift));
  out_.push_back(static_cast<uint8_t>(window >> (kRangeByteShift - 8)));
  out_.push_back(static_cast<uint8_t>(window >> (kRangeByteShift - 16)));
  out_.push_back(static_cast<uint8_t>((window << 1) | lastBit));
  low_ = 0;
  range_ = kRangeTop;
  held_ = 0;
}

} // namespace trackfuse::ape
