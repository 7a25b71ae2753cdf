#pragma once
// The 44-byte file that stands for one audio track of a disc: a RIFF form
// "CDDA" whose "fmt " chunk names the disc by its serial and the track by
// number, start and length, in sectors and as MSF addresses.

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "Control/cd/mdlCD.h"

namespace trackfuse {

struct CdTrackFile {
  static constexpr size_t kBytes = 44;
  static constexpr uint16_t kVersion = 1;

  uint16_t TrackNumber = 0;
  uint32_t DiscSerial = 0;
  uint32_t StartLBA = 0;
  uint32_t LengthSectors = 0;
  // Start as an MSF address (LBA + 150); length as a plain count in MSF form.
  MSFAddress StartMSF;
  MSFAddress LengthMSF;

  // nothing unless the bytes have the form: "RIFF" of 36 bytes, "CDDA",
  // "fmt " of 24 bytes, version 1.
  static std::optional<CdTrackFile> Parse(std::span<const uint8_t> bytes);
  std::array<uint8_t, kBytes> Render() const;

  // Where the track starts and how many sectors it has, by its MSF fields.
  int32_t StartFromMSF() const { return MSFToLBA(StartMSF); }
  int32_t LengthFromMSF() const { return MSFToLBA(LengthMSF) + kMsfFramesBeforeLba0; }
};

} // namespace trackfuse
