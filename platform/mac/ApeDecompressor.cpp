/*
 * Serves PCM by block position from a file cut into coded frames. Both Open forms end in Over,
 * which turns down streams the decoder cannot take before a decompressor exists. GetData maps the
 * current block to its frame, has DecodeFrame refill the one-frame cache when a different frame is
 * needed, and copies out the part asked for. Seek moves only the position, so the cost of decoding
 * falls on the next GetData. Once a frame has failed, its error is kept and also blocks Seek.
 */
#include "platform/mac/ApeDecompressor.h"

#include <climits>
#include <cstring>

#include "platform/mac/apesdk.h"
#include "platform/mac/file/ApeFormat.h"

namespace trackfuse::ape {

namespace {
// The canonical header a decoder makes when the file stores none.
constexpr uint32_t kMadeWavHeaderBytes = 44;
} // namespace

std::unique_ptr<ApeDecompressor> ApeDecompressor::Open(const std::string& sPath, int& error) {
  return Over(ApeFileReader::Open(sPath, error), error);
}

std::unique_ptr<ApeDecompressor> ApeDecompressor::Open(std::unique_ptr<ByteSource> source,
                                                       int& error) {
  return Over(ApeFileReader::Open(std::move(source), error), error);
}

std::unique_ptr<ApeDecompressor> ApeDecompressor::Over(std::unique_ptr<ApeFileReader> reader,
                                                       int& error) {
  // error is not touched here, so it keeps what the reader's Open left in it.
  if (!reader) return nullptr;
  if ((error = CheckDecodable(reader->Info())) != ERROR_SUCCESS) return nullptr;
  return std::unique_ptr<ApeDecompressor>(new ApeDecompressor(std::move(reader)));
}

int ApeDecompressor::CheckDecodable(const ApeStreamInfo& info) {
  if (info.version < kOldestDecodedVersion) return ERROR_UNSUPPORTED_FILE_VERSION;
  if (info.channels != 1 && info.channels != 2) return ERROR_UNSUPPORTED_CHANNEL_COUNT;
  if (info.bitsPerSample != 8 && info.bitsPerSample != 16 && info.bitsPerSample != 24)
    return ERROR_UNSUPPORTED_BIT_DEPTH;
  // What is left is a level no coder knows.
  if (!FrameDecoder::Supports(info.Params())) return ERROR_INVALID_INPUT_FILE;
  return ERROR_SUCCESS;
}

// The later initialisers go through reader_, not the parameter, which has been moved from by then.
// This relies on reader_ being declared before decoder_ and totalBlocks_ in the class.
ApeDecompressor::ApeDecompressor(std::unique_ptr<ApeFileReader> reader)
    : reader_(std::move(reader)), decoder_(reader_->Info().Params()),
      totalBlocks_(reader_->Info().TotalBlocks()) {}

// Forgets the cached frame first, because a failure further down can leave pcm_ resized or partly
// overwritten. The index is recorded only after a full decode, so decodedFrame_ never names a
// frame whose PCM is incomplete.
int ApeDecompressor::DecodeFrame(uint32_t index) {
  decodedFrame_ = -1;
  CodedFrame frame;
  if (int rc = reader_->ReadFrame(index, coded_, frame)) return rc;
  pcm_.resize(size_t(frame.blocks) * reader_->Info().BlockAlign());
  if (!decoder_.Decode(frame.bytes, frame.blocks, pcm_.data(), frame.bitOffset))
    return ERROR_INVALID_CHECKSUM;
  decodedFrame_ = index;
  return ERROR_SUCCESS;
}

// Loops over frames until the request is filled or the stream ends, so one call may cross several
// frames. A null pBuffer is accepted only for zero blocks.
int ApeDecompressor::GetData(uint8_t* pBuffer, int nBlocks, int* pBlocksRetrieved) {
  if (pBlocksRetrieved) *pBlocksRetrieved = 0;
  if (!pBlocksRetrieved || nBlocks < 0 || (!pBuffer && nBlocks > 0)) return ERROR_BAD_PARAMETER;
  // An error met behind good blocks in the previous call is due now, and becomes permanent.
  if (pendingError_) error_ = pendingError_;
  if (error_) return error_;

  const ApeStreamInfo& info = reader_->Info();
  const uint32_t blockAlign = info.BlockAlign();
  int delivered = 0;
  while (delivered < nBlocks && currentBlock_ < totalBlocks_) {
    // With 294912 blocks per frame, block 300000 lies in frame 1, at block 5088 of it.
    const uint32_t index = static_cast<uint32_t>(currentBlock_ / info.blocksPerFrame);
    // The comparison is made in 64 bits, so the initial -1 matches no frame index.
    if (decodedFrame_ != index) {
      if (int rc = DecodeFrame(index)) {
        // The blocks before the damage are good; the error comes next time.
        if (delivered > 0) {
          pendingError_ = rc;
          break;
        }
        return error_ = rc;
      }
    }
    const uint64_t inFrame = currentBlock_ - uint64_t(index) * info.blocksPerFrame;
    // Taken from the decoded size and not from blocksPerFrame, since the final frame may be
    // shorter.
    const uint64_t frameBlocks = pcm_.size() / blockAlign;
    const uint64_t n = std::min<uint64_t>(frameBlocks - inFrame, uint64_t(nBlocks - delivered));
    std::memcpy(pBuffer + size_t(delivered) * blockAlign, pcm_.data() + inFrame * blockAlign,
                n * blockAlign);
    delivered += static_cast<int>(n);
    currentBlock_ += n;
  }
  *pBlocksRetrieved = delivered;
  return ERROR_SUCCESS;
}

// totalBlocks_ itself is a valid target: the next GetData then succeeds with 0 blocks. Moving
// inside the cached frame causes no new decoding.
int ApeDecompressor::Seek(int64_t block) {
  if (error_ || pendingError_) return error_ ? error_ : pendingError_;
  if (block < 0 || uint64_t(block) > totalBlocks_) return ERROR_BAD_PARAMETER;
  currentBlock_ = static_cast<uint64_t>(block);
  return ERROR_SUCCESS;
}

// Multiplies before dividing to keep the fraction, then rounds down: 44099 blocks at 44100 Hz give
// 999 ms.
int64_t ApeDecompressor::BlocksToMs(uint64_t blocks) const {
  return static_cast<int64_t>(blocks * 1000 / reader_->Info().sampleRate);
}

int64_t ApeDecompressor::GetInfo(int field) const {
  const ApeStreamInfo& info = reader_->Info();
  const bool bMadeHeader = (info.formatFlags & format::kFlagCreateWavHeader) != 0;
  // With the flag set the header size is the one a decoder will make, so the WAV totals describe
  // the restored file. For 1000 blocks of 4 bytes and no terminating bytes, the total is 44 + 4000
  // = 4044.
  const uint64_t cbWavHeader = bMadeHeader ? kMadeWavHeaderBytes : info.wavHeaderBytes;
  const uint64_t cbWavData = totalBlocks_ * info.BlockAlign();
  switch (field) {
  case APE_INFO_FILE_VERSION:
    return info.version;
  case APE_INFO_COMPRESSION_LEVEL:
    return info.compressionLevel;
  case APE_INFO_FORMAT_FLAGS:
    return info.formatFlags;
  case APE_INFO_SAMPLE_RATE:
    return info.sampleRate;
  case APE_INFO_BITS_PER_SAMPLE:
    return info.bitsPerSample;
  case APE_INFO_BYTES_PER_SAMPLE:
    return info.bitsPerSample / 8;
  case APE_INFO_CHANNELS:
    return info.channels;
  case APE_INFO_BLOCK_ALIGN:
    return info.BlockAlign();
  case APE_INFO_BLOCKS_PER_FRAME:
    return info.blocksPerFrame;
  case APE_INFO_FINAL_FRAME_BLOCKS:
    return info.finalFrameBlocks;
  case APE_INFO_TOTAL_FRAMES:
    return info.totalFrames;
  case APE_INFO_WAV_HEADER_BYTES:
    return int64_t(cbWavHeader);
  case APE_INFO_WAV_TERMINATING_BYTES:
    return info.wavTerminatingBytes;
  case APE_INFO_WAV_DATA_BYTES:
    return int64_t(cbWavData);
  case APE_INFO_WAV_TOTAL_BYTES:
    return int64_t(cbWavHeader + cbWavData + info.wavTerminatingBytes);
  case APE_INFO_APE_TOTAL_BYTES:
    return int64_t(reader_->Source().Size());
  case APE_INFO_TOTAL_BLOCKS:
  case APE_DECOMPRESS_TOTAL_BLOCKS:
    return int64_t(totalBlocks_);
  case APE_INFO_LENGTH_MS:
  case APE_DECOMPRESS_LENGTH_MS:
    return BlocksToMs(totalBlocks_);
  case APE_INFO_AVERAGE_BITRATE: {
    // Bits per millisecond are kilobits per second.
    const int64_t ms = BlocksToMs(totalBlocks_);
    // Uses the size of the whole source, not just its coded frames: 1000000 bytes over 10000 ms
    // give 800. Audio shorter than 1 ms yields 0 instead of a division by zero.
    return ms > 0 ? int64_t(reader_->Source().Size() * 8 / uint64_t(ms)) : 0;
  }
  case APE_DECOMPRESS_CURRENT_BLOCK:
    return int64_t(currentBlock_);
  case APE_DECOMPRESS_CURRENT_MS:
    return BlocksToMs(currentBlock_);
  default:
    return 0;
  }
}

} // namespace trackfuse::ape
