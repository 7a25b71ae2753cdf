#pragma once
// The sample layout of an uncompressed format record, checked: plain PCM,
// IEEE float, or an extensible record with one of those as its SubFormat.

#include <cstdint>
#include <optional>

#include "platform/acm/mmreg.h"

namespace trackfuse {

enum class PcmEncoding { Integer, Float };

struct PcmFormat {
  PcmEncoding encoding = PcmEncoding::Integer;
  uint16_t cbSample = 0;   // bytes per sample in the stream (the container)
  uint16_t nValidBits = 0; // significant bits, left-justified in the container
  uint16_t nChannels = 0;
  uint32_t nSamplesPerSec = 0;
  // The extensible record's speaker positions; 0 when the record has none.
  uint32_t dwChannelMask = 0;

  // Null for records that are not uncompressed audio this driver can read
  // sample by sample: unknown codes, a rate or channel count out of bounds,
  // widths other than 8/16/24/32-bit integer or 32/64-bit float, a block
  // align that is not the frame size.
  static std::optional<PcmFormat> From(const WAVEFORMATEX& wfx);
  // The record names integer PCM or float samples, plain or extensible,
  // whether or not its other fields make sense.
  static bool IsUncompressed(const WAVEFORMATEX& wfx);

  uint32_t CbFrame() const { return uint32_t{cbSample} * nChannels; }
  // Same bytes for the same audio: a conversion between them is a copy.
  bool SameLayout(const PcmFormat& other) const {
    return encoding == other.encoding && cbSample == other.cbSample &&
           nValidBits == other.nValidBits && nChannels == other.nChannels &&
           nSamplesPerSec == other.nSamplesPerSec;
  }
};

// True when a conversion from src to dst hands the bytes on unchanged: it
// may then run in place, source and destination one buffer.
bool ConvertsAsCopy(const WAVEFORMATEX& src, const WAVEFORMATEX& dst);

// A plain integer PCM record (cbSize 0).
WAVEFORMATEX PcmRecord(uint32_t nSamplesPerSec, uint16_t wBitsPerSample, uint16_t nChannels);

} // namespace trackfuse
