#pragma once
// Writes the join as a RIFF/WAVE file (or bare data with the header off),
// converting the incoming PCM to the target format through the conversion
// service.

#include <cstdint>
#include <string>
#include <vector>

#include "Control/join/mdlACM.h"
#include "Control/stream/cEncoderTags.h"
#include "Control/stream/mdlFunctions.h"
#include "platform/acm/acm.h"

namespace trackfuse {

class EncWAV final : public cEncoderTags {
public:
  // Result codes of Init and Encode.
  static constexpr int32_t kErrCreateFile = 1;
  static constexpr int32_t kErrConversion = 4;
  static constexpr int32_t kErrBlockTooLarge = 6;
  static constexpr int32_t kErrConvertFailed = 8;
  static constexpr int32_t kErrWriteFailed = 9;
  static constexpr int32_t kErrRiffLimit = 10;
  static constexpr int32_t kErrNotStarted = 11;

  static constexpr int32_t kMaxBlockBytes = 8 * 1024 * 1024;
  static constexpr int32_t kBlockSize = 8000;

  EncWAV();
  ~EncWAV() override;

  bool WriteWAVHeader() const { return bWriteWAVHeader_; }
  void WriteWAVHeader(bool b) { bWriteWAVHeader_ = b; }

  void SetFormat(const void* ptr, int32_t bytes, const std::string& strFmtID,
                 const std::string& strFmtTag);
  void SetFormatX(int32_t lSampleRate, int16_t nChannels, int16_t nBitsPerSample);
  // The target is the format the catalogue finds for the two names (see
  // mdlACM::FindACMFormat), whatever its length: a pair nothing matches
  // leaves a target Init refuses. Returns 0.
  int32_t SetFormatACM(const std::string& sTag, const std::string& sFormat,
                       mdlACM& catalogue = mdlACM::Shared());
  const std::vector<uint8_t>& TargetFormat() const { return targetFormat_; }

  double BytesProcessed() const override { return dBytesProcessed_; }
  std::string Extension() const override { return "wav"; }
  int32_t DeInit() override;
  int32_t Init(const std::string& dstFilename, int32_t srcSampleRate, int16_t srcChannels,
               int16_t srcBitsPerSample, int32_t& cbPCMData) override;
  int32_t Encode(const void* ptr, int32_t bytes) override;
  // Room in the file's write buffer while blocks are written as they come.
  void* BlockArea(int32_t cBytes) override;

private:
  // A record the conversion and the fmt chunk can use: the fixed fields and
  // every extra byte its cbSize claims.
  bool TargetIsComplete() const;
  // Converts cbSource bytes at pSource (the caller's block or the source
  // buffer) and appends the result; keeps what the conversion did not take in
  // the source buffer. *pbBufferFilled tells whether the output filled the
  // destination buffer.
  int32_t ConvertAndWrite(const uint8_t* pSource, uint32_t cbSource, uint32_t fdwConvert,
                          bool* pbBufferFilled = nullptr);
  // Appends converted bytes, within the RIFF limit.
  int32_t WriteOutput(const uint8_t* pOutput, uint32_t cbOutput);
  // Keeps what the conversion did not take for the next block.
  void KeepCarry(const uint8_t* pCarry, uint32_t cbCarry);
  // After a failed write: the counts follow the bytes that reached the file.
  void CountWhatTheFileHolds();
  // Closes the file and the conversion; false when the file's last writes failed.
  bool EndRun();

  std::vector<uint8_t> targetFormat_;
  std::string sFormatId_;
  std::string sFormatTag_;
  bool bWriteWAVHeader_ = true;

  // State of one run, from Init to DeInit.
  bool bRunning_ = false;
  bool bRunHeader_ = true;
  AcmStreamPtr conversion_;
  // The target holds the input as it is: blocks convert in place, with no
  // destination buffer.
  bool bCopyThrough_ = false;
  std::vector<uint8_t> sourceBuffer_;
  std::vector<uint8_t> destinationBuffer_;
  uint32_t cbCarry_ = 0;
  FileRecord file_;
  uint64_t cbFile_ = 0;
  double dBytesProcessed_ = 0;
};

} // namespace trackfuse
