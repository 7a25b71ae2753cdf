#pragma once
// Writes the join as MP3 through LAME, bound by name at run time: the
// library's VBR header frame goes into the finished file, then the ID3v1 and
// ID3v2.3 tags.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Control/encoders/LameHandle.h"
#include "Control/stream/cEncoderTags.h"
#include "Control/stream/mdlFunctions.h"
#include "Control/tags/TagRecord.h"
#include "trackfuse/Records.h"

namespace trackfuse {

class EncMP3X final : public cEncoderTags {
public:
  // Result codes.
  static constexpr int32_t kErrNotOpen = 2;
  static constexpr int32_t kErrNoLibrary = 3;
  static constexpr int32_t kErrSettings = 7;
  static constexpr int32_t kErrShortWrite = 11;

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

private:
  // A negative count from the library's encode or flush call.
  static constexpr int32_t kErrEncodeFailed = 8;
  // Bytes the flush may place at the end of the stream.
  static constexpr int32_t kFlushBufferSize = 20000;

  void AssignDefaults();
  void HandOverSettings(lame_global_struct* gfp, int32_t nSampleRate, int16_t nChannels) const;
  // Rewrites the finished file's first frame with the library's VBR header
  // frame; false when the file could not be reopened or written.
  bool WriteVbrFrame(const std::string& sPath) const;
  // ID3v1, then ID3v2.3; false when either failed.
  bool WriteTags(const std::string& sPath, const TagRecord& tags) const;
  // The texts that reach the tags: the first seven.
  TagRecord RunTags() const;
  // Drops an unfinished run: the file as far as written, the handle closed.
  void AbandonRun();

  // Declared before the handle: the handle is closed through it.
  std::unique_ptr<LameBinding> lame_;
  LameHandle handle_;
  FileRecord file_;
  std::vector<uint8_t> mp3Buffer_;

  int32_t Bitrate_ = 0, Quality_ = 0, VBRMaxBitrate_ = 0, ABRBitrate_ = 0, VBRMinBitrate_ = 0,
          VBRQuality_ = 0, OutSamplerate_ = 0;
  bool CopyrightBit_ = false, ErrorProtection_ = false, OriginalBit_ = false, StrictISO_ = false,
       VBRForceMinBitrate_ = false, WriteVBRTag_ = false;
  MPEGMode Mode_ = STEREO_MODE;
  VBRMode VBR_ = OFF_VBR;
  double dBytesProcessed_ = 0;
};

} // namespace trackfuse
