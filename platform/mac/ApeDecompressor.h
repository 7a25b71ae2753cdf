#pragma once
// The decompressor behind the c_APEDecompress_* exports: whole blocks of
// PCM from an APE file, one frame decoded at a time, from any block on.

#include <memory>
#include <string>
#include <vector>

#include "platform/mac/codec/FrameCodec.h"
#include "platform/mac/file/ApeFileReader.h"

namespace trackfuse::ape {

class ApeDecompressor {
public:
  // Versions whose frames this decodes.
  static constexpr int kOldestDecodedVersion = 3800;

  // Null with error set (an error code of apesdk.h) when the file cannot be
  // read or decoded.
  static std::unique_ptr<ApeDecompressor> Open(const std::string& sPath, int& error);
  static std::unique_ptr<ApeDecompressor> Open(std::unique_ptr<ByteSource> source, int& error);

  // Up to nBlocks blocks into pBuffer; *pBlocksRetrieved 0 at the end. A
  // damaged frame gives its error, with no blocks, from then on.
  int GetData(uint8_t* pBuffer, int nBlocks, int* pBlocksRetrieved);
  // The next block GetData delivers; out of range keeps the position.
  int Seek(int64_t block);
  // A value by its APE_DECOMPRESS_FIELDS id; 0 for ids it does not know.
  int64_t GetInfo(int field) const;

private:
  explicit ApeDecompressor(std::unique_ptr<ApeFileReader> reader);
  // The decompressor of an opened file, or null when it cannot decode it.
  static std::unique_ptr<ApeDecompressor> Over(std::unique_ptr<ApeFileReader> reader, int& error);
  static int CheckDecodable(const ApeStreamInfo& info);
  int DecodeFrame(uint32_t index);
  int64_t BlocksToMs(uint64_t blocks) const;

  std::unique_ptr<ApeFileReader> reader_;
  FrameDecoder decoder_;
  uint64_t totalBlocks_;
  uint64_t currentBlock_ = 0;
  // The frame whose PCM pcm_ holds; none at first.
  int64_t decodedFrame_ = -1;
  std::vector<uint8_t> pcm_;
  std::vector<uint8_t> coded_;
  int error_ = 0;        // sticky once a frame failed
  int pendingError_ = 0; // met after blocks already delivered by the same call
};

} // namespace trackfuse::ape
