#include "platform/mac/codec/FrameCodec.h"

namespace trackfuse::ape {

struct FrameEncoder::State {
  StreamParams params;
};

FrameEncoder::FrameEncoder(const StreamParams& params) : state_(new State{params}) {}
FrameEncoder::~FrameEncoder() = default;

void FrameEncoder::Encode(std::span<const uint8_t>, uint32_t, std::vector<uint8_t>&) {}

struct FrameDecoder::State {
  StreamParams params;
};

FrameDecoder::FrameDecoder(const StreamParams& params) : state_(new State{params}) {}
FrameDecoder::~FrameDecoder() = default;

bool FrameDecoder::Decode(std::span<const uint8_t>, uint32_t, uint8_t*) { return false; }

} // namespace trackfuse::ape
