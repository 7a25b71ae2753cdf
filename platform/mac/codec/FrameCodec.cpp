/*
 * Turns one frame's PCM into coded bytes and back. Encoding settles the flags, writes the header,
 * then splits, transforms, predicts and codes the samples run by run. Decoding reads the header,
 * takes a run-by-run or a whole-frame path by version, joins the planes into PCM and compares the
 * CRC last. Predictors and Rice states are built anew inside each call; the planes are only reused
 * as buffers between frames.
 */
#include "platform/mac/codec/FrameCodec.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "platform/mac/codec/BitReader.h"
#include "platform/mac/codec/FrameCrc.h"
#include "platform/mac/codec/FramePredictor.h"
#include "platform/mac/codec/LegacyResidualDecoder.h"
#include "platform/mac/codec/NNFilterCascade.h"
#include "platform/mac/codec/PcmSamples.h"
#include "platform/mac/codec/PredictionStages.h"
#include "platform/mac/codec/RangeDecoder.h"
#include "platform/mac/codec/RangeEncoder.h"
#include "platform/mac/codec/ResidualCoder.h"
#include "platform/mac/codec/RiceState.h"
#include "platform/mac/codec/StereoTransform.h"
#include "platform/mac/codec/WholeFrameValueDecoder.h"

namespace trackfuse::ape {

namespace {

constexpr int kEncodedVersion = 3990;
constexpr int kOldestDecodedVersion = 3800;
// Up to it the frame word's top bit is the CRC's.
constexpr int kLastVersionWithoutFlags = 3820;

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

// Needs at to be no greater than the size, since the subtraction is unsigned. When fewer than four
// bytes are left, at and value stay as they were.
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

// One pass's samples of each coded channel (a whole frame's before 3930).
struct Planes {
  explicit Planes(int channels) : stereo(channels == 2) { Fit(kRunBlocks); }
  void Fit(size_t blocks) {
    // The buffers only grow, so a shorter frame after a long one reuses them and a run of
    // kRunBlocks fits from the start.
    if (first.size() >= blocks) return;
    first.resize(blocks);
    if (stereo) second.resize(blocks);
  }
  // Null for mono, whose second plane is never sized.
  int32_t* Second() { return second.empty() ? nullptr : second.data(); }
  bool stereo;
  std::vector<int32_t> first;
  std::vector<int32_t> second;
};

// What a frame starts with: its check and its flags.
struct FrameHeader {
  uint32_t crc = 0;
  uint32_t flags = 0;
};

// From 3900 on the header is whole bytes before the range coder's; at is
// then where the coder starts.
bool ReadByteHeader(std::span<const uint8_t> coded, FrameHeader& header, size_t& at) {
  at = 0;
  if (!ReadBigEndian32(coded, at, header.crc)) return false;
  if (header.crc & kHasFlags) {
    // Cleared so that the word compares equal to the 31-bit CRC of these versions.
    header.crc &= ~kHasFlags;
    if (!ReadBigEndian32(coded, at, header.flags)) return false;
  }
  return true;
}

// Before 3900 it is the first bits of the frame's bit stream.
bool ReadBitHeader(BitReader& reader, int version, FrameHeader& header) {
  header.crc = reader.Read(32);
  if (version > kLastVersionWithoutFlags && (header.crc & kHasFlags)) {
    header.crc &= ~kHasFlags;
    header.flags = reader.Read(32);
  }
  // One check covers both words, so the header's fields mean nothing when this returns false.
  return !reader.Failed();
}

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
  // Supports comes first, so the division is reached only for known shapes. Only whole blocks
  // count: 10 bytes of 16-bit stereo hold two, and a request for three fails.
  if (!Supports(params) || blocks == 0 || pcm.size() / samples.BlockBytes() < blocks) return false;

  const uint32_t crc = FrameCrc::Of(pcm.data(), blocks * samples.BlockBytes(), params.version);
  const bool stereo = params.channels == 2;
  uint32_t flags = 0;
  // Silence is tested before matching channels because a silent stereo frame passes both tests,
  // and as silent it needs no residuals at all.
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
  // Either silent bit skips the coding: silent mono has flags 1 and silent stereo 3, while
  // pseudo-stereo's 4 shares no bit with the mask.
  if (!(flags & kBothSilent)) {
    const bool twoCoded = stereo && flags != kPseudoStereo;
    // The predictor and the Rice states live outside the run loop because their adaptation carries
    // on from one run to the next. Creating them per run would put the encoder out of step with
    // the decoder.
    FramePredictor predictor(params.compressionLevel, params.version);
    RiceState firstState, secondState;
    Planes& planes = state_->planes;
    int32_t* first = planes.first.data();
    int32_t* second = planes.Second();
    int32_t* const planeStarts[] = {first, second};
    for (size_t done = 0; done < blocks;) {
      // A frame of 10000 blocks is coded in runs of 4096, 4096 and 1808.
      const size_t run = std::min<size_t>(kRunBlocks, blocks - done);
      samples.Split(pcm.data() + done * samples.BlockBytes(), run, planeStarts);
      if (twoCoded) StereoTransform::Forward(first, second, run);
      // A pseudo-stereo frame skips the stereo transform and passes null here, so the first plane
      // is coded as the plain channel, which Join copies to the second when decoding.
      predictor.Encode(first, twoCoded ? second : nullptr, run);
      // The channels' values alternate block by block, first then second, each with its own Rice
      // state. DecodeInRuns reads them in the same order.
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
  // Decodes the frame's values and predictions into the planes and joins
  // them into pcm; false when the frame is damaged.
  bool DecodeInRuns(std::span<const uint8_t> coder, uint32_t blocks, bool twoCoded,
                    bool pseudoStereo, uint8_t* pcm, size_t& coderBytes);
  bool DecodeWhole(std::span<const uint8_t> coded, BitReader* reader, size_t coderAt,
                   uint32_t blocks, bool twoCoded, bool pseudoStereo, uint8_t* pcm,
                   size_t& frameBytes);
  void Join(size_t done, size_t run, bool twoCoded, bool pseudoStereo, uint8_t* pcm);
  size_t lastFrameBytes = 0;
};

FrameDecoder::FrameDecoder(const StreamParams& params) : state_(new State(params)) {}
FrameDecoder::~FrameDecoder() = default;

bool FrameDecoder::Supports(const StreamParams& params) {
  return (params.channels == 1 || params.channels == 2) &&
         PredictionStages::KnowsLevel(params.compressionLevel, params.version) &&
         params.version >= kOldestDecodedVersion && params.version <= kEncodedVersion &&
         (params.bitsPerSample == 8 || params.bitsPerSample == 16 || params.bitsPerSample == 24);
}

// Writes one run's planes to pcm; done counts blocks from the start of the frame, not bytes.
void FrameDecoder::State::Join(size_t done, size_t run, bool twoCoded, bool pseudoStereo,
                               uint8_t* pcm) {
  int32_t* first = planes.first.data();
  int32_t* second = planes.Second();
  // Pseudo-stereo values never went through the stereo transform, so a copy is all it takes to
  // restore the second channel. Mono takes neither branch.
  if (pseudoStereo)
    std::memcpy(second, first, run * sizeof(int32_t));
  else if (twoCoded)
    StereoTransform::Inverse(first, second, run);
  const int32_t* const planeStarts[] = {first, second};
  samples.Join(planeStarts, run, pcm + done * samples.BlockBytes());
}

bool FrameDecoder::State::DecodeInRuns(std::span<const uint8_t> coder, uint32_t blocks,
                                       bool twoCoded, bool pseudoStereo, uint8_t* pcm,
                                       size_t& coderBytes) {
  // Supports lets no version above 3990 through, so this picks ResidualCoder for 3990 alone; 3980,
  // for example, gets the legacy decoder.
  int32_t (*decodeValue)(RangeDecoder&, RiceState&) =
      params.version >= kEncodedVersion ? ResidualCoder::Decode : LegacyResidualDecoder::Decode;
  RangeDecoder decoder(coder, params.version < PredictionStages::kFirstCrossChannelVersion
                                  ? WholeFrameValueDecoder::kShortEndBytes
                                  : 0);
  const std::unique_ptr<PredictionStages> predictor =
      PredictionStages::For(params.compressionLevel, params.version);
  RiceState firstState, secondState;
  int32_t* first = planes.first.data();
  int32_t* second = planes.Second();
  for (size_t done = 0; done < blocks;) {
    const size_t run = std::min<size_t>(kRunBlocks, blocks - done);
    for (size_t i = 0; i < run; ++i) {
      first[i] = decodeValue(decoder, firstState);
      if (twoCoded) second[i] = decodeValue(decoder, secondState);
    }
    // Checked before the run is predicted or joined, so its values are dropped on damage. Earlier
    // runs are already in pcm by then, and the caller may find part of a frame there after a
    // false.
    if (decoder.Failed()) return false;
    predictor->Decode(first, twoCoded ? second : nullptr, run);
    Join(done, run, twoCoded, pseudoStereo, pcm);
    done += run;
  }
  // The final renormalisation may want bytes a frame at the end of a cut
  // stream lacks; its symbols are whole, so the frame still counts.
  decoder.FinishFrame();
  // Clamped because that last renormalisation can count bytes past the end of the data.
  coderBytes = std::min(decoder.BytesRead(), coder.size());
  return true;
}

bool FrameDecoder::State::DecodeWhole(std::span<const uint8_t> coded, BitReader* reader,
                                      size_t coderAt, uint32_t blocks, bool twoCoded,
                                      bool pseudoStereo, uint8_t* pcm, size_t& frameBytes) {
  // The stages before 3930 start over with every call, so the frame cannot be fed to them in runs.
  // Growing the planes may move them, which is why this comes before the pointers are taken.
  planes.Fit(blocks);
  int32_t* first = planes.first.data();
  // Null for pseudo-stereo, so only one channel is decoded. Join fetches the second plane itself
  // and still has room for the copy.
  int32_t* second = twoCoded ? planes.Second() : nullptr;
  // The reader has already consumed the header and stands at the first value; without one, the
  // coder's bytes start at coderAt.
  if (reader) {
    if (!WholeFrameValueDecoder::DecodeBitPacked(*reader, params.version, first, second, blocks))
      return false;
    frameBytes = reader->BytesTouched();
  } else {
    size_t coderBytes = 0;
    if (!WholeFrameValueDecoder::DecodeRangeCoded(coded.subspan(coderAt), params.version, first,
                                                  second, blocks, coderBytes))
      return false;
    // The coder counts from its own start, so the header is added: 8 header bytes and 100 coder
    // bytes make a frame of 108.
    frameBytes = std::min(coderAt + coderBytes, coded.size());
  }
  PredictionStages::For(params.compressionLevel, params.version)->Decode(first, second, blocks);
  Join(0, blocks, twoCoded, pseudoStereo, pcm);
  return true;
}

bool FrameDecoder::Decode(std::span<const uint8_t> coded, uint32_t blocks, uint8_t* pcm,
                          unsigned firstBit) {
  const StreamParams& params = state_->params;
  const PcmSamples& samples = state_->samples;
  if (!Supports(params) || blocks == 0 || firstBit > 7) return false;

  const bool bitPacked = params.version < WholeFrameValueDecoder::kFirstRangeCodedVersion;
  std::optional<BitReader> reader;
  FrameHeader header;
  size_t at = 0;
  // In bit-packed versions the header and the values share one bit stream, so this reader is later
  // handed on to DecodeWhole. Range-coded frames start on a whole byte, and a nonzero firstBit is
  // refused for them.
  if (bitPacked) {
    reader.emplace(coded, firstBit);
    if (!ReadBitHeader(*reader, params.version, header)) return false;
  } else if (firstBit != 0 || !ReadByteHeader(coded, header, at)) {
    return false;
  }

  const bool stereo = params.channels == 2;
  const uint32_t flags = header.flags;
  // Stereo is silent only with both bits set, while either bit is enough in mono. A stereo frame
  // with just one bit set is still decoded as coded channels.
  const bool silent = stereo ? (flags & kBothSilent) == kBothSilent : (flags & kBothSilent) != 0;
  // Zero until the frame has passed every check, so a failure below does not leave the previous
  // frame's size in place.
  state_->lastFrameBytes = 0;
  // This size stands for silent frames; the other paths replace it. A silent range-coded frame has
  // two header words and an empty coder, 8 + 5 = 13 bytes.
  size_t frameBytes = bitPacked ? reader->BytesTouched() : at + kEmptyCoderBytes;
  if (silent) {
    samples.FillSilence(pcm, blocks);
  } else {
    const bool pseudoStereo = stereo && (flags & kPseudoStereo);
    const bool twoCoded = stereo && !pseudoStereo;
    if (PredictionStages::TakesWholeFrames(params.version)) {
      if (!state_->DecodeWhole(coded, bitPacked ? &*reader : nullptr, at, blocks, twoCoded,
                               pseudoStereo, pcm, frameBytes))
        return false;
    } else {
      size_t coderBytes = 0;
      if (!state_->DecodeInRuns(coded.subspan(at), blocks, twoCoded, pseudoStereo, pcm, coderBytes))
        return false;
      frameBytes = at + coderBytes;
    }
  }
  // The check needs the finished PCM, so pcm is already filled when it fails. The return value,
  // not the buffer, tells whether the frame is good.
  if (params.checksFrameCrc &&
      !FrameCrc::Matches(header.crc, pcm, blocks * samples.BlockBytes(), params.version))
    return false;
  state_->lastFrameBytes = frameBytes;
  return true;
}

size_t FrameDecoder::LastFrameBytes() const { return state_->lastFrameBytes; }

} // namespace trackfuse::ape
