#pragma once
// Fixed-format sense data (response code 0x70), as a drive returns it after
// CHECK CONDITION.

#include <array>
#include <cstdint>
#include <span>

namespace trackfuse::cdrom {

class SenseData {
public:
  static constexpr int kLength = 18;

  static constexpr uint8_t kNotReady = 0x02;
  static constexpr uint8_t kMediumError = 0x03;
  static constexpr uint8_t kIllegalRequest = 0x05;

  SenseData() = default;
  SenseData(uint8_t key, uint8_t asc, uint8_t ascq);

  // As a device returned them: the first kLength bytes at most, the rest zero.
  static SenseData FromBytes(std::span<const uint8_t> bytes);
  // "Medium not present": tray closed or tray open.
  static SenseData NoMedium(bool bTrayOpen);
  static SenseData UnrecoveredReadError(int32_t lLBA);
  static SenseData InvalidOpcode();
  static SenseData InvalidFieldInCdb();
  static SenseData LbaOutOfRange();

  uint8_t Key() const { return bytes_[2] & 0x0F; }
  uint8_t Asc() const { return bytes_[12]; }
  uint8_t Ascq() const { return bytes_[13]; }
  const std::array<uint8_t, kLength>& Bytes() const { return bytes_; }
  // Copies what fits of the sense into dest; returns how many bytes.
  uint32_t CopyTo(std::span<uint8_t> dest) const;

private:
  std::array<uint8_t, kLength> bytes_{};
};

} // namespace trackfuse::cdrom
