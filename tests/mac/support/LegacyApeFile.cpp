/*
 * Builds a whole APE file of an older version in memory from raw PCM. MakeLegacyApeFile cuts the
 * PCM into frames, has LegacyFrameEncoder code each one and joins the results bit by bit, noting
 * where each starts. The joined stream is padded and word-swapped as one piece, because
 * neighbouring frames can share a word. The header and seek tables are made last, from the frame
 * count, the noted starts and the stream's final size, and the version decides their layout.
 */
#include "tests/mac/support/LegacyApeFile.h"

#include <cstring>
#include <span>

#include "platform/common/Endian.h"
#include "platform/mac/file/ApeFormat.h"
#include "platform/mac/file/StreamWordOrder.h"
#include "tests/mac/support/LegacyFrameEncoder.h"

namespace trackfuse::ape::test {

using endian::PutLE16;
using endian::PutLE32;

namespace {

// Frames as small as a descriptor's header may state, to keep files short.
constexpr uint32_t kStatedBlocksPerFrame = 32768;

std::vector<uint8_t> OldHeader(const LegacyFileShape& shape, uint32_t frames,
                               uint32_t finalFrameBlocks) {
  std::vector<uint8_t> h(format::kOldHeaderBytes, 0);
  const StreamParams& p = shape.params;
  uint16_t flags = format::kFlagCrc | format::kFlagCreateWavHeader;
  // This header has no field for the sample size: the flags alone tell it, and 16 bits is the case
  // with neither set.
  if (p.bitsPerSample == 8) flags |= format::kFlag8Bit;
  if (p.bitsPerSample == 24) flags |= format::kFlag24Bit;
  std::memcpy(h.data(), format::kMagic, 4);
  PutLE16(h.data() + 4, static_cast<uint16_t>(p.version));
  PutLE16(h.data() + 6, static_cast<uint16_t>(p.compressionLevel));
  PutLE16(h.data() + 8, flags);
  PutLE16(h.data() + 10, static_cast<uint16_t>(p.channels));
  PutLE32(h.data() + 12, shape.sampleRate);
  PutLE32(h.data() + 24, frames);
  PutLE32(h.data() + 28, finalFrameBlocks);
  return h;
}

std::vector<uint8_t> DescriptorAndHeader(const LegacyFileShape& shape, uint32_t frames,
                                         uint32_t finalFrameBlocks, uint64_t cbFrameData) {
  const StreamParams& p = shape.params;
  std::vector<uint8_t> d(format::kDescriptorBytes + format::kHeaderBytes, 0);
  std::memcpy(d.data(), format::kMagic, 4);
  PutLE16(d.data() + 4, static_cast<uint16_t>(p.version));
  PutLE32(d.data() + 8, format::kDescriptorBytes);
  PutLE32(d.data() + 12, format::kHeaderBytes);
  // The seek table's size in bytes, one 32-bit entry for each frame.
  PutLE32(d.data() + 16, frames * 4);
  PutLE32(d.data() + 24, static_cast<uint32_t>(cbFrameData));
  uint8_t* h = d.data() + format::kDescriptorBytes;
  PutLE16(h, static_cast<uint16_t>(p.compressionLevel));
  PutLE16(h + 2, format::kFlagCreateWavHeader);
  // LegacyBlocksPerFrame must return this same number for these versions, or the frames would not
  // have the length stated here.
  PutLE32(h + 4, kStatedBlocksPerFrame);
  PutLE32(h + 8, finalFrameBlocks);
  PutLE32(h + 12, frames);
  PutLE16(h + 16, static_cast<uint16_t>(p.bitsPerSample));
  PutLE16(h + 18, static_cast<uint16_t>(p.channels));
  PutLE32(h + 20, shape.sampleRate);
  return d;
}

// Appends bits bits of frame to the stream at bit streamBits.
void AppendBits(std::vector<uint8_t>& stream, size_t& streamBits, const CodedBits& frame) {
  // On entry stream holds exactly the bytes streamBits needs, and the unused low bits of its last
  // byte are zero, so new bits can be ORed in.
  if (streamBits % 8 == 0) {
    stream.insert(stream.end(), frame.bytes.begin(), frame.bytes.end());
  } else {
    const unsigned shift = streamBits % 8;
    for (uint8_t byte : frame.bytes) {
      // With 13 bits in the stream the shift is 5: of 10110011, the top 101 fills the last byte
      // and 10011 opens the next one, as 10011000.
      stream.back() |= static_cast<uint8_t>(byte >> shift);
      stream.push_back(static_cast<uint8_t>(byte << (8 - shift)));
    }
  }
  streamBits += frame.bits;
  // Drops a byte pushed without need: 13 bits and a frame of 3 make 16, so two bytes stay and the
  // third goes.
  stream.resize((streamBits + 7) / 8);
}

} // namespace

uint32_t LegacyBlocksPerFrame(const StreamParams& params) {
  // Newest first, as each test relies on the ones above having failed. Before 3900, levels from
  // 4000 up already use the longer frames of 3900.
  if (params.version >= format::kFirstDescriptorVersion) return kStatedBlocksPerFrame;
  if (params.version >= 3950) return format::kBlocksPerFrameFrom3950;
  if (params.version >= 3900 || params.compressionLevel >= 4000)
    return format::kBlocksPerFrameFrom3900;
  return format::kBlocksPerFrameBefore3900;
}

std::vector<uint8_t> MakeLegacyApeFile(const LegacyFileShape& shape,
                                       const std::vector<uint8_t>& pcm) {
  const StreamParams& p = shape.params;
  const uint32_t blockAlign = static_cast<uint32_t>(p.BlockAlign());
  const uint64_t totalBlocks = pcm.size() / blockAlign;
  const uint32_t perFrame = LegacyBlocksPerFrame(p);
  // Rounded up, so a remainder gets a frame of its own: 34002 blocks at 32768 a frame make 2
  // frames, the last of 1234. An exact multiple ends in a full frame. There must be at least one
  // block.
  const uint32_t frames = static_cast<uint32_t>((totalBlocks + perFrame - 1) / perFrame);
  const uint32_t finalBlocks = static_cast<uint32_t>(totalBlocks - uint64_t(frames - 1) * perFrame);

  std::vector<uint8_t> stream;
  size_t streamBits = 0;
  std::vector<size_t> frameStarts; // in bits
  const LegacyFrameEncoder encoder(p);
  for (uint32_t f = 0; f < frames; ++f) {
    const uint32_t blocks = f + 1 == frames ? finalBlocks : perFrame;
    CodedBits coded;
    const std::span<const uint8_t> framePcm(pcm.data() + size_t(f) * perFrame * blockAlign,
                                            size_t(blocks) * blockAlign);
    // An empty result is how the caller learns that the encoder refused.
    if (!encoder.Encode(framePcm, blocks, coded)) return {};
    // Noted before AppendBits moves streamBits past the frame.
    frameStarts.push_back(streamBits);
    AppendBits(stream, streamBits, coded);
  }
  // Whole 32-bit words for the swap: 13 bytes become 16. The descriptor states this padded size,
  // so it is built afterwards.
  stream.resize((stream.size() + 3) / 4 * 4, 0);
  SwapStreamWords(stream);

  const bool old = p.version < format::kFirstDescriptorVersion;
  std::vector<uint8_t> file = old ? OldHeader(shape, frames, finalBlocks)
                                  : DescriptorAndHeader(shape, frames, finalBlocks, stream.size());
  const bool bitTable = p.version < format::kFirstByteAlignedVersion;
  // Both tables lie between header and frames and must be counted here exactly as written below:
  // two frames take 8 bytes, or 10 with the bit table.
  const size_t firstFrame = file.size() + frames * 4 + (bitTable ? frames : 0);
  for (size_t start : frameStarts) {
    uint8_t entry[4];
    // An offset from the start of the file, rounded down to a byte. A frame at bit 83 gets byte 10
    // here and, where there is a bit table, 3 in it.
    PutLE32(entry, static_cast<uint32_t>(firstFrame + start / 8));
    file.insert(file.end(), entry, entry + 4);
  }
  if (bitTable)
    for (size_t start : frameStarts)
      file.push_back(static_cast<uint8_t>(start % 8));
  file.insert(file.end(), stream.begin(), stream.end());
  return file;
}

} // namespace trackfuse::ape::test
