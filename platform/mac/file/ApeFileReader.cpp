/*
 * Opens an APE source by having its header parsed into a layout, then serves frames out of that
 * layout by index. ReadFrame widens a frame's range to whole stream words, reads and swaps them,
 * and hands back a view from the frame's own first byte. The view points into the caller's buffer,
 * so it is good only until that buffer changes.
 */
#include "platform/mac/file/ApeFileReader.h"

#include <algorithm>

#include "platform/mac/apesdk.h"
#include "platform/mac/file/ApeHeaderParser.h"
#include "platform/mac/file/FileByteSource.h"
#include "platform/mac/file/StreamWordOrder.h"

namespace trackfuse::ape {

std::unique_ptr<ApeFileReader> ApeFileReader::Open(const std::string& sPath, int& error) {
  std::unique_ptr<FileByteSource> file = FileByteSource::Open(sPath);
  if (!file) {
    error = ERROR_IO_READ;
    return nullptr;
  }
  return Open(std::move(file), error);
}

std::unique_ptr<ApeFileReader> ApeFileReader::Open(std::unique_ptr<ByteSource> source, int& error) {
  ApeLayout layout;
  error = ApeHeaderParser(*source).Parse(layout);
  if (error != ERROR_SUCCESS) return nullptr;
  return std::unique_ptr<ApeFileReader>(new ApeFileReader(std::move(source), std::move(layout)));
}

int ApeFileReader::ReadFrame(uint32_t index, std::vector<uint8_t>& buffer, CodedFrame& frame) {
  if (index >= FrameCount()) return ERROR_BAD_PARAMETER;
  const ApeStreamInfo& info = layout_.info;
  const ApeFrameEntry& entry = layout_.frames[index];
  const uint64_t frameEnd = entry.position + entry.bytes;
  if (frameEnd > source_->Size()) return ERROR_IO_READ;

  // Words count from the first frame, so a frame may start inside one.
  const uint64_t skip = (entry.position - info.firstFramePosition) % kStreamWordBytes;
  const uint64_t readStart = entry.position - skip;
  const uint64_t dataEnd = std::min(source_->Size(), info.firstFramePosition + info.frameDataBytes);
  // Lookahead stops where the frame data ends, but a frame that runs past that point is still read
  // whole.
  const uint64_t wantedEnd = std::min(frameEnd + kLookaheadBytes, std::max(dataEnd, frameEnd));
  // With frames starting at 1000, one of 21 bytes at 1006 has skip 2 and reads from 1004; its
  // lookahead ends at 1043, and 39 bytes round up to 40.
  const size_t cbWords = static_cast<size_t>((wantedEnd - readStart + kStreamWordBytes - 1) /
                                             kStreamWordBytes * kStreamWordBytes);
  const size_t cbRead =
      static_cast<size_t>(std::min<uint64_t>(cbWords, source_->Size() - readStart));

  // Bytes that a cut last word lacks stay zero, so the swap still sees whole words.
  buffer.assign(cbWords, 0);
  if (!source_->ReadAt(readStart, {buffer.data(), cbRead})) return ERROR_IO_READ;
  SwapStreamWords(buffer);
  // A file cut inside a word keeps the whole word: swapped, its bytes only
  // mean something together.
  frame.bytes = std::span<const uint8_t>(buffer).subspan(skip);
  frame.blocks = entry.blocks;
  frame.bitOffset = entry.bitOffset;
  return ERROR_SUCCESS;
}

} // namespace trackfuse::ape
