/*
 * Plays files through libsndfile and hands out interleaved PCM of 16 or 24 bits. OpenSource checks
 * a candidate file in locals and commits the members once it passes, so a refused open leaves the
 * closed, zeroed state. Read first drains bytes left in carry_ from a frame split by an earlier
 * request, then decodes through ReadSamples, which hides the delivered width. Anything that moves
 * or drops the decoder position must clear carry_ too.
 */
#include "Control/decoders/DecSND.h"

#include <sndfile.h>

#include <algorithm>
#include <sstream>

#include "Control/stream/mdlFunctions.h"

namespace trackfuse {

namespace {

constexpr const char* kExtensions = "au;snd;aiff;aifc;aif;voc;vox;flac";

// Bits one sample takes in the file's own encoding. Only Bitrate uses this; the delivered width is
// decided separately in OpenSource.
int16_t SourceBitsOf(int32_t lFormat) {
  switch (lFormat & SF_FORMAT_SUBMASK) {
  case SF_FORMAT_PCM_S8:
  case SF_FORMAT_PCM_U8:
  // Companded samples take a byte each, as 8-bit PCM does.
  case SF_FORMAT_ULAW:
  case SF_FORMAT_ALAW:
    return 8;
  case SF_FORMAT_PCM_16:
    return 16;
  case SF_FORMAT_PCM_24:
    return 24;
  case SF_FORMAT_PCM_32:
  case SF_FORMAT_FLOAT:
    return 32;
  case SF_FORMAT_DOUBLE:
    return 64;
  default:
    return 4; // the ADPCM family
  }
}

} // namespace

std::vector<std::string> DecSND::Extensions() const {
  std::vector<std::string> list;
  std::istringstream in(kExtensions);
  for (std::string ext; std::getline(in, ext, ';');)
    list.push_back(ext);
  return list;
}

bool DecSND::EndOfStream() const {
  if (!file_) return true;
  // Asked before the frame position: the decoder may already stand past the last frame while bytes
  // of that frame still wait in carry_.
  if (!carry_.Empty()) return false;
  const int64_t lFrame = file_->CurrentFrame();
  return lFrame < 0 || lFrame >= file_->TotalFrames();
}

int32_t DecSND::OpenSource(const std::string& Source) {
  if (!binding_.Available()) return DECSND_NO_LIBRARY;
  // The result is ignored on purpose: with no file open it is DECSND_FAILED, which does not matter
  // here.
  CloseSource();
  // Checked first: the library would wait on a pipe for a writer.
  if (!FileExists(Source)) return DECSND_FAILED;
  std::unique_ptr<SoundFile> file = SoundFile::Open(binding_, Source);
  if (!file) return DECSND_FAILED;
  if (file->Channels() > kMaxFormatChannels) return DECSND_FAILED;
  const int32_t lEncoding = file->Format() & SF_FORMAT_SUBMASK;
  const bool bWide = lEncoding == SF_FORMAT_PCM_24 || lEncoding == SF_FORMAT_PCM_32;
  const WAVEFORMATEX format =
      MakePCMFormat(file->Samplerate(), static_cast<int16_t>(file->Channels()), bWide ? 24 : 16);
  if (!SaneRateAndChannels(format)) return DECSND_FAILED;

  // From here nothing can fail, so file, width and format change together.
  file_ = std::move(file);
  SourceBits_ = SourceBitsOf(file_->Format());
  bWide_ = bWide;
  StreamFormat_ = format;
  carry_.Clear();
  return STRM_OK;
}

int32_t DecSND::CloseSource() {
  if (!binding_.Available()) return DECSND_NO_LIBRARY;
  if (!file_) return DECSND_FAILED;
  file_.reset();
  carry_.Clear();
  SourceBits_ = 0;
  bWide_ = false;
  StreamFormat_ = {};
  return STRM_OK;
}

int32_t DecSND::Read(void* pBuffer, int32_t cBytes, int32_t& cBytesRead) {
  cBytesRead = 0;
  if (!binding_.Available()) return DECSND_NO_LIBRARY;
  if (!file_ || cBytes < 0 || (cBytes > 0 && !pBuffer)) return DECSND_FAILED;
  const size_t cbSample = bWide_ ? 3 : 2;
  // Cut to whole samples: a request for 1000 bytes at 3 bytes a sample becomes 999, and delivering
  // 999 still counts as a full read.
  const size_t cbWanted = static_cast<size_t>(cBytes) / cbSample * cbSample;
  auto* p = static_cast<uint8_t*>(pBuffer);
  size_t cbDone = carry_.TakeInto(p, cbWanted);

  const size_t cbUnit = static_cast<size_t>(file_->ItemsPerRead()) * cbSample;
  // Whole units are decoded straight into the caller's buffer. With 16-bit samples, 2 items per
  // read and nothing carried, a unit is 4 bytes, so a 10-byte request takes 8 this way.
  const size_t cbWhole = (cbWanted - cbDone) / cbUnit * cbUnit;
  const int64_t lItems = ReadSamples(p + cbDone, static_cast<int64_t>(cbWhole / cbSample));
  cbDone += static_cast<size_t>(lItems) * cbSample;
  if (cbDone == cbWhole && cbDone < cbWanted) {
    // The request ends inside a frame: decode it whole, keep what is left.
    uint8_t* pUnit = carry_.Unit(cbUnit);
    const int64_t lUnitItems = ReadSamples(pUnit, static_cast<int64_t>(cbUnit / cbSample));
    carry_.Hold(static_cast<size_t>(lUnitItems) * cbSample);
    cbDone += carry_.TakeInto(p + cbDone, cbWanted - cbDone);
  }
  cBytesRead = static_cast<int32_t>(cbDone);
  // A short read is the end of the data; its bytes go out with the end.
  return cbDone < cbWanted ? STRM_END : STRM_OK;
}

int64_t DecSND::ReadSamples(uint8_t* p, int64_t lItems) {
  if (!bWide_) return file_->ReadItems(reinterpret_cast<int16_t*>(p), lItems);
  wideItems_.resize(static_cast<size_t>(std::max<int64_t>(lItems, 0)));
  const int64_t lRead = file_->ReadItems(wideItems_.data(), lItems);
  // The top 24 bits, little-endian.
  for (int64_t i = 0; i < lRead; ++i, p += 3) {
    // Unsigned, so the shifts move plain bits: 0x12345678 is stored as 56 34 12, and the lowest
    // byte is dropped.
    const auto u = static_cast<uint32_t>(wideItems_[static_cast<size_t>(i)]);
    p[0] = static_cast<uint8_t>(u >> 8);
    p[1] = static_cast<uint8_t>(u >> 16);
    p[2] = static_cast<uint8_t>(u >> 24);
  }
  return lRead;
}

int32_t DecSND::SeekTo(int32_t Value, int32_t Mode) {
  if (!binding_.Available()) return DECSND_NO_LIBRARY;
  if (!file_) return DECSND_FAILED;
  if (Value < 0) return DECSND_OUT_OF_RANGE;
  int64_t lTarget = 0;
  if (Mode == SEEK_PERCENT) {
    if (Value > 100) return DECSND_OUT_OF_RANGE;
    lTarget = RoundHalfEven(static_cast<double>(file_->TotalFrames()) * Value / 100.0);
  } else if (Mode == SEEK_SECONDS) {
    // Compared in fractional seconds: a file of 2500 ms accepts 2 and refuses 3.
    if (Value > Duration() / 1000.0) return DECSND_OUT_OF_RANGE;
    lTarget = int64_t{Value} * file_->Samplerate();
  } else {
    return DECSND_OUT_OF_RANGE;
  }
  // Held bytes belong to the old position. They are dropped only after the target is accepted, so
  // a refused seek does not disturb reading.
  carry_.Clear();
  // A seek the library refuses leaves the position where the library has it.
  file_->SeekFrame(lTarget);
  return STRM_OK;
}

int32_t DecSND::Samplerate() const { return file_ ? file_->Samplerate() : 0; }
int16_t DecSND::Channels() const { return file_ ? static_cast<int16_t>(file_->Channels()) : 0; }

// The rate of the samples as encoded, without regard to compression: 16-bit stereo FLAC at 44100
// Hz gives 1411200. The product is formed in 64 bits before it is clamped.
int32_t DecSND::Bitrate() const {
  if (!file_) return 0;
  return ClampToInt32(int64_t{SourceBits_} * file_->Channels() * file_->Samplerate());
}

// Follows the decoder, so bytes still in carry_ count as played. A negative frame reads as 0 here,
// while EndOfStream takes it as the end.
int32_t DecSND::Position() const {
  if (!file_) return 0;
  return MsOfFrames(std::max<int64_t>(file_->CurrentFrame(), 0));
}

int32_t DecSND::Duration() const { return file_ ? MsOfFrames(file_->TotalFrames()) : 0; }

// Uses file_ unchecked; callers test it first.
int32_t DecSND::MsOfFrames(int64_t lFrames) const {
  return MsOfUnits(lFrames, file_->Samplerate());
}

} // namespace trackfuse
