#pragma once
// RIFF/WAVE files for the suites: built chunk by chunk, and their chunks read
// back with a little parser of their own.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/TestFiles.h"

namespace trackfuse::test {

// A RIFF/WAVE file made chunk by chunk, so tests can build broken ones too.
class WavBuilder {
public:
  WavBuilder& Fmt(uint16_t wFormatTag, uint16_t nChannels, uint32_t nSamplesPerSec,
                  uint16_t wBitsPerSample);
  // Overrides the two derived fields after Fmt.
  WavBuilder& FmtFields(uint32_t nAvgBytesPerSec, uint16_t nBlockAlign);
  // A format chunk of exactly this many bytes (truncated or zero-padded).
  WavBuilder& FmtSize(uint32_t cbFmt);
  WavBuilder& Data(const Bytes& data);
  WavBuilder& Chunk(const std::string& id, const Bytes& contents);
  // Chunks are written in the order they were added; fmt first if added first.
  Bytes Build() const;
  void Write(const std::string& sPath) const { WriteFileBytes(sPath, Build()); }

private:
  Bytes fmt_;
  std::vector<std::pair<std::string, Bytes>> chunks_;
};

// The contents of the first chunk called id in a RIFF/WAVE file, read with an
// independent little parser (cut at the end of the file); empty when absent.
Bytes WavChunk(const std::string& sPath, const std::string& id);
inline Bytes WavDataChunk(const std::string& sPath) { return WavChunk(sPath, "data"); }

} // namespace trackfuse::test
