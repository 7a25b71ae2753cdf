#pragma once
// Edits the metadata at the head of a FLAC file in place: the STREAMINFO
// totals of a stream that was cut back, and the seek table for the frames
// it holds. Only the fixed-size fields are rewritten; no block moves.

#include <cstdint>
#include <vector>

#include "Control/stream/mdlFunctions.h"

namespace trackfuse {

struct FlacSeekPoint {
  static constexpr uint64_t kPlaceholder = ~uint64_t{0};
  uint64_t nSample = kPlaceholder;
  uint64_t cbOffset = 0; // from the first frame
  uint16_t nFrameSamples = 0;
};

// What STREAMINFO says of the frames: a size of 0 is "unknown".
struct FlacStreamTotals {
  uint64_t nSamples = 0;
  uint32_t cbMinFrame = 0;
  uint32_t cbMaxFrame = 0;
};

class FlacStreamHeader {
public:
  // Points that name no frame of the first nSamples samples (a template
  // point never reached, a frame cut off) become placeholders, kept last.
  static std::vector<FlacSeekPoint> PointsWithin(std::vector<FlacSeekPoint> points,
                                                 uint64_t nSamples);

  // False when the file is not a FLAC stream with these blocks, or a write fails.
  // Sets the totals and an MD5 of zeros ("not known").
  static bool RewriteStreamInfo(FileRecord& file, const FlacStreamTotals& totals);
  // Writes the points over the seek table's, as many as it holds (the
  // rest placeholders); true when the file has no seek table.
  static bool RewriteSeekTable(FileRecord& file, const std::vector<FlacSeekPoint>& points);

private:
  // The offset of the first block of this type's body, or -1.
  static int64_t FindBlock(FileRecord& file, uint8_t type, uint32_t& cbBody);
};

} // namespace trackfuse
