#include "Control/encoders/EncAPE.h"

#include <cerrno>
#include <climits>
#include <utility>
#include <vector>

#include "Control/stream/EncoderLimits.h"
#include "Control/stream/mdlFunctions.h"
#include "Control/tags/ApeTag.h"

namespace trackfuse {

namespace {

constexpr const char* kTarget = "ape";

// The system's reason the library left in errno for a failed call.
int SystemReason(int iResult) {
  return iResult == ape::ERROR_IO_WRITE || iResult == ape::ERROR_INVALID_OUTPUT_FILE ? errno : 0;
}

// The PCM the library is told to expect for msExpected: an eighth and ten
// seconds more, since a header's length is a claim; unknown past what the
// call can say.
int ExpectedAudioBytes(int64_t msExpected, const WAVEFORMATEX& format) {
  constexpr int64_t kSlackMs = 10000;
  if (msExpected < 0 || msExpected > INT32_MAX) return ape::MAX_AUDIO_BYTES_UNKNOWN;
  const int64_t msRoom = msExpected + msExpected / 8 + kSlackMs;
  const int64_t cb = msRoom * format.nSamplesPerSec / 1000 * format.nBlockAlign;
  return cb <= INT_MAX ? static_cast<int>(cb) : ape::MAX_AUDIO_BYTES_UNKNOWN;
}

} // namespace

EncAPE::~EncAPE() {
  // An unfinished run is left as the library wrote it; nothing to release
  // without the library.
  try {
    Release();
  } catch (const ComponentError&) {
  }
}

std::string EncAPE::Refusal(const EncoderInput& input) const {
  if (input.nChannels != 1 && input.nChannels != 2) return ChannelRefusal(kTarget, "1 or 2", input);
  if (input.lSampleRate < static_cast<int32_t>(kMinSamplesPerSec) ||
      input.lSampleRate > static_cast<int32_t>(kMaxSamplesPerSec))
    return RateRefusal(kTarget, kMinSamplesPerSec, kMaxSamplesPerSec, input);
  return {};
}

int64_t EncAPE::MostMilliseconds(const EncoderInput& input) const {
  if (input.lSampleRate <= 0 || input.nChannels <= 0) return -1;
  const int64_t cbBlock = input.nChannels * (input.nBitsPerSample <= 8 ? 1 : 2);
  return ape::MOST_AUDIO_BYTES / cbBlock * 1000 / input.lSampleRate;
}

int32_t EncAPE::Init(const std::string& dstFilename, int32_t srcSampleRate, int16_t srcChannels,
                     int16_t srcBitsPerSample, int32_t& cbPCMData) {
  if (dstFilename.empty() || srcSampleRate <= 0 || srcChannels <= 0 || srcBitsPerSample <= 0)
    return kErrInit;
  if (Started()) DeInit();
  destination_ = dstFilename;
  BytesProcessed_ = 0;
  const WAVEFORMATEX format = MakePCMFormat(srcSampleRate, srcChannels, srcBitsPerSample);
  const int cbExpected = ExpectedAudioBytes(std::exchange(msExpected_, -1), format);
  int iError = 0;
  Compressor_ = mac_.CompressCreate(&iError);
  int iStart = iError != 0 || !Compressor_ ? ape::ERROR_UNDEFINED : 0;
  if (iStart == 0)
    iStart = mac_.CompressStart(Compressor_, dstFilename, format, cbExpected, CompressionLevel_);
  if (iStart != 0) {
    // No DeInit follows a failed Init: the run ends here, its fault kept.
    FailCall(iStart, SystemReason(iStart), kErrInit);
    Release();
    EndRun();
    return Fault().lCode;
  }
  BeginRun();
  cbPCMData = kBlockSize;
  return 0;
}

int32_t EncAPE::Encode(const void* ptr, int32_t bytes) {
  if (const int32_t lGate = Gate()) return lGate;
  if (bytes < 0 || bytes > kBlockSize) return kErrBlockTooLarge;
  const int iResult = mac_.CompressAddData(Compressor_, ptr, bytes);
  if (iResult != 0) return FailCall(iResult, SystemReason(iResult), kErrRefused);
  MeasureFile();
  return 0;
}

int32_t EncAPE::DeInit() {
  if (!Started()) return 0;
  // After a fault too: the library completes the file to the frames written.
  const int iFinish = mac_.CompressFinish(Compressor_);
  if (iFinish != 0) FailCall(iFinish, SystemReason(iFinish), kErrFinish);
  MeasureFile();
  Release();
  // A tag that cannot be written costs none of the audio, and after a
  // fault it is not reported again.
  if (!WriteAPETag(destination_.string())) FailWrite(LastFileError().iErrno);
  const int32_t lResult = State() == RunState::kFailed ? Fault().lCode : 0;
  EndRun();
  return lResult;
}

bool EncAPE::WriteAPETag(const std::string& sPath) const {
  return AppendApeTag(sPath, {{"Artist", Artist()},
                              {"Album", Album()},
                              {"Title", Title()},
                              {"Year", SongYear()},
                              {"Genre", Genre()},
                              {kApeTrackKey, TrackNr()},
                              {"Comment", Comment()}});
}

int32_t EncAPE::FailCall(int iResult, int iErrno, int32_t lCode) {
  return iResult == ape::ERROR_IO_WRITE ? FailWrite(iErrno) : FailRun(lCode, iErrno);
}

void EncAPE::MeasureFile() {
  const int64_t cbFile = mac_.CompressFileBytes(Compressor_);
  if (cbFile >= 0) BytesProcessed_ = static_cast<double>(cbFile);
}

void EncAPE::Release() {
  if (!Compressor_) return;
  mac_.CompressDestroy(Compressor_);
  Compressor_ = nullptr;
}

} // namespace trackfuse
