// RIFF chunk lookup and the WAV decoder over arbitrary file contents.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Control/decoders/DecWAV.h"
#include "Control/stream/mdlFunctions.h"
#include "fuzz/FuzzSupport.h"

namespace {

// Touches every byte the format record claims to have, so that a record
// shorter than its cbSize shows up under the address sanitizer.
unsigned SumFormatBytes(const trackfuse::WAVEFORMATEX* wfx) {
  const auto* p = reinterpret_cast<const uint8_t*>(wfx);
  unsigned sum = 0;
  for (size_t i = 0; i < sizeof(trackfuse::WAVEFORMATEX) + wfx->cbSize; ++i)
    sum += p[i];
  return sum;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace trackfuse;
  static const std::string sPath = fuzz::ScratchDir::Get().File("input.wav");
  if (!fuzz::WriteWholeFile(sPath, data, size)) return 0;
  for (const char* sId : {"fmt ", "data", "LIST", "junk"})
    FindRiffChunk(sPath, sId);

  static DecWAV dec; // reused across inputs, as the component reuses it
  if (dec.OpenSource(sPath) != STRM_OK) return 0;
  volatile unsigned sink = SumFormatBytes(dec.WFXPointer());
  sink = sink + static_cast<unsigned>(dec.Duration() + dec.Bitrate() + dec.Position());

  uint8_t buf[4096];
  // The data is never longer than the input: reading must end, and never
  // stall on empty successful reads.
  for (size_t nReads = 0;; ++nReads) {
    if (nReads > size / 512 + 1) std::abort();
    int32_t cbRead = 0;
    if (dec.Read(buf, 512, cbRead) != STRM_OK) break;
    if (cbRead == 0) std::abort();
  }
  for (int32_t lPercent : {50, 100, 101, -1})
    dec.SeekTo(lPercent, SEEK_PERCENT);
  for (int32_t lSeconds : {0, 1, dec.Duration() / 1000}) {
    dec.SeekTo(lSeconds, SEEK_SECONDS);
    int32_t cbRead = 0;
    dec.Read(buf, sizeof buf, cbRead);
    sink = sink + static_cast<unsigned>(dec.Position() + cbRead);
  }
  dec.CloseSource();
  return 0;
}
