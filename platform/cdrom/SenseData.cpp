#include "platform/cdrom/SenseData.h"

#include <algorithm>

#include "platform/common/Endian.h"

namespace trackfuse::cdrom {

SenseData::SenseData(uint8_t key, uint8_t asc, uint8_t ascq) {
  bytes_[0] = 0x70; // current error, fixed format
  bytes_[2] = key & 0x0F;
  // Counts the bytes that follow byte 7.
  bytes_[7] = kLength - 8; // additional sense length
  bytes_[12] = asc;
  bytes_[13] = ascq;
}

SenseData SenseData::FromBytes(std::span<const uint8_t> bytes) {
  SenseData sense;
  std::ranges::copy(bytes.first(std::min<size_t>(bytes.size(), kLength)), sense.bytes_.begin());
  return sense;
}

SenseData SenseData::NoMedium(bool bTrayOpen) {
  return SenseData(kNotReady, 0x3A, bTrayOpen ? 0x02 : 0x01);
}

SenseData SenseData::UnrecoveredReadError(int32_t lLBA) {
  SenseData sense(kMediumError, 0x11, 0x00);
  // The information field holds the failing block; the valid bit says so.
  sense.bytes_[0] |= 0x80;
  // Big-endian in bytes 3 to 6: LBA 1000 is stored as 00 00 03 E8.
  endian::PutBE32(&sense.bytes_[3], static_cast<uint32_t>(lLBA));
  return sense;
}

SenseData SenseData::InvalidOpcode() { return SenseData(kIllegalRequest, 0x20, 0x00); }
SenseData SenseData::InvalidFieldInCdb() { return SenseData(kIllegalRequest, 0x24, 0x00); }
SenseData SenseData::LbaOutOfRange() { return SenseData(kIllegalRequest, 0x21, 0x00); }

uint32_t SenseData::CopyTo(std::span<uint8_t> dest) const {
  const size_t n = std::min<size_t>(dest.size(), kLength);
  std::ranges::copy(std::span(bytes_).first(n), dest.begin());
  return static_cast<uint32_t>(n);
}

} // namespace trackfuse::cdrom
