/*
 * Translates READ TOC replies to and from a block of track descriptors. TocReplyBlock handles the
 * header and the byte counts and hands each 8-byte entry to TocDescriptor, which keeps every
 * address as an LBA and converts only at the edges. Both directions need the same address form,
 * since the bytes do not say which one they hold.
 */
#include "platform/blocks/TocReplyBlock.h"

#include <algorithm>

#include "platform/cdrom/Msf.h"
#include "platform/common/Endian.h"

namespace trackfuse {

namespace {

using namespace endian;

// The data length in bytes 0-1 counts the bytes after itself.
constexpr size_t kDataLengthFieldBytes = 2;
constexpr size_t kAtFirstTrack = 2, kAtLastTrack = 3;
constexpr size_t kAtAdrControl = 1, kAtTrackNumber = 2, kAtAddress = 4;

bool IsTrackNumber(uint8_t n) { return n >= 1 && n <= TocReplyBlock::kHighestTrack; }

} // namespace

TocDescriptor TocDescriptor::Parse(std::span<const uint8_t, kBytes> bytes, TocAddressForm form) {
  TocDescriptor descriptor;
  descriptor.TrackNumber = bytes[kAtTrackNumber];
  // One byte holds both values: 0x14 gives Adr 1 and Control 4.
  descriptor.Adr = bytes[kAtAdrControl] >> 4;
  descriptor.Control = bytes[kAtAdrControl] & 0x0F;
  // An MSF address is a reserved byte, then minute, second and frame.
  descriptor.StartLBA =
      form == TocAddressForm::MSF
          ? cdrom::LbaOfMsf({bytes[kAtAddress + 1], bytes[kAtAddress + 2], bytes[kAtAddress + 3]})
          : static_cast<int32_t>(GetBE32(bytes.data() + kAtAddress));
  return descriptor;
}

std::array<uint8_t, TocDescriptor::kBytes> TocDescriptor::Render(TocAddressForm form) const {
  std::array<uint8_t, kBytes> bytes{};
  // The mask keeps stray high bits of Control out of Adr.
  bytes[kAtAdrControl] = static_cast<uint8_t>((Adr << 4) | (Control & 0x0F));
  bytes[kAtTrackNumber] = TrackNumber;
  if (form == TocAddressForm::MSF) {
    const cdrom::Msf msf = cdrom::MsfOfLba(StartLBA);
    bytes[kAtAddress + 1] = msf.nMinute;
    bytes[kAtAddress + 2] = msf.nSecond;
    bytes[kAtAddress + 3] = msf.nFrame;
  } else {
    // A negative LBA goes out as its two's complement bits, which the cast in Parse turns back.
    PutBE32(bytes.data() + kAtAddress, static_cast<uint32_t>(StartLBA));
  }
  return bytes;
}

std::optional<TocReplyBlock> TocReplyBlock::Parse(std::span<const uint8_t> bytes,
                                                  TocAddressForm form) {
  if (bytes.size() < kHeaderBytes) return std::nullopt;
  TocReplyBlock block;
  block.FirstTrack = bytes[kAtFirstTrack];
  block.LastTrack = bytes[kAtLastTrack];
  if (!IsTrackNumber(block.FirstTrack) || !IsTrackNumber(block.LastTrack) ||
      block.FirstTrack > block.LastTrack)
    return std::nullopt;
  // A stated length of 18 makes 20 valid bytes, so entries are read at 4 and 12. The minimum
  // guards against a reply that states more than was received.
  const size_t cbValid = std::min(bytes.size(), kDataLengthFieldBytes + GetBE16(bytes.data()));
  // Comparing the entry's end drops a cut one: 19 valid bytes yield only the first.
  for (size_t at = kHeaderBytes; at + TocDescriptor::kBytes <= cbValid; at += TocDescriptor::kBytes)
    block.Descriptors.push_back(
        TocDescriptor::Parse(bytes.subspan(at).first<TocDescriptor::kBytes>(), form));
  return block;
}

std::vector<uint8_t> TocReplyBlock::Render(TocAddressForm form) const {
  std::vector<uint8_t> bytes(kHeaderBytes + Descriptors.size() * TocDescriptor::kBytes);
  // With no descriptors the length is 2, for the two track numbers that follow it.
  PutBE16(bytes.data(), static_cast<uint16_t>(bytes.size() - kDataLengthFieldBytes));
  bytes[kAtFirstTrack] = FirstTrack;
  bytes[kAtLastTrack] = LastTrack;
  auto at = bytes.begin() + kHeaderBytes;
  for (const TocDescriptor& descriptor : Descriptors)
    at = std::ranges::copy(descriptor.Render(form), at).out;
  return bytes;
}

} // namespace trackfuse
