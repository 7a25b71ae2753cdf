#pragma once
// The 28 + F bytes in front of a WAV file's data: RIFF form, "fmt " chunk
// with the F-byte format record, and the "data" chunk header; or, for a file
// past what RIFF sizes reach, the RF64 form (EBU Tech 3306) with its "ds64"
// chunk of 64-bit sizes before the format chunk.

#include <cstdint>
#include <vector>

namespace trackfuse {

class WavHeader {
public:
  // The RIFF size field is 32 bits: a file may be at most this long.
  static constexpr uint64_t kMaxFileSize = 0xFFFFFFFFull + 8;
  // The ds64 chunk an RF64 header has in front of the format chunk: header,
  // form and data sizes, sample count and an empty table.
  static constexpr uint32_t kDs64ChunkSize = 8 + 28;

  static uint32_t SizeFor(uint32_t cbFormat) { return cbFormat + 28; }
  static uint32_t Rf64SizeFor(uint32_t cbFormat) { return SizeFor(cbFormat) + kDs64ChunkSize; }

  // The header of a file of cbFile bytes whose data follows the header.
  static std::vector<uint8_t> Render(const std::vector<uint8_t>& formatRecord, uint64_t cbFile);
  // The header to write before the sizes are known: the RIFF and data sizes
  // are 0xFFFFFFFF, which readers take as "to the end of the file".
  static std::vector<uint8_t> RenderProvisional(const std::vector<uint8_t>& formatRecord);
  // The RF64 header of cbData bytes of data holding nSamples sample frames:
  // the 32-bit sizes are 0xFFFFFFFF, the real ones are in ds64.
  static std::vector<uint8_t> RenderRf64(const std::vector<uint8_t>& formatRecord, uint64_t cbData,
                                         uint64_t nSamples);
};

} // namespace trackfuse
