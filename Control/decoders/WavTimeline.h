#pragma once
// Where the sample frames of a WAV's data chunk lie. Most formats store
// whole blocks of a known number of frames (PCM and float, G.711, IMA and
// Microsoft ADPCM, GSM 6.10): time and seeks follow the blocks, whatever the
// header's average byte rate claims (some writers get it wrong). Other codecs
// (MPEG Layer-3) have only that average. A coded file's fact chunk says how
// many frames the data really holds, the last block being padded.

#include <cstdint>
#include <optional>

#include "platform/acm/mmreg.h"

namespace trackfuse {

class WavTimeline {
public:
  // wfx is the whole format chunk (extra bytes valid for cbSize); lFactFrames
  // the fact chunk's count when there is one; cbDeclared the data size the
  // header declares. Nothing when the record gives no way to count time.
  static std::optional<WavTimeline> From(const WAVEFORMATEX& wfx,
                                         std::optional<uint32_t> lFactFrames, uint64_t cbDeclared);

  // Frames of audio in the first cbBytes of the data.
  int64_t FramesIn(uint64_t cbBytes) const;
  // The offset of the block that holds lFrame.
  uint64_t OffsetOfFrame(int64_t lFrame) const;
  // The start of the block that holds byte cbOffset of the data.
  uint64_t BlockStart(uint64_t cbOffset) const { return cbOffset - cbOffset % cbBlock_; }
  // Frames that decoding from cbBlockStart, a block boundary at or before
  // lFrame, delivers before lFrame; 0 for a codec timed by its average byte
  // rate, where no frame is known to start at a byte.
  int64_t FramesBefore(int64_t lFrame, uint64_t cbBlockStart) const;
  int64_t BitsPerSecond() const;

private:
  WavTimeline(const WAVEFORMATEX& wfx, uint32_t nFramesPerBlock);
  // Frames the layout puts in cbBytes, before the fact count cuts them.
  int64_t LayoutFrames(uint64_t cbBytes) const;

  uint32_t nSamplesPerSec_;
  uint16_t cbBlock_;
  // 0 for a codec timed by its average byte rate.
  uint32_t nFramesPerBlock_;
  uint32_t cbAvgPerSec_;
  std::optional<int64_t> lFactFrames_;
};

} // namespace trackfuse
