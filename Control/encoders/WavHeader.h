#pragma once
// The 28 + F bytes in front of a WAV file's data: RIFF form, "fmt " chunk
// with the F-byte format record, and the "data" chunk header.

#include <cstdint>
#include <vector>

namespace trackfuse {

class WavHeader {
public:
  // The RIFF size field is 32 bits: a file may be at most this long.
  static constexpr uint64_t kMaxFileSize = 0xFFFFFFFFull + 8;

  static uint32_t SizeFor(uint32_t cbFormat) { return cbFormat + 28; }

  // The header of a file of cbFile bytes whose data follows the header.
  static std::vector<uint8_t> Render(const std::vector<uint8_t>& formatRecord, uint64_t cbFile);
  // The header to write before the sizes are known: the RIFF and data sizes
  // are 0xFFFFFFFF, which readers take as "to the end of the file".
  static std::vector<uint8_t> RenderProvisional(const std::vector<uint8_t>& formatRecord);
};

} // namespace trackfuse
