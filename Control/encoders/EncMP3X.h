#pragma once
// Writes the join as MP3 through LAME, bound by name at run time: the
// library's VBR header frame goes into the finished file, then the ID3v1 and
// ID3v2.3 tags. The audio reaches the disk once per second of input, so a
// killed join leaves a file readable to its last second; after a failed
// write the file is cut to its whole frames and its header frame counts
// those. A pipe gets the stream lame writes to one: no header frame, the
// ID3v2.3 tag first, the ID3v1 tag last.

#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Control/encoders/FlushCadence.h"
#include "Control/encoders/LameHandle.h"
#include "Control/encoders/Mp3Frames.h"
#include "Control/stream/cEncoderRun.h"
#include "Control/stream/mdlFunctions.h"
#include "Control/tags/TagRecord.h"
#include "trackfuse/Records.h"

namespace trackfuse {

class EncMP3X final : public cEncoderRun {
public:
  // Result codes, beside the shared ones: the destination could not be
  // opened (as Encode before Init); no library; input or settings refused.
  static constexpr int32_t kErrNotOpen = kErrNotStarted;
  static constexpr int32_t kErrNoLibrary = 3;
  static constexpr int32_t kErrSettings = 7;

  // The input rates LAME encodes to the input's length. Below the lowest,
  // one input sample outlasts an output frame, and the end of the stream
  // (padded in whole input samples) runs seconds past the input.
  static constexpr int32_t kMinSampleRate = 16;
  // LAME takes any higher rate; no source delivers more than this.
  static constexpr int32_t kMaxSampleRate = 1'000'000;

  static constexpr int32_t kBlockSize = 20000;

  EncMP3X();
  ~EncMP3X() override;
  EncMP3X(const EncMP3X&) = delete;
  EncMP3X& operator=(const EncMP3X&) = delete;

  // Settings; they take effect at the next Init. Bit rates in kbit/s.
  int32_t Bitrate() const { return Bitrate_; }
  void Bitrate(int32_t v) { Bitrate_ = v; }
  int32_t Quality() const { return Quality_; }
  void Quality(int32_t v) { Quality_ = v; }
  int32_t VBRMaxBitrate() const { return VBRMaxBitrate_; }
  void VBRMaxBitrate(int32_t v) { VBRMaxBitrate_ = v; }
  int32_t ABRBitrate() const { return ABRBitrate_; }
  void ABRBitrate(int32_t v) { ABRBitrate_ = v; }
  int32_t VBRMinBitrate() const { return VBRMinBitrate_; }
  void VBRMinBitrate(int32_t v) { VBRMinBitrate_ = v; }
  int32_t VBRQuality() const { return VBRQuality_; }
  void VBRQuality(int32_t v) { VBRQuality_ = v; }
  bool CopyrightBit() const { return CopyrightBit_; }
  void CopyrightBit(bool b) { CopyrightBit_ = b; }
  bool ErrorProtection() const { return ErrorProtection_; }
  void ErrorProtection(bool b) { ErrorProtection_ = b; }
  bool OriginalBit() const { return OriginalBit_; }
  void OriginalBit(bool b) { OriginalBit_ = b; }
  bool StrictISO() const { return StrictISO_; }
  void StrictISO(bool b) { StrictISO_ = b; }
  bool VBRForceMinBitrate() const { return VBRForceMinBitrate_; }
  void VBRForceMinBitrate(bool b) { VBRForceMinBitrate_ = b; }
  bool WriteVBRTag() const { return WriteVBRTag_; }
  void WriteVBRTag(bool b) { WriteVBRTag_ = b; }
  MPEGMode Mode() const { return Mode_; }
  void Mode(MPEGMode m) { Mode_ = m; }
  VBRMode VBR() const { return VBR_; }
  void VBR(VBRMode m) { VBR_ = m; }
  int32_t OutSamplerate() const { return OutSamplerate_; } // Hz; 0: the library's choice
  void OutSamplerate(int32_t v) { OutSamplerate_ = v; }
  // Every setting at once, as the record holds it (SampleRate is OutSamplerate).
  void ApplySettings(const MP3_Properties& p);

  double BytesProcessed() const override { return dBytesProcessed_; }
  std::string Extension() const override { return "mp3"; }
  int32_t DeInit() override;
  int32_t Init(const std::string& dstFilename, int32_t srcSampleRate, int16_t srcChannels,
               int16_t srcBitsPerSample, int32_t& cbPCMData) override;
  int32_t Encode(const void* ptr, int32_t bytes) override;
  std::string Refusal(const EncoderInput& input) const override;

private:
  // A negative count from the library's encode or flush call.
  static constexpr int32_t kErrEncodeFailed = 8;
  // Bytes the flush may place at the end of the stream.
  static constexpr int32_t kFlushBufferSize = 20000;
  // Input frames the flush may still encode: the library's delay and its
  // last frames.
  static constexpr int64_t kFlushFrames = 4 * 1152;
  // Room for any header frame the library makes (its own largest frame).
  static constexpr size_t kMaxFrameSize = 2880;

  void AssignDefaults();
  void HandOverSettings(lame_global_struct* gfp, int32_t nSampleRate, int16_t nChannels,
                        bool bVbrTag) const;
  // A handle with the settings handed over and taken; empty when the
  // library refuses them.
  LameHandle StartLibrary(int32_t nSampleRate, int16_t nChannels, bool bVbrTag) const;
  // Bytes the library may make of nFrames input frames: its own bound,
  // scaled by how far it raises the rate.
  size_t OutputRoom(int64_t nFrames) const;
  // Writes what the library made; false, the run failed, when that failed.
  bool WriteCoded(const uint8_t* p, int cb);
  // Fails Init: nothing of the run is kept.
  int32_t RefuseInit(int32_t lCode, int iErrno = 0);
  // After a failed write: cuts the file to its whole frames; their walk.
  Mp3FrameRun CutToWholeFrames();
  // Puts the library's VBR header frame over the file's first frame, made
  // to count the frames of cut when the file was cut.
  void WriteVbrFrame(const Mp3FrameRun* cut);
  // ID3v1, then ID3v2.3, as far as there is room for them.
  void WriteTags();
  // A pipe's last bytes: its ID3v2.3 tag went first, at Init.
  void AppendID3v1();
  // The texts that reach the tags: the first seven.
  TagRecord RunTags() const;
  // Drops an unfinished run: the file as far as written, the handle closed.
  void AbandonRun();

  // Declared before the handle: the handle is closed through it.
  std::unique_ptr<LameBinding> lame_;
  LameHandle handle_;
  FileRecord file_;
  // The destination cannot seek (a pipe): no header frame, the tags written
  // in order, nothing read back or cut.
  bool bStream_ = false;
  std::vector<uint8_t> mp3Buffer_;
  FlushCadence flushCadence_;
  // Output frames per input frame, at least 1.
  double dRateRatio_ = 1;

  int32_t Bitrate_ = 0, Quality_ = 0, VBRMaxBitrate_ = 0, ABRBitrate_ = 0, VBRMinBitrate_ = 0,
          VBRQuality_ = 0, OutSamplerate_ = 0;
  bool CopyrightBit_ = false, ErrorProtection_ = false, OriginalBit_ = false, StrictISO_ = false,
       VBRForceMinBitrate_ = false, WriteVBRTag_ = false;
  MPEGMode Mode_ = STEREO_MODE;
  VBRMode VBR_ = OFF_VBR;
  double dBytesProcessed_ = 0;
};

} // namespace trackfuse
