// The conversion service over coded WAV contents: a format record as a WAV
// file's fmt chunk gives it and the coded data that follows, decoded to PCM
// the way the converter reads sources, and PCM encoded into the same record
// the way the WAV encoder writes targets.
//
// Input: one choice byte, a 16-bit little-endian record length, the record,
// then the data.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Control/stream/mdlFunctions.h"
#include "platform/acm/acm.h"
#include "platform/common/Endian.h"

namespace {

using namespace trackfuse;

[[noreturn]] void Fail(const char* sWhat, unsigned long long a = 0, unsigned long long b = 0) {
  std::fprintf(stderr, "fuzz_coded_wav: %s (%llu, %llu)\n", sWhat, a, b);
  std::abort();
}

// Both readers of the service block the conversion's buffers the same way:
// one header over them, prepared for each call.
class Conversion {
public:
  Conversion(const WAVEFORMATEX& src, const WAVEFORMATEX& dst) {
    HACMSTREAM has = nullptr;
    if (acmStreamOpen(&has, &src, &dst) == MMSYSERR_NOERROR) stream_.reset(has);
  }
  bool IsOpen() const { return stream_ != nullptr; }
  HACMSTREAM Get() const { return stream_.get(); }

  // One call; checks that the counts stay inside the buffers.
  bool Convert(uint8_t* pbSrc, uint32_t cbSrc, uint8_t* pbDst, uint32_t cbDst, uint32_t fdwConvert,
               uint32_t& cbUsed, uint32_t& cbProduced) {
    ACMSTREAMHEADER header;
    header.pbSrc = pbSrc;
    header.cbSrcLength = cbSrc;
    header.pbDst = pbDst;
    header.cbDstLength = cbDst;
    if (acmStreamPrepareHeader(Get(), &header) != MMSYSERR_NOERROR) Fail("prepare refused");
    const MMRESULT r = acmStreamConvert(Get(), &header, fdwConvert);
    acmStreamUnprepareHeader(Get(), &header);
    cbUsed = header.cbSrcLengthUsed;
    cbProduced = header.cbDstLengthUsed;
    if (cbUsed > cbSrc) Fail("took more source than given", cbUsed, cbSrc);
    if (cbProduced > cbDst) Fail("wrote past the destination", cbProduced, cbDst);
    return r == MMSYSERR_NOERROR;
  }

private:
  AcmStreamPtr stream_;
};

// Half a second of output per step, as the converter asks, from a source
// fed in steps of the size the service names; remainders carried.
void DecodeLikeTheConverter(const WAVEFORMATEX& record, const uint8_t* data, size_t size) {
  const WAVEFORMATEX pcm = MakePCMFormat(static_cast<int32_t>(record.nSamplesPerSec),
                                         static_cast<int16_t>(record.nChannels), 16);
  Conversion conversion(record, pcm);
  if (!conversion.IsOpen()) return;
  const uint32_t cbOutputBlock =
      std::max<uint32_t>(pcm.nAvgBytesPerSec / 2 / pcm.nBlockAlign, 1) * pcm.nBlockAlign;
  uint32_t cbSourceBlock = 0;
  if (acmStreamSize(conversion.Get(), cbOutputBlock, &cbSourceBlock, ACM_STREAMSIZEF_DESTINATION) !=
      MMSYSERR_NOERROR)
    return;
  if (cbSourceBlock > 64u << 20) Fail("source block beyond reason", cbSourceBlock);
  std::vector<uint8_t> source(cbSourceBlock), output(cbOutputBlock);
  size_t next = 0;
  uint32_t cbHeld = 0;
  for (size_t nCalls = 0;; ++nCalls) {
    if (nCalls > size + 8) Fail("decoding does not end", nCalls, size);
    const size_t cbTake = std::min<size_t>(cbSourceBlock - cbHeld, size - next);
    std::memcpy(source.data() + cbHeld, data + next, cbTake);
    next += cbTake;
    cbHeld += static_cast<uint32_t>(cbTake);
    const bool bEnd = next == size;
    uint32_t flags = ACM_STREAMCONVERTF_BLOCKALIGN;
    if (nCalls == 0) flags |= ACM_STREAMCONVERTF_START;
    if (bEnd) flags |= ACM_STREAMCONVERTF_END;
    uint32_t cbUsed = 0, cbProduced = 0;
    if (!conversion.Convert(source.data(), cbHeld, output.data(), cbOutputBlock, flags, cbUsed,
                            cbProduced))
      cbUsed = cbHeld; // the block is lost, as the converter loses it
    std::memmove(source.data(), source.data() + cbUsed, cbHeld - cbUsed);
    cbHeld -= cbUsed;
    if (bEnd && cbProduced < cbOutputBlock) break;
    if (cbUsed == 0 && cbProduced == 0 && !bEnd && cbHeld == cbSourceBlock)
      Fail("a full source block converted to nothing and was kept", cbHeld);
  }
}

// 8000-byte blocks of PCM into the record, unconverted bytes carried, then
// drained with the end flag.
void EncodeLikeTheWavEncoder(const WAVEFORMATEX& record, const uint8_t* data, size_t size) {
  const WAVEFORMATEX pcm = MakePCMFormat(static_cast<int32_t>(record.nSamplesPerSec),
                                         static_cast<int16_t>(record.nChannels), 16);
  Conversion conversion(pcm, record);
  if (!conversion.IsOpen()) return;
  constexpr uint32_t kBlock = 8000;
  std::vector<uint8_t> source;
  std::vector<uint8_t> output;
  auto convert = [&](uint32_t flags) {
    uint32_t cbLargest = 0;
    if (acmStreamSize(conversion.Get(), std::max<uint32_t>(static_cast<uint32_t>(source.size()), 1),
                      &cbLargest, ACM_STREAMSIZEF_SOURCE) != MMSYSERR_NOERROR)
      return uint32_t{0};
    output.resize(cbLargest);
    uint32_t cbUsed = 0, cbProduced = 0;
    if (!conversion.Convert(source.data(), static_cast<uint32_t>(source.size()), output.data(),
                            cbLargest, flags, cbUsed, cbProduced))
      cbUsed = static_cast<uint32_t>(source.size());
    source.erase(source.begin(), source.begin() + cbUsed);
    return cbProduced == cbLargest ? cbProduced : 0; // non-zero: the buffer filled
  };
  for (size_t pos = 0; pos < size; pos += kBlock) {
    const size_t cb = std::min<size_t>(kBlock, size - pos);
    source.insert(source.end(), data + pos, data + pos + cb);
    convert(ACM_STREAMCONVERTF_BLOCKALIGN | (pos == 0 ? ACM_STREAMCONVERTF_START : 0));
    if (source.size() > 2 * kBlock + 65536) Fail("the carry keeps growing", source.size());
  }
  for (int round = 0; round < 64; ++round)
    if (!convert(ACM_STREAMCONVERTF_BLOCKALIGN | ACM_STREAMCONVERTF_END)) return;
  Fail("the end flush does not end");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const uint8_t choices = data[0];
  const size_t cbRecord = std::min<size_t>(endian::GetLE16(data + 1), size - 3);
  // The record as the WAV decoder hands it over: the chunk's bytes padded to
  // the fixed part, cbSize cut to what the chunk holds. Held in a block of
  // exactly that size, so reading past it shows under the address sanitizer.
  std::vector<uint8_t> chunk(data + 3, data + 3 + cbRecord);
  if (chunk.size() < sizeof(WAVEFORMATEX)) chunk.resize(sizeof(WAVEFORMATEX), 0);
  const size_t cbExtraHeld = chunk.size() - sizeof(WAVEFORMATEX);
  if (endian::GetLE16(&chunk[16]) > cbExtraHeld)
    endian::PutLE16(&chunk[16], static_cast<uint16_t>(cbExtraHeld));
  const std::vector<uint8_t> record(chunk.begin(), chunk.end());
  const auto* wfx = reinterpret_cast<const WAVEFORMATEX*>(record.data());
  const uint8_t* payload = data + 3 + cbRecord;
  const size_t cbPayload = size - 3 - cbRecord;
  if (choices & 1)
    EncodeLikeTheWavEncoder(*wfx, payload, cbPayload - cbPayload % 2);
  else
    DecodeLikeTheConverter(*wfx, payload, cbPayload);
  return 0;
}
