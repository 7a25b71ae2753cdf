#pragma once
// One file open through libsndfile, read and positioned by sample frames.
// VOX ADPCM, which the library can open only when told its layout and
// cannot seek in, is rewound by opening it again and decoding forward; its
// position is counted here.

#include <cstdint>
#include <memory>
#include <string>

#include "Control/decoders/SndfileBinding.h"

namespace trackfuse {

class SoundFile {
public:
  // Null when the library cannot read the file.
  static std::unique_ptr<SoundFile> Open(const SndfileBinding& binding, const std::string& sPath);
  ~SoundFile();
  SoundFile(const SoundFile&) = delete;
  SoundFile& operator=(const SoundFile&) = delete;

  int32_t Samplerate() const { return lSamplerate_; }
  int32_t Channels() const { return lChannels_; }
  // The library's format code (major type and sample encoding).
  int32_t Format() const { return lFormat_; }
  int64_t TotalFrames() const { return lTotalFrames_; }
  // Negative when the library cannot tell.
  int64_t CurrentFrame() const;

  // Reads of these many 16-bit items (or a multiple) are the only ones the
  // library serves correctly: a whole frame, and for VOX a pair of samples
  // (asked for an odd count, it writes one sample past the end).
  int32_t ItemsPerRead() const { return bVox_ ? 2 : lChannels_; }
  // lItems a multiple of ItemsPerRead(); returns the items read.
  int64_t ReadItems(int16_t* pBuffer, int64_t lItems);
  // As ReadItems, as 32-bit samples with the file's bits at the top.
  int64_t ReadItems(int32_t* pBuffer, int64_t lItems);
  // lFrame in 0..TotalFrames(); false when the library refused.
  bool SeekFrame(int64_t lFrame);

private:
  SoundFile(const SndfileBinding& binding, std::string sPath, bool bVox)
      : binding_(binding), sPath_(std::move(sPath)), bVox_(bVox) {}
  bool OpenHandle(int64_t& lFramesStated, bool& bSeekable);
  void CloseHandle();
  bool Reopen();
  bool SkipForward(int64_t lFrames);

  const SndfileBinding& binding_;
  std::string sPath_;
  bool bVox_;
  // The library cannot seek in the file.
  bool bForwardOnly_ = false;
  SNDFILE* pHandle_ = nullptr;
  int32_t lSamplerate_ = 0;
  int32_t lChannels_ = 0;
  int32_t lFormat_ = 0;
  int64_t lTotalFrames_ = 0;
  // Where a forward-only file stands.
  int64_t lCountedFrame_ = 0;
};

} // namespace trackfuse
