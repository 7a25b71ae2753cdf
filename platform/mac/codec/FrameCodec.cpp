#include "platform/mac/codec/FrameCodec.h"

#include <algorithm>
#include <cstring>

#include "platform/mac/codec/FrameCrc.h"
#include "platform/mac/codec/FramePredictor.h"
#include "platform/mac/codec/LegacyResidualDecoder.h"
#include "platform/mac/codec/NNFilterCascade.h"
#include "platform/mac/codec/PcmSamples.h"
#include "platform/mac/codec/RangeDecoder.h"
#include "platform/mac/codec/RangeEncoder.h"
#include "platform/mac/codec/ResidualCoder.h"
#include "platform/mac/codec/RiceState.h"
#include "platform/mac/codec/StereoTransform.h"

namespace trackfuse::ape {

namespace {

constexpr int kEncodedVersion = 3990;
constexpr int kOldestDecodedVersion = 3950;

// The frame word's top bit: a flags word follows.
constexpr uint32_t kHasFlags = 0x80000000u;
// Flags: the channels that are silent, and a stereo frame coded as one
// channel for both.
constexpr uint32_t kFirstSilent = 1;
constexpr uint32_t kBothSilent = 3;
constexpr uint32_t kPseudoStereo = 4;

// A coder with no symbols: the skipped byte and one window.
constexpr size_t kEmptyCoderBytes = 5;

// Blocks coded per pass: the planes stay small and in cache.
constexpr size_t kRunBlocks = 4096;

void AppendBigEndian32(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(static_cast<uint8_t>(value >> shift));
}

bool ReadBigEndian32(std::span<const uint8_t> bytes, size_t& at, uint32_t& value) {
  if (bytes.size() - at < 4) return false;
  value = 0;
  for (int i = 0; i < 4; ++i)
    value = (value << 8) | bytes[at++];
  return true;
}

bool KnowsShape(const StreamParams& params) {
  return (params.channels == 1 || params.channels == 2) &&
         NNFilterCascade::KnowsLevel(params.compressionLevel);
}

// One pass's samples of each coded channel.
struct Planes {
  explicit Planes(int channels) : first(kRunBlocks), second(channels == 2 ? kRunBlocks : 0) {}
  int32_t* Second() { return second.empty() ? nullptr : second.data(); }
  std::vector<int32_t> first;
  std::vector<int32_t> second;
};

// What either direction keeps from frame to frame.
struct CodecState {
  explicit CodecState(const StreamParams& p)
      : params(p), samples(p.channels, p.bitsPerSample), planes(p.channels) {}
  StreamParams params;
  PcmSamples samples;
  Planes planes;
};

} // namespace

struct FrameEncoder::State : CodecState {
  using CodecState::CodecState;
};

FrameEncoder::FrameEncoder(const StreamParams& params) : state_(new State(params)) {}
FrameEncoder::~FrameEncoder() = default;

bool FrameEncoder::Supports(const StreamParams& params) {
  return KnowsShape(params) && params.version == kEncodedVersion &&
         (params.bitsPerSample == 8 || params.bitsPerSample == 16);
}

bool FrameEncoder::Encode(std::span<const uint8_t> pcm, uint32_t blocks,
                          std::vector<uint8_t>& out) {
  const StreamParams& params = state_->params;
  const PcmSamples& samples = state_->samples;
  if (!Supports(params) || blocks == 0 || pcm.size() / samples.BlockBytes() < blocks) return false;

  const uint32_t crc = FrameCrc::Of(pcm.data(), blocks * samples.BlockBytes(), params.version);
  const bool stereo = params.channels == 2;
  uint32_t flags = 0;
  if (samples.IsSilent(pcm.data(), blocks))
    flags = stereo ? kBothSilent : kFirstSilent;
  else if (stereo && samples.ChannelsMatch(pcm.data(), blocks))
    flags = kPseudoStereo; // one channel coded for both
  if (flags) {
    AppendBigEndian32(out, crc | kHasFlags);
    AppendBigEndian32(out, flags);
  } else {
    AppendBigEndian32(out, crc);
  }

  RangeEncoder encoder(out);
  if (!(flags & kBothSilent)) {
    const bool twoCoded = stereo && flags != kPseudoStereo;
    FramePredictor predictor(params.compressionLevel, params.version);
    RiceState firstState, secondState;
    Planes& planes = state_->planes;
    int32_t* first = planes.first.data();
    int32_t* second = planes.Second();
    int32_t* const planeStarts[] = {first, second};
    for (size_t done = 0; done < blocks;) {
      const size_t run = std::min<size_t>(kRunBlocks, blocks - done);
      samples.Split(pcm.data() + done * samples.BlockBytes(), run, planeStarts);
      if (twoCoded) StereoTransform::Forward(first, second, run);
      predictor.Encode(first, twoCoded ? second : nullptr, run);
      for (size_t i = 0; i < run; ++i) {
        ResidualCoder::Encode(encoder, firstState, first[i]);
        if (twoCoded) ResidualCoder::Encode(encoder, secondState, second[i]);
      }
      done += run;
    }
  }
  // A silent frame still carries an (empty) coder, which decoders start.
  encoder.Finish();
  return true;
}

struct FrameDecoder::State : CodecState {
  using CodecState::CodecState;
  size_t lastFrameBytes = 0;
};

FrameDecoder::FrameDecoder(const StreamParams& params) : state_(new State(params)) {}
FrameDecoder::~FrameDecoder() = default;

bool FrameDecoder::Supports(const StreamParams& params) {
  return KnowsShape(params) && params.version >= kOldestDecodedVersion &&
         params.version <= kEncodedVersion &&
         (params.bitsPerSample == 8 || params.bitsPerSample == 16 || params.bitsPerSample == 24);
}

bool FrameDecoder::Decode(std::span<const uint8_t> coded, uint32_t blocks, uint8_t* pcm) {
  const StreamParams& params = state_->params;
  const PcmSamples& samples = state_->samples;
  if (!Supports(params) || blocks == 0) return false;

  size_t at = 0;
  uint32_t crc = 0;
  uint32_t flags = 0;
  if (!ReadBigEndian32(coded, at, crc)) return false;
  if (crc & kHasFlags) {
    crc &= ~kHasFlags;
    if (!ReadBigEndian32(coded, at, flags)) return false;
  }

  const bool stereo = params.channels == 2;
  const bool silent = stereo ? (flags & kBothSilent) == kBothSilent : (flags & kBothSilent) != 0;
  state_->lastFrameBytes = 0;
  size_t frameBytes = at + kEmptyCoderBytes;
  if (silent) {
    samples.FillSilence(pcm, blocks);
  } else {
    const bool pseudoStereo = stereo && (flags & kPseudoStereo);
    const bool twoCoded = stereo && !pseudoStereo;
    int32_t (*decodeValue)(RangeDecoder&, RiceState&) =
        params.version >= kEncodedVersion ? ResidualCoder::Decode : LegacyResidualDecoder::Decode;

    RangeDecoder decoder(coded.subspan(at));
    FramePredictor predictor(params.compressionLevel, params.version);
    RiceState firstState, secondState;
    Planes& planes = state_->planes;
    int32_t* first = planes.first.data();
    int32_t* second = planes.Second();
    const int32_t* const planeStarts[] = {first, second};
    for (size_t done = 0; done < blocks;) {
      const size_t run = std::min<size_t>(kRunBlocks, blocks - done);
      for (size_t i = 0; i < run; ++i) {
        first[i] = decodeValue(decoder, firstState);
        if (twoCoded) second[i] = decodeValue(decoder, secondState);
      }
      if (decoder.Failed()) return false;
      predictor.Decode(first, twoCoded ? second : nullptr, run);
      if (pseudoStereo)
        std::memcpy(second, first, run * sizeof(int32_t));
      else if (twoCoded)
        StereoTransform::Inverse(first, second, run);
      samples.Join(planeStarts, run, pcm + done * samples.BlockBytes());
      done += run;
    }
    // The final renormalisation may want bytes a frame at the end of a cut
    // stream lacks; its symbols are whole, so the frame still counts.
    decoder.FinishFrame();
    frameBytes = at + decoder.BytesRead();
  }
  if (FrameCrc::Of(pcm, blocks * samples.BlockBytes(), params.version) != crc) return false;
  state_->lastFrameBytes = frameBytes;
  return true;
}

size_t FrameDecoder::LastFrameBytes() const { return state_->lastFrameBytes; }

} // namespace trackfuse::ape
