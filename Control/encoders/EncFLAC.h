#pragma once
// Writes the join as FLAC through libFLAC, bound by name at run time: 8, 16
// or 24-bit, the seven tag texts as Vorbis comments, a seek table and the
// MD5 of the samples. Every frame goes to the disk as it is made, in one
// write, and the seek table is filled from the frames written; until the
// end it holds placeholders and STREAMINFO's totals are unknown, which
// readers take as "to the end": a killed join reads to its last frame.
// After a failed write the file is cut back to its whole frames and
// STREAMINFO and the seek table rewritten for them. A pipe gets the stream
// as libFLAC writes it without seeking: no seek table, totals unknown.

#include <cstdint>
#include <string>
#include <vector>

#include "Control/encoders/FlacBinding.h"
#include "Control/encoders/FlacStreamHeader.h"
#include "Control/stream/cEncoderRun.h"
#include "Control/stream/mdlFunctions.h"

namespace trackfuse {

class EncFLAC final : public cEncoderRun {
public:
  // Result codes, beside the shared ones.
  static constexpr int32_t kErrEmptyBlock = 3;
  static constexpr int32_t kErrInit = 4;
  // The library failed while encoding or finishing.
  static constexpr int32_t kErrEncoding = 8;

  // The FLAC format's limits.
  static constexpr int32_t kMinSampleRate = 1;
  static constexpr int32_t kMaxSampleRate = 655350;
  static constexpr int16_t kMaxChannels = 8;
  static constexpr int32_t kDefaultLevel = 5;
  static constexpr int32_t kMaxLevel = 8;

  EncFLAC() = default;
  ~EncFLAC() override;
  EncFLAC(const EncFLAC&) = delete;
  EncFLAC& operator=(const EncFLAC&) = delete;

  // libFLAC's levels 0 (fastest) to 8; a value outside keeps the old one.
  int32_t CompressionLevel() const { return CompressionLevel_; }
  void CompressionLevel(int32_t lLevel) {
    if (lLevel >= 0 && lLevel <= kMaxLevel) CompressionLevel_ = lLevel;
  }

  double BytesProcessed() const override { return static_cast<double>(cbExtent_); }
  std::string Extension() const override { return "flac"; }
  // 1 to 8 channels at 1 Hz to 655350 Hz, 8, 16 or 24 bits.
  std::string Refusal(const EncoderInput& input) const override;
  // STREAMINFO counts samples in 36 bits.
  int64_t MostMilliseconds(const EncoderInput& input) const override;
  std::string LengthLimit() const override { return "2^36 samples, STREAMINFO's count"; }
  // The seek table is sized for this length and some more.
  void ExpectMilliseconds(int64_t ms) override { msExpected_ = ms; }
  // 4 when the input is refused, the library is missing or the file cannot
  // be made (9 in the fault where its header could not be written).
  int32_t Init(const std::string& dstFilename, int32_t srcSampleRate, int16_t srcChannels,
               int16_t srcBitsPerSample, int32_t& cbPCMData) override;
  int32_t Encode(const void* ptr, int32_t bytes) override;
  int32_t DeInit() override;

private:
  // A frame's end in the file and the totals up to it.
  struct FrameMark {
    uint64_t cbEnd = 0;
    FlacStreamTotals totals;
  };

  static FLAC__StreamEncoderWriteStatus OnWrite(const FLAC__StreamEncoder*, const FLAC__byte* p,
                                                size_t cb, uint32_t nSamples, uint32_t, void* self);
  static FLAC__StreamEncoderSeekStatus OnSeek(const FLAC__StreamEncoder*, FLAC__uint64 at,
                                              void* self);
  static FLAC__StreamEncoderTellStatus OnTell(const FLAC__StreamEncoder*, FLAC__uint64* at,
                                              void* self);
  static void OnMetadata(const FLAC__StreamEncoder*, const FLAC__StreamMetadata* m, void* self);

  bool WriteOut(const uint8_t* p, size_t cb, uint32_t nSamples);
  // Notes the frame that ends at cbWritten_ where a seek point falls in it.
  void PlaceSeekPoints(uint64_t cbFrameStart, uint32_t nSamples);
  // Builds the comment and seek table blocks; false when the library cannot.
  bool MakeMetadata(int64_t msExpected, int32_t lSampleRate, bool bSeekable);
  void FreeMetadata();
  int32_t RefuseInit(int iErrno = 0, int32_t lFault = kErrInit);
  // A failed library call: a write of ours failed, or the library did.
  int32_t FailLibrary();
  // After a fault: the file ends on its last whole frame.
  void CutToWholeFrames();
  void Release();

  FlacBinding flac_;
  FLAC__StreamEncoder* encoder_ = nullptr;
  FLAC__StreamMetadata* comments_ = nullptr;
  FLAC__StreamMetadata* seekTable_ = nullptr;

  FileRecord file_;
  bool bSeekable_ = false;
  int iWriteErrno_ = 0;
  bool bWriteFailed_ = false;
  int16_t nChannels_ = 0;
  int16_t nBits_ = 0;
  std::vector<FLAC__int32> samples_;
  // The frame carried over a block's end.
  std::vector<uint8_t> partialFrame_;
  std::vector<uint8_t> joinedBlock_;

  // The write position libFLAC is told, and the furthest it reached.
  uint64_t cbWritten_ = 0;
  uint64_t cbExtent_ = 0;
  // The end of the last frame that reached the disk whole.
  FrameMark written_;
  uint64_t cbAudioStart_ = 0;
  // A point every nSeekSpacing_ samples, filled as the frames go by.
  std::vector<FlacSeekPoint> seekPoints_;
  size_t iNextSeekPoint_ = 0;
  uint64_t nSeekSpacing_ = 0;
  FlacStreamTotals finalTotals_;
  bool bHaveFinalTotals_ = false;

  int32_t CompressionLevel_ = kDefaultLevel;
  int64_t msExpected_ = -1; // for the next Init only
};

} // namespace trackfuse
