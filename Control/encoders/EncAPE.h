#pragma once
// Writes the join as Monkey's Audio through the codec library
// ("MACDll.dll"), then appends an APE tag of seven texts.

#include <cstdint>
#include <filesystem>
#include <string>

#include "Control/stream/MacBinding.h"
#include "Control/stream/cEncoderTags.h"

namespace trackfuse {

class EncAPE final : public cEncoderTags {
public:
  // Result codes.
  static constexpr int32_t kErrBlockTooLarge = 3;
  static constexpr int32_t kErrInit = 4;
  static constexpr int32_t kErrRefused = 4;
  // The library could not finish the file, or its tag was not written.
  static constexpr int32_t kErrFinish = 5;

  static constexpr int32_t kBlockSize = 8192;

  EncAPE() = default;
  ~EncAPE() override;
  EncAPE(const EncAPE&) = delete;
  EncAPE& operator=(const EncAPE&) = delete;

  // Handed to the library unchanged: 1000 to 5000; 0 until set.
  int32_t CompressionLevel() const { return CompressionLevel_; }
  void CompressionLevel(int32_t lLevel) { CompressionLevel_ = lLevel; }

  double BytesProcessed() const override { return BytesProcessed_; }
  std::string Extension() const override { return "ape"; }
  // Calls that need the library raise ComponentError(53) when it is missing.
  int32_t Init(const std::string& dstFilename, int32_t srcSampleRate, int16_t srcChannels,
               int16_t srcBitsPerSample, int32_t& cbPCMData) override;
  int32_t Encode(const void* ptr, int32_t bytes) override;
  int32_t DeInit() override;

  // Appends the tag of the seven texts to the file; false when it failed.
  bool WriteAPETag(const std::string& sPath) const;

private:
  // Releases the compressor without finishing its file.
  void Abandon();

  MacBinding mac_;
  int32_t CompressionLevel_ = 0;
  ape::APE_COMPRESS_HANDLE Compressor_ = nullptr;
  // The dstFilename of the last Init: the tag goes there, and it is
  // measured after every block.
  std::filesystem::path destination_;
  double BytesProcessed_ = 0;
};

} // namespace trackfuse
