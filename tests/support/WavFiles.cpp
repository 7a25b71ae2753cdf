/*
 * Builds RIFF/WAVE files in memory and pulls single chunks back out of files on disk. Fmt adds an
 * empty "fmt " entry that only holds a place in the chunk list; Build fills it from fmt_, so
 * FmtFields and FmtSize can still change the header after it was added. WavChunk walks the chunks
 * without using the builder.
 */
#include "tests/support/WavFiles.h"

#include <algorithm>

#include "platform/common/Endian.h"

namespace trackfuse::test {

WavBuilder& WavBuilder::Fmt(uint16_t wFormatTag, uint16_t nChannels, uint32_t nSamplesPerSec,
                            uint16_t wBitsPerSample) {
  // Counts whole bytes per sample: 16 bits and 2 channels give 4, while 4 bits give 0.
  uint16_t nBlockAlign = static_cast<uint16_t>(wBitsPerSample / 8 * nChannels);
  fmt_.clear();
  AppendLE16(fmt_, wFormatTag);
  AppendLE16(fmt_, nChannels);
  AppendLE32(fmt_, nSamplesPerSec);
  AppendLE32(fmt_, nSamplesPerSec * nBlockAlign);
  AppendLE16(fmt_, nBlockAlign);
  AppendLE16(fmt_, wBitsPerSample);
  chunks_.emplace_back("fmt ", Bytes{});
  return *this;
}

// Writes in place at offsets 8 and 12, so fmt_ must already hold 14 bytes: call it after Fmt and
// before any FmtSize that cuts shorter.
WavBuilder& WavBuilder::FmtFields(uint32_t nAvgBytesPerSec, uint16_t nBlockAlign) {
  endian::PutLE32(&fmt_[8], nAvgBytesPerSec);
  endian::PutLE16(&fmt_[12], nBlockAlign);
  return *this;
}

WavBuilder& WavBuilder::FmtSize(uint32_t cbFmt) {
  fmt_.resize(cbFmt, 0);
  return *this;
}

WavBuilder& WavBuilder::Data(const Bytes& data) { return Chunk("data", data); }

WavBuilder& WavBuilder::Chunk(const std::string& id, const Bytes& contents) {
  chunks_.emplace_back(id, contents);
  return *this;
}

Bytes WavBuilder::Build() const {
  Bytes body;
  for (const auto& [id, contents] : chunks_) {
    const Bytes& c = id == "fmt " && contents.empty() ? fmt_ : contents;
    body.insert(body.end(), id.begin(), id.end());
    AppendLE32(body, static_cast<uint32_t>(c.size()));
    body.insert(body.end(), c.begin(), c.end());
    // The pad byte is left out of the chunk's own size but counts in the RIFF size: a lone chunk
    // of 3 bytes makes a body of 12 and a RIFF size of 16.
    if (c.size() % 2) body.push_back(0);
  }
  Bytes out{'R', 'I', 'F', 'F'};
  AppendLE32(out, static_cast<uint32_t>(body.size() + 4));
  out.insert(out.end(), {'W', 'A', 'V', 'E'});
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

Bytes WavChunk(const std::string& sPath, const std::string& id) {
  Bytes file = ReadFileBytes(sPath);
  if (file.size() < 12 || id.size() != 4) return {};
  size_t pos = 12;
  while (pos + 8 <= file.size()) {
    uint32_t size = endian::GetLE32(&file[pos + 4]);
    if (endian::IsFourCC(&file[pos], id)) {
      size_t end = std::min(file.size(), pos + 8 + size_t{size});
      return Bytes(file.begin() + static_cast<long>(pos + 8),
                   file.begin() + static_cast<long>(end));
    }
    pos += 8 + size_t{size} + (size & 1);
  }
  return {};
}

} // namespace trackfuse::test
