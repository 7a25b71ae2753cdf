// The Ogg Vorbis encoder over blocks of any size and contents, as a join
// hands them over: every block held in memory of exactly its size, so a read
// past it shows under the address sanitizer.
//
// Input: a settings byte (bit 0 stereo, bits 1-3 the rate, bit 4 bitrate
// mode), a quality byte, then blocks, each a 16-bit little-endian length and
// up to that many bytes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "Control/encoders/EncOGG.h"
#include "fuzz/FuzzSupport.h"
#include "platform/common/Endian.h"

namespace {

using namespace trackfuse;

[[noreturn]] void Fail(const char* sWhat, long long a = 0) {
  std::fprintf(stderr, "fuzz_ogg_encode: %s (%lld)\n", sWhat, a);
  std::abort();
}

constexpr int32_t kRates[8] = {8000, 11025, 16000, 22050, 32000, 44100, 48000, 96000};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  static EncOGG enc; // reused run after run, as the control reuses it
  const uint8_t settings = data[0];
  const int16_t nChannels = (settings & 1) ? 2 : 1;
  const int32_t lRate = kRates[(settings >> 1) & 7];
  enc.EncoderMode((settings & 16) ? 0 : 1);
  enc.BitrateNominal(lRate >= 32000 ? 128000 : 32000);
  enc.Quality(data[1] / 255.0f);

  const std::string sPath = fuzz::ScratchDir::Get().File("out.ogg");
  int32_t cbWanted = 0;
  if (enc.Init(sPath, lRate, nChannels, 16, cbWanted) != 0) return 0;
  if (cbWanted != EncOGG::kBlockSize) Fail("block size", cbWanted);

  size_t pos = 2;
  while (pos + 2 <= size) {
    const size_t cbBlock = std::min<size_t>(endian::GetLE16(data + pos), size - pos - 2);
    const std::vector<uint8_t> block(data + pos + 2, data + pos + 2 + cbBlock);
    pos += 2 + cbBlock;
    const int32_t r = enc.Encode(block.data(), static_cast<int32_t>(block.size()));
    if (r != 0 && !(r == EncOGG::kErrEmptyBlock && block.empty())) Fail("Encode", r);
  }
  if (const int32_t r = enc.DeInit(); r != 0) Fail("DeInit", r);

  FILE* f = std::fopen(sPath.c_str(), "rb");
  if (!f) Fail("no output");
  char magic[4] = {};
  const bool bOgg = std::fread(magic, 1, 4, f) == 4 && magic[0] == 'O' && magic[1] == 'g' &&
                    magic[2] == 'g' && magic[3] == 'S';
  std::fseek(f, 0, SEEK_END);
  const long cbFile = std::ftell(f);
  std::fclose(f);
  if (!bOgg) Fail("output does not start with a page");
  // The pages after the headers are counted, the headers are not.
  if (enc.BytesProcessed() >= static_cast<double>(cbFile)) Fail("count past the file", cbFile);
  return 0;
}
