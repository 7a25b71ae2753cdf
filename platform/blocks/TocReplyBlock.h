#pragma once
// The table-of-contents reply of READ TOC, format 0: a 4-byte header (data
// length, first and last track), then 8-byte track descriptors ending with
// the lead-out (track 0xAA). The request picks LBA or MSF addresses; the
// CD-ROM driver's TOC read answers with the same bytes in MSF. The device
// layer renders it for its drives, the CD reader parses what drives send.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace trackfuse {

enum class TocAddressForm { LBA, MSF };

struct TocDescriptor {
  static constexpr size_t kBytes = 8;
  static constexpr uint8_t kLeadOutTrack = 0xAA;

  uint8_t TrackNumber = 0;
  uint8_t Adr = 1; // the Q channel holds the position
  uint8_t Control = 0;
  // MSF addresses reach from -45150 (90:00:00) to 404849 (89:59:74).
  int32_t StartLBA = 0;

  static TocDescriptor Parse(std::span<const uint8_t, kBytes> bytes, TocAddressForm form);
  std::array<uint8_t, kBytes> Render(TocAddressForm form) const;

  bool operator==(const TocDescriptor&) const = default;
};

struct TocReplyBlock {
  static constexpr size_t kHeaderBytes = 4;
  static constexpr size_t kMaxDescriptors = 100;
  // The header and room for 100 descriptors: what every TOC request asks for.
  static constexpr size_t kMaxBytes = kHeaderBytes + kMaxDescriptors * TocDescriptor::kBytes;
  static constexpr uint8_t kHighestTrack = 99;

  uint8_t FirstTrack = 0;
  uint8_t LastTrack = 0;
  std::vector<TocDescriptor> Descriptors;

  // The descriptors are the whole ones within the valid bytes: the smaller
  // of the span and what the data length counts. Nothing when the header is
  // cut, or its first or last track lies outside 1 to 99 or the first is
  // above the last.
  static std::optional<TocReplyBlock> Parse(std::span<const uint8_t> bytes, TocAddressForm form);
  // The data length counts the descriptors given.
  std::vector<uint8_t> Render(TocAddressForm form) const;

  bool operator==(const TocReplyBlock&) const = default;
};

} // namespace trackfuse
