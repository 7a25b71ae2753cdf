#pragma once
// The 44-byte file that stands for one audio track of a disc: a RIFF form
// "CDDA" whose "fmt " chunk names the disc by its serial and the track by
// number, start and length, in sectors and as MSF addresses. The device
// layer writes it, the CD decoder reads it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "platform/cdrom/Msf.h"

namespace trackfuse {

struct CdTrackFile {
  static constexpr size_t kBytes = 44;
  static constexpr uint16_t kVersion = 1;

  uint16_t TrackNumber = 0;
  uint32_t DiscSerial = 0;
  uint32_t StartLBA = 0;
  uint32_t LengthSectors = 0;
  // Start as an MSF address (LBA + 150); length as a plain count in MSF form.
  cdrom::Msf StartMSF;
  cdrom::Msf LengthMSF;

  // The file of a track of the disc with that serial, both forms filled in.
  static CdTrackFile ForTrack(uint16_t nNumber, int32_t lStartLBA, int32_t lSectors,
                              uint32_t lDiscSerial);

  // Nothing unless the bytes have the form: "RIFF" of 36 bytes, "CDDA",
  // "fmt " of 24 bytes, version 1.
  static std::optional<CdTrackFile> Parse(std::span<const uint8_t> bytes);
  std::array<uint8_t, kBytes> Render() const;
};

} // namespace trackfuse
