#pragma once
// Fixed numbers of the APE file layout: the blocks that precede the frames
// and the format flags of the header.

#include <cstdint>

namespace trackfuse::ape::format {

inline constexpr char kMagic[4] = {'M', 'A', 'C', ' '};

// Versions the parser reads; 3980 introduced the descriptor.
inline constexpr int kOldestParsedVersion = 3800;
inline constexpr int kNewestVersion = 3990;
inline constexpr int kFirstDescriptorVersion = 3980;
// Before it, frames start at a bit of a word: a byte per frame follows the
// seek table.
inline constexpr int kFirstByteAlignedVersion = 3810;

// The descriptor (>= 3980): magic, version, padding, six lengths, the high
// half of the frame data length, the WAV tail length and the MD5.
inline constexpr uint32_t kDescriptorBytes = 52;
// The header after it: level, flags, blocks per frame, final frame blocks,
// total frames, bits, channels, sample rate.
inline constexpr uint32_t kHeaderBytes = 24;
// The single header of the older versions, without its optional fields.
inline constexpr uint32_t kOldHeaderBytes = 32;

inline constexpr uint16_t kFlag8Bit = 1;
inline constexpr uint16_t kFlagCrc = 2;
inline constexpr uint16_t kFlagHasPeakLevel = 4;
inline constexpr uint16_t kFlag24Bit = 8;
inline constexpr uint16_t kFlagHasSeekElements = 16;
inline constexpr uint16_t kFlagCreateWavHeader = 32;

// Blocks per frame the older versions imply.
inline constexpr uint32_t kBlocksPerFrameFrom3950 = 73728 * 4;
inline constexpr uint32_t kBlocksPerFrameFrom3900 = 73728;
inline constexpr uint32_t kBlocksPerFrameBefore3900 = 9216;

// What this parser accepts at most, so a hostile header cannot size buffers:
// a frame of PCM is held in memory.
inline constexpr uint32_t kMaxBlocksPerFrame = 1u << 22;
inline constexpr uint32_t kMaxChannels = 32;
inline constexpr uint32_t kMaxDescriptorBytes = 1u << 16;
inline constexpr uint32_t kMaxHeaderBytes = 1u << 16;

} // namespace trackfuse::ape::format
