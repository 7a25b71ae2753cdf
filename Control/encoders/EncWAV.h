#pragma once
// Writes the join as a RIFF/WAVE file (or bare data with the header off),
// converting the incoming PCM to the target format through the conversion
// service. A PCM file that grows past what RIFF sizes reach is finished as
// RF64; a coded one stops at the limit. A pipe gets the header of a stream
// of unknown length (sizes 0xFFFFFFFF), never rewritten.

#include <cstdint>
#include <string>
#include <vector>

#include "Control/encoders/WavHeader.h"
#include "Control/join/mdlACM.h"
#include "Control/stream/cEncoderRun.h"
#include "Control/stream/mdlFunctions.h"
#include "platform/acm/acm.h"

namespace trackfuse {

class EncWAV final : public cEncoderRun {
public:
  // Result codes of Init and Encode, besides kErrNotStarted and
  // kErrWriteFailed.
  static constexpr int32_t kErrCreateFile = 1;
  static constexpr int32_t kErrConversion = 4;
  static constexpr int32_t kErrBlockTooLarge = 6;
  static constexpr int32_t kErrConvertFailed = 8;
  static constexpr int32_t kErrRiffLimit = 10;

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
  // The longest file a RIFF form describes; tests lower it so that a few MiB
  // reach it.
  void RiffLimit(uint64_t cbMaxFile) { cbRiffLimit_ = cbMaxFile; }

  double BytesProcessed() const override { return dBytesProcessed_; }
  std::string Extension() const override { return "wav"; }
  int32_t DeInit() override;
  int32_t Init(const std::string& dstFilename, int32_t srcSampleRate, int16_t srcChannels,
               int16_t srcBitsPerSample, int32_t& cbPCMData) override;
  int32_t Encode(const void* ptr, int32_t bytes) override;
  // Room in the file's write buffer while blocks are written as they come.
  void* BlockArea(int32_t cBytes) override;
  // "wav" for a PCM target, "acm" for a coded one.
  std::string Refusal(const EncoderInput& input) const override;
  // A coded target's RIFF form holds what fits its 4 GiB; PCM goes on as
  // RF64, and bare data has no limit.
  int64_t MostMilliseconds(const EncoderInput& input) const override;
  std::string LengthLimit() const override { return "a RIFF file's 4 GiB"; }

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
  // Appends converted bytes, within the RIFF limit for a coded target.
  int32_t WriteOutput(const uint8_t* pOutput, uint32_t cbOutput);
  // Output reaches the file once a second of audio waits in the buffer.
  int32_t FlushOnCadence();
  // Keeps what the conversion did not take for the next block.
  void KeepCarry(const uint8_t* pCarry, uint32_t cbCarry);
  // Converts what the conversion still holds (a resampler's tail, a partial
  // codec block).
  void Drain();
  // The header rewritten to what the file holds, RF64 past the RIFF limit.
  void FinishFile();
  void WriteFinalHeader();
  // After a failure: the counts follow the bytes that reached the file, cut
  // to whole blocks.
  void CountWhatTheFileHolds();
  // Init's failure, with the system's reason when it has one.
  int32_t RefuseInit(int32_t lCode, int iErrno = 0);
  // Closes the file and the conversion; false when the file's last writes failed.
  bool ReleaseRun();

  std::vector<uint8_t> targetFormat_;
  std::string sFormatId_;
  std::string sFormatTag_;
  bool bWriteWAVHeader_ = true;
  uint64_t cbRiffLimit_ = WavHeader::kMaxFileSize;

  // State of one run, from Init to DeInit.
  bool bRunHeader_ = true;
  // The header is rewritten at the end only where the file can seek.
  bool bRunSeekable_ = true;
  // A PCM target goes on past the RIFF limit as RF64.
  bool bRunRf64_ = false;
  uint32_t nBlockAlign_ = 1;
  // The largest block Encode takes in this run.
  int32_t cbMaxBlock_ = kMaxBlockBytes;
  uint64_t cbSecond_ = 0;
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
