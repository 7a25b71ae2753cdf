// The Monkey's Audio reader and decompressor over arbitrary bytes, from
// memory: the headers parsed, every frame's bytes handed out, every
// GetInfo id asked, the PCM decoded to the end or the first damaged frame,
// and a seek into the middle.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/mac/ApeDecompressor.h"
#include "platform/mac/apesdk.h"
#include "platform/mac/file/ApeFileReader.h"
#include "platform/mac/file/MemoryByteSource.h"

namespace {

using namespace trackfuse::ape;

[[noreturn]] void Fail(const char* sWhat, long long a = 0) {
  std::fprintf(stderr, "fuzz_ape_stream: %s (%lld)\n", sWhat, a);
  std::abort();
}

void ReadEveryFrame(const uint8_t* data, size_t size) {
  int error = -1;
  auto reader = ApeFileReader::Open(
      std::make_unique<MemoryByteSource>(std::span<const uint8_t>(data, size)), error);
  if (!reader) {
    if (error == ERROR_SUCCESS) Fail("no reader and no error");
    return;
  }
  std::vector<uint8_t> buffer;
  for (uint32_t i = 0; i < reader->FrameCount() && i < 64; ++i) {
    CodedFrame frame;
    if (reader->ReadFrame(i, buffer, frame) != ERROR_SUCCESS) continue;
    if (frame.bytes.size() < reader->Frames()[i].bytes) Fail("frame shorter than its entry", i);
    volatile uint8_t touch = frame.bytes.empty() ? 0 : frame.bytes.back();
    (void)touch;
  }
}

// Blocks until the end or an error, at most nMaxCalls calls; the count of
// blocks delivered.
int64_t Drain(ApeDecompressor& d, int nMaxCalls) {
  const int blockAlign = static_cast<int>(d.GetInfo(APE_INFO_BLOCK_ALIGN));
  constexpr int kBlocks = 8192;
  std::vector<uint8_t> buffer(size_t(kBlocks) * blockAlign);
  int64_t total = 0;
  for (int i = 0; i < nMaxCalls; ++i) {
    int got = -1;
    const int rc = d.GetData(buffer.data(), kBlocks, &got);
    if (got < 0 || got > kBlocks) Fail("block count", got);
    if (rc != ERROR_SUCCESS) {
      if (got != 0) Fail("blocks with an error", got);
      int again = -1;
      if (d.GetData(buffer.data(), kBlocks, &again) == ERROR_SUCCESS || again != 0)
        Fail("a damaged stream went on");
      break;
    }
    if (got == 0) break;
    total += got;
  }
  return total;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ReadEveryFrame(data, size);

  int error = -1;
  auto decompressor = ApeDecompressor::Open(
      std::make_unique<MemoryByteSource>(std::span<const uint8_t>(data, size)), error);
  if (!decompressor) {
    if (error == ERROR_SUCCESS) Fail("no decompressor and no error");
    return 0;
  }
  for (int field = APE_INFO_FILE_VERSION; field <= APE_DECOMPRESS_LENGTH_MS; ++field)
    (void)decompressor->GetInfo(field);
  const int64_t total = decompressor->GetInfo(APE_INFO_TOTAL_BLOCKS);
  const int64_t delivered = Drain(*decompressor, 64);
  if (delivered > total) Fail("more blocks than the file has", delivered);
  if (decompressor->Seek(total / 2) == ERROR_SUCCESS) {
    if (decompressor->GetInfo(APE_DECOMPRESS_CURRENT_BLOCK) != total / 2) Fail("seek missed");
    Drain(*decompressor, 4);
  }
  if (decompressor->Seek(total + 1) == ERROR_SUCCESS) Fail("seek past the end accepted");
  return 0;
}
