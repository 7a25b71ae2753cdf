#pragma once
// Writes an APE file of version 3990 frame by frame, its length known at
// the start at best roughly: the descriptor, the header and a seek table
// stand in front of the frames. The table has room for the frames expected,
// or for the most the stream may carry; a stream that outgrows it has it
// grown once to the most, its frames moved behind it. The headers are
// refreshed in place after every frame, so the file is whole at any moment:
// a reader finds every frame written so far and nothing else. No WAV header
// is stored; the header's flag tells decoders to make one.

#include <array>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/common/OutputFile.h"
#include "platform/mac/codec/FrameCodec.h"
#include "platform/mac/file/Md5.h"
#include "platform/mac/file/StreamWordOrder.h"

namespace trackfuse::ape {

struct ApeWriterSetup {
  StreamParams params;
  uint32_t sampleRate = 0;
  uint32_t blocksPerFrame = 0;
  uint32_t seekTableEntries = 0; // the most frames the file can hold
  // The frames expected, which the table starts with room for; 0 (or a file
  // that cannot be read back to move its frames): room for the most.
  uint32_t expectedEntries = 0;
};

// Why the file could not be written: a result code and the system's reason
// (errno), 0 when it gave none.
struct ApeWriteFault {
  int error = 0;
  int iErrno = 0;
};

class ApeFileWriter {
public:
  // Seek entries for cbMaxPcm bytes of PCM in frames of blocksPerFrame.
  static uint32_t SeekEntriesFor(uint64_t cbMaxPcm, uint32_t blockAlign, uint32_t blocksPerFrame);

  // Creates or empties the file at sPath and writes the headers of a file of
  // no frames. Null when it cannot, and fault says why: ERROR_INVALID_OUTPUT_FILE
  // when the path cannot be opened, ERROR_IO_WRITE when the headers cannot be
  // written (a file this call created is not left behind then).
  static std::unique_ptr<ApeFileWriter> Create(const std::string& sPath,
                                               const ApeWriterSetup& setup, ApeWriteFault& fault);
  // A file left unfinished keeps the frames written (after a failure, any
  // part of a frame beyond them is cut off).
  ~ApeFileWriter();
  ApeFileWriter(const ApeFileWriter&) = delete;
  ApeFileWriter& operator=(const ApeFileWriter&) = delete;

  // Appends one frame's coded bytes (stream order) of blocks blocks and
  // counts it in the headers; only the last frame may hold fewer than
  // blocksPerFrame. ERROR_SUCCESS, or ERROR_IO_WRITE (from then on) when the
  // file cannot take it. The first frame past the expected ones grows the
  // table first.
  int WriteFrame(std::span<const uint8_t> coded, uint32_t blocks);
  // Completes the file with terminating data (its first cbWavTerminating
  // bytes are the WAV file's tail) and closes it. After a failed write it
  // completes the file to the frames written and gives that failure.
  int Finish(std::span<const uint8_t> terminating, uint32_t cbWavTerminating);

  uint32_t FramesWritten() const { return static_cast<uint32_t>(framePositions_.size()); }
  // The frames the seek table has room for now.
  uint32_t SeekTableEntries() const { return static_cast<uint32_t>(seekTable_.size() / 4); }
  // The length of the file as its headers describe it.
  uint64_t FileBytes() const { return FrameDataEnd() + cbTerminating_; }
  // The failure that stopped the writes; error 0 without one.
  const ApeWriteFault& Fault() const { return fault_; }

private:
  ApeFileWriter(std::unique_ptr<OutputFile> file, const ApeWriterSetup& setup);
  uint64_t FirstFramePosition() const;
  uint64_t FrameDataBytes() const { return cbWholeWords_ + (partialWord_.empty() ? 0 : 4); }
  uint64_t FrameDataEnd() const { return FirstFramePosition() + FrameDataBytes(); }
  int Fail(int iErrno);
  // Gives the table room for setup_.seekTableEntries, moving the frames
  // written so far behind it.
  int GrowSeekTable();
  // Moves bytes [from, end) of the file by cbBy towards its end.
  bool MoveTowardsEnd(uint64_t from, uint64_t end, uint64_t cbBy);
  // After a move that failed part-way: the file holds no frames, rather than
  // frames where its headers do not say.
  void ForgetFrames();
  // Rewrites the descriptor and the header to describe what the file holds.
  int Refresh();
  // After a failure: the file cut back to what its headers count.
  void CompleteToFramesWritten();
  std::vector<uint8_t> HeaderBytes() const;
  std::vector<uint8_t> DescriptorBytes(const Md5::Digest& md5) const;

  std::unique_ptr<OutputFile> file_;
  ApeWriterSetup setup_;
  std::vector<uint64_t> framePositions_;
  std::vector<uint8_t> seekTable_; // as in the file; unused entries zero
  uint32_t finalFrameBlocks_ = 0;
  // Stream bytes in whole words; the MD5 of their file bytes.
  uint64_t cbWholeWords_ = 0;
  Md5 md5_;
  // The stream bytes after them (at most three), in the file as the word
  // lastWord_ that zeros complete; the next frame rewrites it.
  std::vector<uint8_t> partialWord_;
  std::array<uint8_t, kStreamWordBytes> lastWord_{};
  std::vector<uint8_t> words_;
  uint64_t cbTerminating_ = 0;
  std::vector<uint8_t> wavTail_; // the first bytes of the terminating data
  ApeWriteFault fault_;
};

} // namespace trackfuse::ape
