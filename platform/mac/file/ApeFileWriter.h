#pragma once
// Writes an APE file of version 3990 frame by frame, its length unknown at
// the start: room for the descriptor, the header and a seek table large
// enough for the most audio the stream may carry is kept in front of the
// frames and filled in by Finish. No WAV header is stored; the header's
// flag tells decoders to make one.

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/mac/codec/FrameCodec.h"
#include "platform/mac/file/Md5.h"
#include "platform/mac/file/OutputFile.h"

namespace trackfuse::ape {

struct ApeWriterSetup {
  StreamParams params;
  uint32_t sampleRate = 0;
  uint32_t blocksPerFrame = 0;
  uint32_t seekTableEntries = 0; // the most frames the file can hold
};

class ApeFileWriter {
public:
  // Seek entries for cbMaxPcm bytes of PCM in frames of blocksPerFrame.
  static uint32_t SeekEntriesFor(uint64_t cbMaxPcm, uint32_t blockAlign, uint32_t blocksPerFrame);

  // Creates or truncates the file at sPath; null when it cannot.
  static std::unique_ptr<ApeFileWriter> Create(const std::string& sPath,
                                               const ApeWriterSetup& setup);
  // An unfinished file is removed.
  ~ApeFileWriter();
  ApeFileWriter(const ApeFileWriter&) = delete;
  ApeFileWriter& operator=(const ApeFileWriter&) = delete;

  // Appends one frame's coded bytes (stream order) of blocks blocks; only
  // the last frame may hold fewer than blocksPerFrame. ERROR_SUCCESS, or
  // ERROR_IO_WRITE (from then on) when the file cannot take them.
  int WriteFrame(std::span<const uint8_t> coded, uint32_t blocks);
  // Completes the file: the last word, terminating data (its first
  // cbWavTerminating bytes are the WAV file's tail), the seek table, the
  // header and the descriptor with its MD5; then closes it.
  int Finish(std::span<const uint8_t> terminating, uint32_t cbWavTerminating);
  // Closes and removes the unfinished file.
  void Abandon();

  uint32_t FramesWritten() const { return static_cast<uint32_t>(framePositions_.size()); }

private:
  ApeFileWriter(std::unique_ptr<OutputFile> file, const ApeWriterSetup& setup);
  uint64_t FirstFramePosition() const;
  bool AppendStream(std::span<const uint8_t> coded);
  bool AppendFileBytes(std::span<const uint8_t> bytes);
  std::vector<uint8_t> HeaderBytes() const;
  std::vector<uint8_t> SeekTableBytes() const;
  std::vector<uint8_t> DescriptorBytes(const Md5::Digest& md5) const;

  std::unique_ptr<OutputFile> file_;
  ApeWriterSetup setup_;
  std::vector<uint64_t> framePositions_;
  uint32_t finalFrameBlocks_ = 0;
  // Stream bytes that do not fill a word yet (at most three).
  std::vector<uint8_t> partialWord_;
  std::vector<uint8_t> words_;
  uint64_t cbStream_ = 0;
  uint64_t cbFrameData_ = 0;
  uint32_t cbWavTerminating_ = 0;
  Md5 md5_;
  int error_ = 0;
  bool finished_ = false;
};

} // namespace trackfuse::ape
