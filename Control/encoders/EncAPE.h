#pragma once
// Writes the join as Monkey's Audio through the codec library
// ("MACDll.dll"), then appends an APE tag of seven texts. The library keeps
// the file whole after every frame, so a failed or cut-short run leaves the
// audio written before it.

#include <cstdint>
#include <filesystem>
#include <string>

#include "Control/stream/MacBinding.h"
#include "Control/stream/cEncoderRun.h"

namespace trackfuse {

class EncAPE final : public cEncoderRun {
public:
  // Result codes, besides kErrNotStarted and kErrWriteFailed.
  static constexpr int32_t kErrBlockTooLarge = 3;
  static constexpr int32_t kErrInit = 4;
  static constexpr int32_t kErrRefused = 4;
  // The library could not finish the file for a reason other than a write.
  static constexpr int32_t kErrFinish = 5;

  static constexpr int32_t kBlockSize = 8192;

  EncAPE() = default;
  ~EncAPE() override;
  EncAPE(const EncAPE&) = delete;
  EncAPE& operator=(const EncAPE&) = delete;

  // Handed to the library unchanged: 1000 to 5000; 0 until set.
  int32_t CompressionLevel() const { return CompressionLevel_; }
  void CompressionLevel(int32_t lLevel) { CompressionLevel_ = lLevel; }

  // The file's length as the library reports it after the latest block.
  double BytesProcessed() const override { return BytesProcessed_; }
  std::string Extension() const override { return "ape"; }
  // 1 or 2 channels at the codec's rates; wider samples reach it as 16 bits.
  std::string Refusal(const EncoderInput& input) const override;
  int64_t MostMilliseconds(const EncoderInput& input) const override;
  std::string LengthLimit() const override { return "4 GiB of samples"; }
  // The next Init sizes the file's seek table for this length and some
  // more; without it, for the most the file can hold.
  void ExpectMilliseconds(int64_t ms) override { msExpected_ = ms; }
  // Calls that need the library raise ComponentError(53) when it is missing.
  // A failure names its reason in Fault(): 4 when the file cannot be made,
  // 9 when its headers cannot be written.
  int32_t Init(const std::string& dstFilename, int32_t srcSampleRate, int16_t srcChannels,
               int16_t srcBitsPerSample, int32_t& cbPCMData) override;
  // 9 from the first write that fails on, 2 before Init.
  int32_t Encode(const void* ptr, int32_t bytes) override;
  // Finishes the file to what it holds and tags it where there is room;
  // the run's fault, if it had one, is given again.
  int32_t DeInit() override;

  // Appends the tag of the seven texts to the file; false when it failed
  // (the file then ends where it did).
  bool WriteAPETag(const std::string& sPath) const;

private:
  // Keeps the failure of a library call: a failed write as 9, anything else
  // as lCode.
  int32_t FailCall(int iResult, int iErrno, int32_t lCode);
  void MeasureFile();
  // Releases the compressor; the library leaves its file whole.
  void Release();

  MacBinding mac_;
  int32_t CompressionLevel_ = 0;
  int64_t msExpected_ = -1; // for the next Init only
  ape::APE_COMPRESS_HANDLE Compressor_ = nullptr;
  // The dstFilename of the last Init: the tag goes there.
  std::filesystem::path destination_;
  double BytesProcessed_ = 0;
};

} // namespace trackfuse
