#pragma once
// The compressor behind the c_APECompress_* exports: takes PCM in any
// amounts, holds at most one frame of it, and hands every whole frame to
// the frame encoder and the file writer.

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
  // nMaxAudioBytes <= 0: the length is not known (up to 4 GiB of PCM).
  int Start(const char* sPath, const WAVEFORMATEX* pFormat, int nMaxAudioBytes, int nLevel,
            const void* pHeaderData, int nHeaderBytes);
  int AddData(const uint8_t* pData, int nBytes);
  // The frame buffer, for callers that fill it in place.
  int BufferBytesAvailable() const;
  uint8_t* LockBuffer(int* pBytesAvailable);
  int UnlockBuffer(int nBytesAdded, bool bProcess);
  // Codes what is buffered and completes the file; on failure it is removed.
  int Finish(const uint8_t* pTerminating, int nTerminatingBytes, int nWavTerminatingBytes);
  // Removes the unfinished file.
  int Kill();

private:
  int CheckStart(const char* sPath, const WAVEFORMATEX* pFormat, int nLevel,
                 const void* pHeaderData, int nHeaderBytes) const;
  bool Accepting() const { return writer_ && error_ == 0; }
  int FlushIfFull();
  int EncodeBuffered();
  int Fail(int error);

  uint32_t blocksPerFrame_;
  uint32_t blockAlign_ = 0;
  std::unique_ptr<FrameEncoder> encoder_;
  std::unique_ptr<ApeFileWriter> writer_;
  std::vector<uint8_t> frame_; // one frame of PCM
  size_t cbBuffered_ = 0;
  std::vector<uint8_t> coded_;
  int error_ = 0; // sticky once a write failed
};

} // namespace trackfuse::ape
