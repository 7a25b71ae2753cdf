#include "Control/encoders/EncWAV.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "Control/encoders/WavHeader.h"
#include "platform/wave/PcmFormat.h"

namespace trackfuse {

namespace {

// The Ogg Vorbis codec takes its record with these low sample-rate bytes
// (44100) and at this length, whatever it lists.
constexpr size_t kOggVorbisRecordLength = 2822;
constexpr uint8_t kOggVorbisRateBytes[2] = {68, 172};

bool IsOggVorbisTag(const std::string& sTag) {
  std::string sLower = sTag;
  std::transform(sLower.begin(), sLower.end(), sLower.begin(),
                 [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
  return sLower.starts_with("ogg vorbis");
}

} // namespace

EncWAV::EncWAV() { SetFormatX(44100, 2, 16); }

EncWAV::~EncWAV() {
  if (bRunning_) DeInit();
}

void EncWAV::SetFormat(const void* ptr, int32_t bytes, const std::string& strFmtID,
                       const std::string& strFmtTag) {
  if (!ptr || bytes < static_cast<int32_t>(kWaveFormatExSize)) return;
  const auto* p = static_cast<const uint8_t*>(ptr);
  targetFormat_.assign(p, p + bytes);
  sFormatId_ = strFmtID;
  sFormatTag_ = strFmtTag;
}

void EncWAV::SetFormatX(int32_t lSampleRate, int16_t nChannels, int16_t nBitsPerSample) {
  const WAVEFORMATEX fmt = MakePCMFormat(lSampleRate, nChannels, nBitsPerSample);
  const auto* p = reinterpret_cast<const uint8_t*>(&fmt);
  targetFormat_.assign(p, p + sizeof fmt);
}

int32_t EncWAV::SetFormatACM(const std::string& sTag, const std::string& sFormat,
                             mdlACM& catalogue) {
  AcmFoundFormat found = catalogue.FindACMFormat(sTag, sFormat);
  // Only a record the catalogue found under an Ogg Vorbis tag is patched;
  // a shorter one is padded rather than read past.
  if (!found.record.empty() && IsOggVorbisTag(found.sFormatTag)) {
    found.record.resize(kOggVorbisRecordLength, 0);
    found.record[4] = kOggVorbisRateBytes[0];
    found.record[5] = kOggVorbisRateBytes[1];
  }
  targetFormat_ = std::move(found.record);
  sFormatId_ = sFormat;
  sFormatTag_ = sTag;
  return 0;
}

bool EncWAV::TargetIsComplete() const {
  if (targetFormat_.size() < kWaveFormatExSize) return false;
  const auto& wfx = *reinterpret_cast<const WAVEFORMATEX*>(targetFormat_.data());
  return kWaveFormatExSize + wfx.cbSize <= targetFormat_.size();
}

int32_t EncWAV::Init(const std::string& dstFilename, int32_t srcSampleRate, int16_t srcChannels,
                     int16_t srcBitsPerSample, int32_t& cbPCMData) {
  if (bRunning_) EndRun();
  // Never a WAV whose fmt chunk is empty or cut short.
  if (!TargetIsComplete()) return kErrConversion;
  const WAVEFORMATEX input = MakePCMFormat(srcSampleRate, srcChannels, srcBitsPerSample);
  HACMSTREAM has = nullptr;
  if (acmStreamOpen(&has, &input, reinterpret_cast<const WAVEFORMATEX*>(targetFormat_.data())) !=
      MMSYSERR_NOERROR)
    return kErrConversion;
  conversion_.reset(has);
  bCopyThrough_ =
      ConvertsAsCopy(input, *reinterpret_cast<const WAVEFORMATEX*>(targetFormat_.data()));
  uint32_t cbLargestOutput = 0;
  if (acmStreamSize(has, kMaxBlockBytes, &cbLargestOutput, ACM_STREAMSIZEF_SOURCE) !=
      MMSYSERR_NOERROR) {
    conversion_.reset();
    return kErrConversion;
  }
  cbCarry_ = 0;
  cbPCMData = kBlockSize;

  file_ = FileOpen(dstFilename, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, CREATE_ALWAYS);
  if (!file_.IsOpen()) {
    conversion_.reset();
    return kErrCreateFile;
  }
  bRunHeader_ = bWriteWAVHeader_;
  cbFile_ = 0;
  if (bRunHeader_) {
    // A provisional header, sizes unknown as a streaming writer leaves them,
    // on disk at once: a join cut off at any moment still reads as WAV.
    const std::vector<uint8_t> header = WavHeader::RenderProvisional(targetFormat_);
    if (FileWrite(file_, header.data(), static_cast<int32_t>(header.size())) !=
            static_cast<int32_t>(header.size()) ||
        FileFlush(file_) != 0) {
      EndRun();
      return kErrCreateFile;
    }
    cbFile_ = header.size();
  }
  dBytesProcessed_ = 0;
  bRunning_ = true;
  return 0;
}

int32_t EncWAV::Encode(const void* ptr, int32_t bytes) {
  if (!bRunning_) return kErrNotStarted;
  if (bytes < 0 || bytes > kMaxBlockBytes) return kErrBlockTooLarge;
  if (bytes == 0) return 0;
  const auto* pBlock = static_cast<const uint8_t*>(ptr);
  // Without a carry the block converts where it lies: one copy less per block.
  if (cbCarry_ == 0)
    return ConvertAndWrite(pBlock, static_cast<uint32_t>(bytes), ACM_STREAMCONVERTF_BLOCKALIGN);
  const uint32_t cbSource = cbCarry_ + static_cast<uint32_t>(bytes);
  if (sourceBuffer_.size() < cbSource) sourceBuffer_.resize(cbSource);
  std::memcpy(sourceBuffer_.data() + cbCarry_, pBlock, static_cast<size_t>(bytes));
  return ConvertAndWrite(sourceBuffer_.data(), cbSource, ACM_STREAMCONVERTF_BLOCKALIGN);
}

void* EncWAV::BlockArea(int32_t cBytes) {
  // A block with a carry before it is put together in the source buffer.
  if (!bRunning_ || !bCopyThrough_ || cbCarry_ != 0) return nullptr;
  return FileWriteArea(file_, cBytes);
}

int32_t EncWAV::ConvertAndWrite(const uint8_t* pSource, uint32_t cbSource, uint32_t fdwConvert,
                                bool* pbBufferFilled) {
  if (pbBufferFilled) *pbBufferFilled = false;
  uint32_t cbOutput = 0;
  if (acmStreamSize(conversion_.get(), std::max<uint32_t>(cbSource, 1), &cbOutput,
                    ACM_STREAMSIZEF_SOURCE) != MMSYSERR_NOERROR)
    return kErrConvertFailed;
  ACMSTREAMHEADER header;
  header.pbSrc = const_cast<uint8_t*>(pSource); // read only
  header.cbSrcLength = cbSource;
  if (bCopyThrough_) {
    // In place: the conversion writes nothing there.
    header.pbDst = header.pbSrc;
    header.cbDstLength = cbOutput;
  } else {
    if (destinationBuffer_.size() < cbOutput) destinationBuffer_.resize(cbOutput);
    header.pbDst = destinationBuffer_.data();
    header.cbDstLength = static_cast<uint32_t>(destinationBuffer_.size());
  }
  if (acmStreamPrepareHeader(conversion_.get(), &header) != MMSYSERR_NOERROR)
    return kErrConvertFailed;
  const MMRESULT converted = acmStreamConvert(conversion_.get(), &header, fdwConvert);
  acmStreamUnprepareHeader(conversion_.get(), &header);
  if (converted != MMSYSERR_NOERROR) {
    cbCarry_ = 0;
    return header.cbSrcLengthUsed == 0 && cbSource > 0 ? kErrConvertFailed : 0;
  }

  const uint32_t produced = std::min(header.cbDstLengthUsed, header.cbDstLength);
  if (pbBufferFilled) *pbBufferFilled = produced == header.cbDstLength;
  const int32_t result = WriteOutput(header.pbDst, produced);
  // Kept after the write: in place, the output may be the source buffer the
  // carry moves to.
  const uint32_t used = std::min(header.cbSrcLengthUsed, cbSource);
  KeepCarry(pSource + used, cbSource - used);
  return result;
}

int32_t EncWAV::WriteOutput(const uint8_t* pOutput, uint32_t cbOutput) {
  if (cbOutput == 0) return 0;
  if (bRunHeader_ && cbFile_ + cbOutput > WavHeader::kMaxFileSize) return kErrRiffLimit;
  if (FileWrite(file_, pOutput, static_cast<int32_t>(cbOutput)) != static_cast<int32_t>(cbOutput)) {
    CountWhatTheFileHolds();
    return kErrWriteFailed;
  }
  cbFile_ += cbOutput;
  dBytesProcessed_ += cbOutput;
  return 0;
}

void EncWAV::KeepCarry(const uint8_t* pCarry, uint32_t cbCarry) {
  // A codec whose input block does not divide ours leaves bytes for the next
  // block; they are part of the audio, so they are kept.
  cbCarry_ = cbCarry;
  if (cbCarry_ == 0) return;
  if (sourceBuffer_.size() < cbCarry_) sourceBuffer_.resize(cbCarry_);
  std::memmove(sourceBuffer_.data(), pCarry, cbCarry_);
}

void EncWAV::CountWhatTheFileHolds() {
  // Writes are buffered: a failure may take earlier blocks with it.
  const uint64_t cbHeader =
      bRunHeader_ ? WavHeader::SizeFor(static_cast<uint32_t>(targetFormat_.size())) : 0;
  const int64_t cbHeld = FileSize(file_);
  if (cbHeld < 0) return;
  cbFile_ = std::max<uint64_t>(static_cast<uint64_t>(cbHeld), cbHeader);
  dBytesProcessed_ = static_cast<double>(cbFile_ - cbHeader);
}

int32_t EncWAV::DeInit() {
  if (!bRunning_) return 0;
  int32_t result = 0;
  // Drain what the conversion still holds (a resampler's tail, a partial
  // codec block); a full buffer means there may be more.
  bool bBufferFilled = true;
  for (int round = 0; bBufferFilled && round < 64; ++round) {
    const int32_t r =
        ConvertAndWrite(sourceBuffer_.data(), cbCarry_,
                        ACM_STREAMCONVERTF_BLOCKALIGN | ACM_STREAMCONVERTF_END, &bBufferFilled);
    if (r != 0) {
      if (r != kErrConvertFailed) result = r;
      break;
    }
  }
  cbCarry_ = 0;
  if (bRunHeader_) {
    const std::vector<uint8_t> header = WavHeader::Render(targetFormat_, cbFile_);
    if (FileSeek(file_, 0, FILE_BEGIN) != 0 ||
        FileWrite(file_, header.data(), static_cast<int32_t>(header.size())) !=
            static_cast<int32_t>(header.size()))
      result = kErrWriteFailed;
  }
  // Buffered writes may fail only now.
  if (!EndRun() && result == 0) result = kErrWriteFailed;
  return result;
}

bool EncWAV::EndRun() {
  const bool bClosed = FileClose(file_) == 0;
  conversion_.reset();
  bCopyThrough_ = false;
  sourceBuffer_ = {};
  destinationBuffer_ = {};
  cbCarry_ = 0;
  bRunning_ = false;
  return bClosed;
}

} // namespace trackfuse
