#pragma once
// The compressor behind the c_APECompress_* exports: takes PCM in any
// amounts, holds at most one frame of it, and hands every whole frame to
// the frame encoder and the file writer. The file holds every frame coded
// so far at any moment; nothing it did not create is ever removed.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/acm/mmreg.h"
#include "platform/mac/codec/FrameCodec.h"
#include "platform/mac/file/ApeFileWriter.h"

namespace trackfuse::ape {

class ApeCompressor {
public:
  static constexpr uint32_t kBlocksPerFrame = 73728 * 4;

  // Frames of blocksPerFrame blocks; smaller ones only for the suites.
  explicit ApeCompressor(uint32_t blocksPerFrame = kBlocksPerFrame);
  ~ApeCompressor();
  ApeCompressor(const ApeCompressor&) = delete;
  ApeCompressor& operator=(const ApeCompressor&) = delete;

  // Checks the format and the level, then creates (or truncates) the file.
  // nMaxAudioBytes: the PCM expected, which the seek table is sized for; a
  // stream that runs longer is still taken, up to MOST_AUDIO_BYTES, at the
  // cost of moving its frames once. <= 0: the length is not known.
  int Start(const char* sPath, const WAVEFORMATEX* pFormat, int nMaxAudioBytes, int nLevel,
            const void* pHeaderData, int nHeaderBytes);
  int AddData(const uint8_t* pData, int nBytes);
  // The frame buffer, for callers that fill it in place.
  int BufferBytesAvailable() const;
  uint8_t* LockBuffer(int* pBytesAvailable);
  int UnlockBuffer(int nBytesAdded, bool bProcess);
  // Codes what is buffered and completes the file. After a failed write the
  // file is completed to the frames written, and the failure given again;
  // a part of a block at the end is left out and refused.
  int Finish(const uint8_t* pTerminating, int nTerminatingBytes, int nWavTerminatingBytes);
  // Ends the run without coding what is buffered: the file keeps the frames
  // written so far.
  int Kill();
  // The system's reason (errno) for the failure that ended the run or the
  // start, 0 when it gave none.
  int SystemError() const { return iErrno_; }
  // The length of the file written so far (of the last one, once finished);
  // -1 before a start.
  int64_t FileBytes() const;

private:
  int CheckStart(const char* sPath, const WAVEFORMATEX* pFormat, int nLevel,
                 const void* pHeaderData, int nHeaderBytes) const;
  bool Accepting() const { return writer_ && error_ == 0; }
  int FlushIfFull();
  int EncodeBuffered();
  int Fail(int error);
  void Release();

  uint32_t blocksPerFrame_;
  uint32_t blockAlign_ = 0;
  std::unique_ptr<FrameEncoder> encoder_;
  std::unique_ptr<ApeFileWriter> writer_;
  std::vector<uint8_t> frame_; // one frame of PCM
  size_t cbBuffered_ = 0;
  std::vector<uint8_t> coded_;
  int error_ = 0; // sticky once a write failed
  int iErrno_ = 0;
  int64_t cbFile_ = -1; // of the file last finished
};

} // namespace trackfuse::ape
