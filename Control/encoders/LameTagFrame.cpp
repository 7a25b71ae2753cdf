#include "Control/encoders/LameTagFrame.h"

#include <algorithm>
#include <cstring>

#include "platform/common/Endian.h"

namespace trackfuse {

namespace {

// Offsets from the start of the "Xing"/"Info" tag, as LAME writes it: the
// flags, frame count, stream size, 100-entry seek table and quality of the
// Xing header, then the LAME extension.
constexpr size_t kFlags = 4;
constexpr size_t kFrameCount = 8;
constexpr size_t kStreamSize = 12;
constexpr size_t kSeekTable = 16;
constexpr size_t kSeekEntries = 100;
constexpr size_t kDelayAndPadding = 141;
constexpr size_t kMusicLength = 148;
constexpr size_t kMusicCrc = 152;
constexpr size_t kTagCrc = 154;
constexpr size_t kTagEnd = 156;
// Frames, bytes, seek table and quality present.
constexpr uint32_t kAllFields = 0x0F;
// What a decoder holds back at the end anyway: a padding of this many
// samples tells it to drop none.
constexpr uint32_t kDecoderDelay = 529;

} // namespace

bool LameTagFrame::Describe(const Mp3FrameRun& run) {
  if (frame_.size() < Mp3FrameHeader::kSize) return false;
  const auto header = Mp3FrameHeader::Parse(frame_);
  if (!header || header->cbFrame != frame_.size() || run.frameOffsets.empty() ||
      (run.frameOffsets.size() > 1 && run.frameOffsets[1] != static_cast<int64_t>(frame_.size())))
    return false;
  const size_t tag = header->TagOffset();
  if (tag + kTagEnd > frame_.size()) return false;
  uint8_t* p = frame_.data() + tag;
  if ((std::memcmp(p, "Xing", 4) != 0 && std::memcmp(p, "Info", 4) != 0) ||
      endian::GetBE32(p + kFlags) != kAllFields)
    return false;

  const auto nAudioFrames = static_cast<uint32_t>(run.frameOffsets.size() - 1);
  const auto cbStream = static_cast<uint32_t>(run.cbEnd);
  endian::PutBE32(p + kFrameCount, nAudioFrames);
  endian::PutBE32(p + kStreamSize, cbStream);
  // Entry i: where the frame at i percent of the audio starts, in 256ths of
  // the stream.
  for (size_t i = 0; i < kSeekEntries; ++i) {
    const size_t nFrame = 1 + i * nAudioFrames / kSeekEntries;
    const int64_t lAt = nFrame < run.frameOffsets.size() ? run.frameOffsets[nFrame] : run.cbEnd;
    p[kSeekTable + i] = static_cast<uint8_t>(std::min<int64_t>(255, lAt * 256 / cbStream));
  }
  // The encoder delay (12 bits) stays; the padding (the next 12) goes.
  p[kDelayAndPadding + 1] =
      static_cast<uint8_t>((p[kDelayAndPadding + 1] & 0xF0) | kDecoderDelay >> 8);
  p[kDelayAndPadding + 2] = static_cast<uint8_t>(kDecoderDelay & 0xFF);
  endian::PutBE32(p + kMusicLength, cbStream);
  endian::PutBE16(p + kMusicCrc, run.musicCrc);
  endian::PutBE16(p + kTagCrc, LameCrc16(frame_.data(), tag + kTagCrc));
  return true;
}

} // namespace trackfuse
