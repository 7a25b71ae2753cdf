// Two-step conversions: a codec that only takes and gives 16-bit PCM at its
// own rate and channel count, reached from other PCM through the converter.

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/acm/AcmDriverRegistry.h"
#include "platform/acm/PcmDriver.h"
#include "tests/acm/AcmTestSupport.h"
#include "tests/support/PcmSamples.h"
#include "tests/support/TestFiles.h"

namespace trackfuse::test {
namespace {

// Checks that the registry can join the PCM converter to a codec that knows a single PCM format.
// RegistryWithBlockCodec holds PcmDriver and BlockDriver, and its Open returns one IAcmCodec
// covering both steps. RunCodec drives such a codec to the end of its data. The first test
// compares the chained encoder's output, with the inversion undone, against the converter run
// alone, and then decodes back. The second checks that the chain's own size estimate holds in a
// single call.
constexpr uint16_t kBlockTag = 0x7E57;
constexpr uint16_t kFramesPerBlock = 100;

// A stand-in for a block codec: 16-bit mono at 8 kHz in blocks of 100
// frames, each byte inverted so that a missed step shows. A short last block
// is padded with silence at the end.
class BlockCodec final : public IAcmCodec {
public:
  // One block beyond the whole ones leaves room for a padded tail: 450 source bytes give 2 + 1
  // blocks, 600 bytes. An exact multiple gets a spare block.
  uint64_t MaxDestinationBytes(uint64_t cbSource) const override {
    return (cbSource / kBlockBytes + 1) * kBlockBytes;
  }
  // Holds back the block that MaxDestinationBytes adds, so the two agree: 8000 bytes allow 39
  // blocks, 7800 source bytes, whose bound is 8000 again. Below two blocks the answer is 0.
  uint64_t MaxSourceBytes(uint64_t cbDestination) const override {
    return cbDestination < 2 * kBlockBytes ? 0 : (cbDestination / kBlockBytes - 1) * kBlockBytes;
  }
  uint32_t SourceBlockBytes() const override { return kBlockBytes; }
  // Convert holds nothing between calls, so no output can be waiting and Reset has nothing to
  // clear.
  bool HasPendingOutput() const override { return false; }
  void Reset() override {}
  MMRESULT Convert(AcmConvertIo& io, uint32_t fdwConvert) override {
    uint32_t nBlocks = std::min(io.cbSrc, io.cbDst) / kBlockBytes;
    for (uint32_t i = 0; i < nBlocks * kBlockBytes; ++i)
      io.pbDst[i] = ~io.pbSrc[i];
    io.cbSrcUsed = io.cbDstUsed = nBlocks * kBlockBytes;
    const uint32_t cbTail = io.cbSrc - io.cbSrcUsed;
    // A remainder of a block or more means the destination filled up, so it stays unconsumed for a
    // later call, as does a tail without room for its block. The check for an empty tail matters
    // too: RunCodec ends with an END call that has no source, and that call must not add a silent
    // block.
    if ((fdwConvert & ACM_STREAMCONVERTF_END) && cbTail < kBlockBytes && cbTail > 0 &&
        io.cbDst - io.cbDstUsed >= kBlockBytes) {
      uint8_t* out = io.pbDst + io.cbDstUsed;
      // 0xFF is an inverted zero byte, so the padding decodes to silence.
      std::fill_n(out, kBlockBytes, uint8_t{0xFF});
      for (uint32_t i = 0; i < cbTail; ++i)
        out[i] = ~io.pbSrc[io.cbSrcUsed + i];
      io.cbSrcUsed += cbTail;
      io.cbDstUsed += kBlockBytes;
    }
    return MMSYSERR_NOERROR;
  }

private:
  static constexpr uint32_t kBlockBytes = kFramesPerBlock * 2;
};

FormatRecord BlockFormat() {
  FormatRecord f = MakeFormat(kBlockTag, 1, 8000, 0);
  // The record states 0 bits a sample, so the block size and byte rate are written out: 100 frames
  // x 2 bytes, and 8000 x 2 bytes a second.
  f.Wfx()->nBlockAlign = kFramesPerBlock * 2;
  f.Wfx()->nAvgBytesPerSec = 16000;
  return f;
}

bool IsPcm16Mono8k(const WAVEFORMATEX& wfx) {
  return wfx.wFormatTag == WAVE_FORMAT_PCM && wfx.nChannels == 1 && wfx.nSamplesPerSec == 8000 &&
         wfx.wBitsPerSample == 16;
}

class BlockDriver final : public IAcmDriver {
public:
  const AcmDriverDetails& Details() const override { return details_; }
  const std::vector<AcmFormatTagDetails>& FormatTags() const override { return tags_; }
  std::vector<AcmFormatDetails> Formats(uint32_t) const override { return {}; }
  std::unique_ptr<IAcmCodec> Open(const WAVEFORMATEX& src, const WAVEFORMATEX& dst) const override {
    // One class serves both directions, because inverting a byte twice restores it.
    if (IsPcm16Mono8k(src) && dst.wFormatTag == kBlockTag) return std::make_unique<BlockCodec>();
    if (src.wFormatTag == kBlockTag && IsPcm16Mono8k(dst)) return std::make_unique<BlockCodec>();
    return nullptr;
  }

private:
  AcmDriverDetails details_;
  std::vector<AcmFormatTagDetails> tags_;
};

AcmDriverRegistry RegistryWithBlockCodec() {
  std::vector<std::unique_ptr<IAcmDriver>> drivers;
  drivers.push_back(std::make_unique<PcmDriver>());
  drivers.push_back(std::make_unique<BlockDriver>());
  return AcmDriverRegistry(std::move(drivers));
}

// Runs a codec over data in source pieces of cbPiece, then END until dry.
Bytes RunCodec(IAcmCodec& codec, const Bytes& data, uint32_t cbPiece) {
  Bytes all, out(static_cast<size_t>(codec.MaxDestinationBytes(cbPiece)));
  size_t next = 0;
  codec.Reset();
  // The count bounds the loop, so a codec that makes no progress fails the later comparisons
  // instead of hanging the test.
  for (int guard = 0; guard < 100000; ++guard) {
    AcmConvertIo io;
    io.pbSrc = data.data() + next;
    io.cbSrc = static_cast<uint32_t>(std::min<size_t>(cbPiece, data.size() - next));
    io.pbDst = out.data();
    io.cbDst = static_cast<uint32_t>(out.size());
    const bool bEnd = next + io.cbSrc == data.size();
    EXPECT_EQ(
        codec.Convert(io, ACM_STREAMCONVERTF_BLOCKALIGN | (bEnd ? ACM_STREAMCONVERTF_END : 0)),
        MMSYSERR_NOERROR);
    all.insert(all.end(), out.begin(), out.begin() + io.cbDstUsed);
    // Source the codec did not take is offered again at the start of the next piece.
    next += io.cbSrcUsed;
    if (bEnd && io.cbSrcUsed == io.cbSrc && io.cbDstUsed == 0 && !codec.HasPendingOutput()) break;
  }
  return all;
}

TEST(AcmCodecChain, EncodesFromAnotherRateAndDecodesBack) {
  const AcmDriverRegistry registry = RegistryWithBlockCodec();
  const FormatRecord cd = MakeFormat(WAVE_FORMAT_PCM, 2, 44100, 16);
  const FormatRecord pcm8k = MakeFormat(WAVE_FORMAT_PCM, 1, 8000, 16);
  const FormatRecord block = BlockFormat();
  const Bytes data = SinePcm16(44100, 2, 44100);

  // The converter alone gives the PCM the codec sees.
  auto direct = registry.Open(*cd.Wfx(), *pcm8k.Wfx());
  ASSERT_NE(direct, nullptr);
  const Bytes mid = RunCodec(*direct, data, 17640);

  auto encoder = registry.Open(*cd.Wfx(), *block.Wfx());
  ASSERT_NE(encoder, nullptr);
  const Bytes coded = RunCodec(*encoder, data, 17640);
  // The coded size is the PCM size rounded up to whole 200-byte blocks: 16010 bytes would give
  // 16200.
  ASSERT_EQ(coded.size(), (mid.size() + 199) / 200 * 200);
  for (size_t i = 0; i < mid.size(); ++i)
    ASSERT_EQ(uint8_t(~coded[i]), mid[i]) << "byte " << i;

  // And back: blocks to 8 kHz PCM to CD audio.
  auto decoder = registry.Open(*block.Wfx(), *cd.Wfx());
  ASSERT_NE(decoder, nullptr);
  const Bytes decoded = RunCodec(*decoder, coded, 1000);
  // A decoded frame is 4 bytes and a coded one 2, so frame counts are compared: 8000 frames at 8
  // kHz become 44100, give or take one.
  EXPECT_NEAR(double(decoded.size() / 4), double(coded.size() / 2) * 44100 / 8000, 1.0);

  // Nothing turns one coded format into another.
  EXPECT_EQ(registry.Open(*block.Wfx(), *block.Wfx()), nullptr);
}

TEST(AcmCodecChain, SizedDestinationHoldsBothSteps) {
  const AcmDriverRegistry registry = RegistryWithBlockCodec();
  const FormatRecord src = MakeFormat(WAVE_FORMAT_PCM, 1, 22050, 8);
  const FormatRecord block = BlockFormat();
  auto encoder = registry.Open(*src.Wfx(), *block.Wfx());
  ASSERT_NE(encoder, nullptr);
  const uint64_t cbDst = 8000; // half a second of blocks
  const uint64_t cbSrc = encoder->MaxSourceBytes(cbDst);
  ASSERT_GT(cbSrc, 0u);
  Bytes data(static_cast<size_t>(cbSrc), 0x90), out(cbDst);
  AcmConvertIo io;
  io.pbSrc = data.data();
  io.cbSrc = static_cast<uint32_t>(cbSrc);
  io.pbDst = out.data();
  io.cbDst = static_cast<uint32_t>(cbDst);
  encoder->Reset();
  ASSERT_EQ(encoder->Convert(io, ACM_STREAMCONVERTF_BLOCKALIGN | ACM_STREAMCONVERTF_END),
            MMSYSERR_NOERROR);
  // The whole source taken and nothing pending after one END call shows that the estimate allowed
  // for the resampler's output as well as the last padded block.
  EXPECT_EQ(io.cbSrcUsed, io.cbSrc);
  EXPECT_FALSE(encoder->HasPendingOutput());
}

} // namespace
} // namespace trackfuse::test
