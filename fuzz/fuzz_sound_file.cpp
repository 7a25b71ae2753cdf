// The sound-file decoder over arbitrary file contents: libsndfile's readers
// of AU, AIFF, VOC, VOX and FLAC, and the decoder's read, frame and seek
// arithmetic around them.
//
// Input: one byte that chooses the file name's extension, then the file.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Control/decoders/DecSND.h"
#include "fuzz/FuzzSupport.h"

namespace {

using namespace trackfuse;

[[noreturn]] void Fail(const char* sWhat, long long a = 0) {
  std::fprintf(stderr, "fuzz_sound_file: %s (%lld)\n", sWhat, a);
  std::abort();
}

// Reads to the end in pieces of cbPiece bytes; every read keeps inside the
// buffer, and one that does not end delivers something.
void ReadToEnd(DecSND& dec, int32_t cbPiece, size_t nMaxReads) {
  std::vector<uint8_t> buf(static_cast<size_t>(cbPiece));
  for (size_t nReads = 0;; ++nReads) {
    if (nReads > nMaxReads) return; // a header may claim far more than is there
    int32_t cbRead = -1;
    const int32_t result = dec.Read(buf.data(), cbPiece, cbRead);
    if (cbRead < 0 || cbRead > cbPiece) Fail("read outside the buffer", cbRead);
    if (result != STRM_OK) return;
    if (cbRead == 0 && cbPiece > 1) Fail("a read that goes on delivered nothing");
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static DecSND dec; // reused across inputs, as the component reuses it
  static const std::vector<std::string> extensions = dec.Extensions();
  const std::string sPath =
      fuzz::ScratchDir::Get().File("input." + extensions[data[0] % extensions.size()]);
  if (!fuzz::WriteWholeFile(sPath, data + 1, size - 1)) return 0;
  const int32_t result = dec.OpenSource(sPath);
  std::remove(sPath.c_str());
  if (result != STRM_OK) return 0;

  const WAVEFORMATEX* wfx = dec.WFXPointer();
  // 16-bit PCM, or 24-bit for 24 and 32-bit integer sources.
  if ((wfx->wBitsPerSample != 16 && wfx->wBitsPerSample != 24) ||
      wfx->nBlockAlign != wfx->wBitsPerSample / 8 * wfx->nChannels)
    Fail("not 16 or 24-bit PCM", wfx->nBlockAlign);
  volatile int64_t sink = int64_t{dec.Duration()} + dec.Bitrate() + dec.Position();
  if (dec.Position() != 0) Fail("not at the start", dec.Position());

  // Odd pieces split frames; far more reads than the input could fill end
  // the run of decoders that make much out of little.
  const size_t nMaxReads = size * 8 + 64;
  ReadToEnd(dec, 4099, nMaxReads);
  for (int32_t lPercent : {50, 100, 101, -1, 0})
    dec.SeekTo(lPercent, SEEK_PERCENT);
  ReadToEnd(dec, 6, nMaxReads);
  for (int32_t lSeconds : {0, 1, dec.Duration() / 1000, -1}) {
    dec.SeekTo(lSeconds, SEEK_SECONDS);
    uint8_t buf[4096];
    int32_t cbRead = 0;
    dec.Read(buf, sizeof buf, cbRead);
    sink = sink + dec.Position() + cbRead + dec.EndOfStream();
  }
  dec.CloseSource();
  return 0;
}
