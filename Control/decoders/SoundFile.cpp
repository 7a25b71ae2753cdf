#include "Control/decoders/SoundFile.h"

#include <sndfile.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <utility>
#include <vector>

namespace trackfuse {

namespace {

// Headerless VOX ADPCM files are told apart by their name alone; the
// library reads them at the rate and layout of telephone speech.
constexpr int kVoxSamplerate = 8000;
constexpr int64_t kVoxSamplesPerByte = 2;

bool IsVoxPath(const std::string& sPath) {
  const auto slash = sPath.find_last_of('/');
  const auto dot = sPath.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
  std::string ext = sPath.substr(dot + 1);
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext == "vox";
}

// Decoding forward to a seek target goes through a scratch block this big.
constexpr int64_t kSkipItems = 8192;

} // namespace

std::unique_ptr<SoundFile> SoundFile::Open(const SndfileBinding& binding,
                                           const std::string& sPath) {
  std::unique_ptr<SoundFile> file(new SoundFile(binding, sPath, IsVoxPath(sPath)));
  int64_t lFramesStated = 0;
  bool bSeekable = false;
  if (!file->OpenHandle(lFramesStated, bSeekable)) return nullptr;
  file->bForwardOnly_ = !bSeekable;
  if (file->bVox_) {
    std::error_code ec;
    const auto cbFile = std::filesystem::file_size(sPath, ec);
    if (ec) return nullptr;
    file->lTotalFrames_ = static_cast<int64_t>(cbFile) * kVoxSamplesPerByte;
  } else if (file->bForwardOnly_) {
    file->lTotalFrames_ = std::max<int64_t>(lFramesStated, 0);
  } else {
    // The frame count is measured where the library can: a stated count may
    // be a placeholder of a streamed file.
    const int64_t lEnd = binding.Seek(file->pHandle_, 0, SEEK_END);
    file->lTotalFrames_ = lEnd >= 0 ? lEnd : std::max<int64_t>(lFramesStated, 0);
    if (binding.Seek(file->pHandle_, 0, SEEK_SET) != 0) return nullptr;
  }
  return file;
}

SoundFile::~SoundFile() { CloseHandle(); }

bool SoundFile::OpenHandle(int64_t& lFramesStated, bool& bSeekable) {
  SF_INFO info{};
  if (bVox_) {
    info.format = SF_FORMAT_RAW | SF_FORMAT_VOX_ADPCM;
    info.channels = 1;
    info.samplerate = kVoxSamplerate;
  }
  pHandle_ = binding_.Open(sPath_, SFM_READ, &info);
  if (!pHandle_) return false;
  // Without a header it knows, the library takes an AU name for headerless
  // u-law and would play any bytes so named as noise; only VOX is headerless.
  const bool bGuessed = !bVox_ && (info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_RAW;
  if (bGuessed || info.samplerate < 1 || info.channels < 1) {
    CloseHandle();
    return false;
  }
  lSamplerate_ = info.samplerate;
  lChannels_ = info.channels;
  lFormat_ = info.format;
  lFramesStated = info.frames;
  bSeekable = info.seekable != 0;
  lCountedFrame_ = 0;
  return true;
}

void SoundFile::CloseHandle() {
  if (!pHandle_) return;
  SNDFILE* pHandle = std::exchange(pHandle_, nullptr);
  try {
    binding_.Close(pHandle);
  } catch (...) {
    // A library without sf_close cannot have opened the file either.
  }
}

int64_t SoundFile::CurrentFrame() const {
  if (bForwardOnly_) return lCountedFrame_;
  if (!pHandle_) return -1;
  return binding_.Seek(pHandle_, 0, SEEK_CUR);
}

int64_t SoundFile::ReadItems(int16_t* pBuffer, int64_t lItems) {
  if (!pHandle_ || lItems <= 0) return 0;
  const int64_t lRead =
      std::clamp<int64_t>(binding_.ReadShort(pHandle_, pBuffer, lItems), 0, lItems);
  lCountedFrame_ += lRead / lChannels_;
  return lRead;
}

int64_t SoundFile::ReadItems(int32_t* pBuffer, int64_t lItems) {
  if (!pHandle_ || lItems <= 0) return 0;
  const int64_t lRead = std::clamp<int64_t>(binding_.ReadInt(pHandle_, pBuffer, lItems), 0, lItems);
  lCountedFrame_ += lRead / lChannels_;
  return lRead;
}

bool SoundFile::SeekFrame(int64_t lFrame) {
  lFrame = std::clamp<int64_t>(lFrame, 0, lTotalFrames_);
  if (!bForwardOnly_) return pHandle_ && binding_.Seek(pHandle_, lFrame, SEEK_SET) == lFrame;
  // Forward-only reads come in whole read units, so the target is one.
  const int64_t lFramesPerRead = ItemsPerRead() / lChannels_;
  lFrame -= lFrame % lFramesPerRead;
  if (lFrame < lCountedFrame_ && !Reopen()) return false;
  return SkipForward(lFrame - lCountedFrame_);
}

bool SoundFile::Reopen() {
  CloseHandle();
  int64_t lFramesStated = 0;
  bool bSeekable = false;
  return OpenHandle(lFramesStated, bSeekable);
}

bool SoundFile::SkipForward(int64_t lFrames) {
  const int64_t lUnit = ItemsPerRead();
  std::vector<int16_t> scratch(static_cast<size_t>(kSkipItems / lUnit * lUnit));
  int64_t lItemsLeft = lFrames * lChannels_;
  while (lItemsLeft > 0) {
    const int64_t lWanted = std::min<int64_t>(lItemsLeft, static_cast<int64_t>(scratch.size()));
    const int64_t lRead = ReadItems(scratch.data(), lWanted);
    if (lRead < lWanted) return false;
    lItemsLeft -= lRead;
  }
  return true;
}

} // namespace trackfuse
