#pragma once
// An APE file opened for decoding: its stream's description, where its
// frames are, and each frame's coded bytes in stream order.

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/mac/file/ApeStreamInfo.h"
#include "platform/mac/file/ByteSource.h"

namespace trackfuse::ape {

// One frame's coded bytes as the frame decoder takes them.
struct CodedFrame {
  // From the frame's first byte, through its end and up to
  // ApeFileReader::kLookaheadBytes of the stream after it.
  std::span<const uint8_t> bytes;
  uint32_t blocks = 0;
  uint8_t bitOffset = 0; // versions before 3810: bits of bytes[0] to skip
};

class ApeFileReader {
public:
  // The coder may read a little past a frame's last byte.
  static constexpr size_t kLookaheadBytes = 16;

  // Null with error set (an error code of apesdk.h) when the file cannot be
  // opened or is not an APE file this reads.
  static std::unique_ptr<ApeFileReader> Open(const std::string& sPath, int& error);
  static std::unique_ptr<ApeFileReader> Open(std::unique_ptr<ByteSource> source, int& error);

  const ApeStreamInfo& Info() const { return layout_.info; }
  const std::vector<ApeFrameEntry>& Frames() const { return layout_.frames; }
  uint32_t FrameCount() const { return static_cast<uint32_t>(layout_.frames.size()); }
  ByteSource& Source() { return *source_; }

  // Reads frame index into buffer (reused from call to call) and points
  // frame at it. ERROR_SUCCESS, or ERROR_IO_READ when the file ends before
  // the frame does or the read fails.
  int ReadFrame(uint32_t index, std::vector<uint8_t>& buffer, CodedFrame& frame);

private:
  ApeFileReader(std::unique_ptr<ByteSource> source, ApeLayout layout)
      : source_(std::move(source)), layout_(std::move(layout)) {}

  std::unique_ptr<ByteSource> source_;
  ApeLayout layout_;
};

} // namespace trackfuse::ape
