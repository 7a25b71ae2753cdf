#include "Control/encoders/EncWAV.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

#include "Control/encoders/Rf64Promotion.h"
#include "Control/encoders/WavTargetLimits.h"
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

// What a destination was before this run opened it.
enum class Destination { kNew, kRegularFile, kOther };

Destination DestinationAt(const std::string& sPath) {
  struct stat st;
  if (::stat(sPath.c_str(), &st) != 0) return Destination::kNew;
  return S_ISREG(st.st_mode) ? Destination::kRegularFile : Destination::kOther;
}

// A file is opened for reading too, so that its data can move for RF64; one
// this user may only write is written without.
FileRecord OpenDestination(const std::string& sPath, Destination was) {
  FileRecord file = FileCreateDestination(sPath);
  if (!file.IsOpen() && was == Destination::kRegularFile && LastFileError().iErrno == EACCES)
    file = FileOpen(sPath, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, CREATE_ALWAYS);
  return file;
}

// The largest block whose output the conversion can size: kMaxBlockBytes,
// or less for a rate raised hundreds of times, whose output of that block
// would pass what a 32-bit size holds.
int32_t LargestBlock(HACMSTREAM has) {
  uint32_t cbOutput = 0;
  if (acmStreamSize(has, EncWAV::kMaxBlockBytes, &cbOutput, ACM_STREAMSIZEF_SOURCE) ==
      MMSYSERR_NOERROR)
    return EncWAV::kMaxBlockBytes;
  constexpr uint32_t kMostOutput = 16u * EncWAV::kMaxBlockBytes;
  uint32_t cbSource = 0;
  if (acmStreamSize(has, kMostOutput, &cbSource, ACM_STREAMSIZEF_DESTINATION) != MMSYSERR_NOERROR)
    return 0;
  return static_cast<int32_t>(std::min<uint32_t>(cbSource, EncWAV::kMaxBlockBytes));
}

// What one second of the target's audio takes in the file; 0 when the
// record does not say.
uint64_t BytesPerSecond(const WAVEFORMATEX& wfx) {
  if (PcmFormat::IsUncompressed(wfx)) return uint64_t{wfx.nSamplesPerSec} * wfx.nBlockAlign;
  return wfx.nAvgBytesPerSec;
}

} // namespace

EncWAV::EncWAV() { SetFormatX(44100, 2, 16); }

EncWAV::~EncWAV() {
  if (Started()) DeInit();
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

std::string EncWAV::Refusal(const EncoderInput& input) const {
  return WavTargetLimits(targetFormat_).Refusal(input);
}

int64_t EncWAV::MostMilliseconds(const EncoderInput& /*input*/) const {
  const WavTargetLimits limits(targetFormat_);
  if (!bWriteWAVHeader_ || limits.IsPcm()) return -1;
  return limits.MillisecondsIn(cbRiffLimit_);
}

int32_t EncWAV::RefuseInit(int32_t lCode, int iErrno) {
  FailRun(lCode, iErrno);
  EndRun();
  return lCode;
}

int32_t EncWAV::Init(const std::string& dstFilename, int32_t srcSampleRate, int16_t srcChannels,
                     int16_t srcBitsPerSample, int32_t& cbPCMData) {
  if (Started()) DeInit();
  // Never a WAV whose fmt chunk is empty or cut short.
  if (!TargetIsComplete()) return RefuseInit(kErrConversion);
  if (!Refusal({srcSampleRate, srcChannels, srcBitsPerSample}).empty())
    return RefuseInit(kErrConversion);
  const WAVEFORMATEX input = MakePCMFormat(srcSampleRate, srcChannels, srcBitsPerSample);
  const auto& target = *reinterpret_cast<const WAVEFORMATEX*>(targetFormat_.data());
  HACMSTREAM has = nullptr;
  if (acmStreamOpen(&has, &input, &target) != MMSYSERR_NOERROR) return RefuseInit(kErrConversion);
  conversion_.reset(has);
  bCopyThrough_ = ConvertsAsCopy(input, target);
  cbMaxBlock_ = LargestBlock(has);
  if (cbMaxBlock_ < kBlockSize) {
    ReleaseRun();
    return RefuseInit(kErrConversion);
  }
  cbCarry_ = 0;
  cbPCMData = kBlockSize;

  const Destination was = DestinationAt(dstFilename);
  file_ = OpenDestination(dstFilename, was);
  if (!file_.IsOpen()) {
    ReleaseRun();
    return RefuseInit(kErrCreateFile, LastFileError().iErrno);
  }
  bRunHeader_ = bWriteWAVHeader_;
  bRunSeekable_ = FileIsSeekable(file_);
  bRunRf64_ = WavTargetLimits(targetFormat_).IsPcm();
  nBlockAlign_ = std::max<uint32_t>(target.nBlockAlign, 1);
  cbSecond_ = BytesPerSecond(target);
  cbFile_ = 0;
  if (bRunHeader_) {
    // A provisional header, sizes unknown as a streaming writer leaves them,
    // on disk at once: a join cut off at any moment still reads as WAV. On a
    // pipe it is the only header.
    const std::vector<uint8_t> header = WavHeader::RenderProvisional(targetFormat_);
    if (FileWrite(file_, header.data(), static_cast<int32_t>(header.size())) !=
            static_cast<int32_t>(header.size()) ||
        FileFlush(file_) != 0) {
      const int iErrno = LastFileError().iErrno;
      // A file this run made holds nothing worth keeping; one that was there
      // keeps its name, mode and owner.
      const bool bRemove = was == Destination::kNew && FileIsRegular(file_);
      ReleaseRun();
      if (bRemove) ::unlink(dstFilename.c_str());
      return RefuseInit(kErrCreateFile, iErrno);
    }
    cbFile_ = header.size();
  }
  dBytesProcessed_ = 0;
  BeginRun();
  return 0;
}

int32_t EncWAV::Encode(const void* ptr, int32_t bytes) {
  if (const int32_t lGate = Gate()) return lGate;
  if (bytes < 0 || bytes > cbMaxBlock_) return kErrBlockTooLarge;
  if (bytes == 0) return 0;
  const auto* pBlock = static_cast<const uint8_t*>(ptr);
  int32_t lResult;
  // Without a carry the block converts where it lies: one copy less per block.
  if (cbCarry_ == 0) {
    lResult = ConvertAndWrite(pBlock, static_cast<uint32_t>(bytes), ACM_STREAMCONVERTF_BLOCKALIGN);
  } else {
    const uint32_t cbSource = cbCarry_ + static_cast<uint32_t>(bytes);
    if (sourceBuffer_.size() < cbSource) sourceBuffer_.resize(cbSource);
    std::memcpy(sourceBuffer_.data() + cbCarry_, pBlock, static_cast<size_t>(bytes));
    lResult = ConvertAndWrite(sourceBuffer_.data(), cbSource, ACM_STREAMCONVERTF_BLOCKALIGN);
  }
  // Audio the conversion lost is a fault of the run like a failed write.
  return lResult == kErrConvertFailed ? FailRun(lResult) : lResult;
}

void* EncWAV::BlockArea(int32_t cBytes) {
  // A block with a carry before it is put together in the source buffer.
  if (!Running() || !bCopyThrough_ || cbCarry_ != 0) return nullptr;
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
  uint32_t cbWrite = cbOutput;
  // A coded file cannot become RF64: it takes the whole blocks that still
  // fit, and the run ends there.
  const bool bPastLimit = bRunHeader_ && !bRunRf64_ && cbFile_ + cbOutput > cbRiffLimit_;
  if (bPastLimit) {
    const uint64_t cbRoom = cbRiffLimit_ > cbFile_ ? cbRiffLimit_ - cbFile_ : 0;
    cbWrite = static_cast<uint32_t>(cbRoom - cbRoom % nBlockAlign_);
  }
  if (cbWrite > 0 &&
      FileWrite(file_, pOutput, static_cast<int32_t>(cbWrite)) != static_cast<int32_t>(cbWrite))
    return FailWrite(LastFileError().iErrno);
  cbFile_ += cbWrite;
  dBytesProcessed_ += cbWrite;
  if (bPastLimit) return FailRun(kErrRiffLimit);
  return FlushOnCadence();
}

int32_t EncWAV::FlushOnCadence() {
  // A killed join keeps all but the last second; at high rates the buffer
  // goes out sooner by itself.
  if (cbSecond_ == 0 || file_.Buffer.PendingWrites() < cbSecond_) return 0;
  return FileFlush(file_) == 0 ? 0 : FailWrite(LastFileError().iErrno);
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
  // Only an ordinary file's size says what reached it; for a pipe the counts
  // stay what was handed over.
  if (!FileIsRegular(file_)) return;
  const uint64_t cbHeader =
      bRunHeader_ ? WavHeader::SizeFor(static_cast<uint32_t>(targetFormat_.size())) : 0;
  const int64_t cbHeld = FileSize(file_);
  if (cbHeld < 0) return;
  // Writes are buffered: a failure may take earlier blocks with it, and the
  // last write may have stopped inside a block, which no reader can use.
  uint64_t cbData = static_cast<uint64_t>(cbHeld) > cbHeader ? cbHeld - cbHeader : 0;
  cbData -= cbData % nBlockAlign_;
  const uint64_t cbKept = cbHeader + cbData;
  // Should the cut fail, the header still describes whole blocks only.
  if (cbKept < static_cast<uint64_t>(cbHeld)) FileTruncate(file_, static_cast<int64_t>(cbKept));
  cbFile_ = cbKept;
  dBytesProcessed_ = static_cast<double>(cbData);
}

void EncWAV::Drain() {
  // A full buffer means there may be more.
  bool bBufferFilled = true;
  for (int round = 0; bBufferFilled && round < 64; ++round) {
    // A write failure is the run's fault already; a codec with nothing more
    // to give is no fault.
    if (ConvertAndWrite(sourceBuffer_.data(), cbCarry_,
                        ACM_STREAMCONVERTF_BLOCKALIGN | ACM_STREAMCONVERTF_END,
                        &bBufferFilled) != 0)
      break;
  }
  cbCarry_ = 0;
}

void EncWAV::FinishFile() {
  if (FileFlush(file_) != 0) FailWrite(LastFileError().iErrno);
  if (State() == RunState::kFailed) CountWhatTheFileHolds();
  // A pipe keeps the provisional header: readers take the data to its end.
  if (bRunHeader_ && bRunSeekable_) WriteFinalHeader();
}

void EncWAV::WriteFinalHeader() {
  const auto cbFormat = static_cast<uint32_t>(targetFormat_.size());
  if (cbFile_ > cbRiffLimit_) {
    // Only PCM gets here. Should the move fail, the provisional header stays:
    // readers take the file to its end.
    const uint64_t cbData = cbFile_ - WavHeader::SizeFor(cbFormat);
    if (const int iErrno = Rf64Promotion::Promote(file_, targetFormat_, cbData, nBlockAlign_))
      FailWrite(iErrno);
    return;
  }
  const std::vector<uint8_t> header = WavHeader::Render(targetFormat_, cbFile_);
  if (FileSeek(file_, 0, FILE_BEGIN) != 0 ||
      FileWrite(file_, header.data(), static_cast<int32_t>(header.size())) !=
          static_cast<int32_t>(header.size()) ||
      FileFlush(file_) != 0)
    FailWrite(LastFileError().iErrno);
}

int32_t EncWAV::DeInit() {
  if (!Started()) return 0;
  if (Running()) Drain();
  FinishFile();
  // Buffered writes may fail only now.
  if (!ReleaseRun()) FailWrite(LastFileError().iErrno);
  EndRun();
  return Fault().lCode;
}

bool EncWAV::ReleaseRun() {
  const bool bClosed = FileClose(file_) == 0;
  conversion_.reset();
  bCopyThrough_ = false;
  sourceBuffer_ = {};
  destinationBuffer_ = {};
  cbCarry_ = 0;
  return bClosed;
}

} // namespace trackfuse
