/*
 * Encodes PCM blocks to a WMA file through the Windows Media writer and answers queries about the
 * installed audio codecs. The queries and the encoding share one lazily bound codec interface, and
 * a codec and format must be selected before Init can succeed. Init builds a one-stream profile,
 * creates a writer on it, sets the PCM input and starts writing; Encode then copies each block
 * into a writer sample stamped with a running clock. DeInit ends the writing, takes the final byte
 * count and releases the run's objects, while the codec interface and the selection stay for
 * another run.
 */
#include "Control/encoders/EncWMA.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "Control/stream/EncoderLimits.h"
#include "platform/common/Unicode.h"
#include "platform/wm/WmMediaType.h"

namespace trackfuse {

namespace {

using wm::Succeeded;

constexpr uint32_t kCodecNameLength = 255;
// ASF keeps times as 32-bit millisecond counts, and the writer's 3.1 s
// preroll is within them.
constexpr int64_t kMostMilliseconds = int64_t{UINT32_MAX} - 3100;
constexpr uint16_t kFileAttributes = 0;

// The platform's text: up to the last NUL of the buffer, without the spaces
// around it.
std::string PlatformText(const std::u16string& buffer) {
  // The last NUL is sought because a caller may pass a buffer longer than its text. Without a NUL,
  // rfind gives npos and substr keeps the whole buffer.
  const size_t nul = buffer.rfind(u'\0');
  std::string s = Utf8FromUtf16(std::u16string_view(buffer).substr(0, nul));
  const size_t first = s.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

} // namespace

EncWMA::EncWMA() = default;

// Binds the service on first use and keeps the interface for later calls. A failed attempt leaves
// CodecInfo_ null, so the next call tries again.
wm::IWMCodecInfo2* EncWMA::Codecs() const {
  if (CodecInfo_) return CodecInfo_.get();
  // Without the service (or its exports) every list is empty and Init fails.
  try {
    if (binder_.Available() && Succeeded(binder_.CreateProfileManager(ProfileManager_.put())))
      ProfileManager_->QueryInterface(wm::IID_IWMCodecInfo2, CodecInfo_.put_void());
  } catch (const ComponentError&) {
    ProfileManager_.reset();
  }
  return CodecInfo_.get();
}

// The interfaces go before Unload, since their code lives in the library that the binder holds.
EncWMA::~EncWMA() {
  if (Writer_) DeInit();
  ReleaseRun();
  CodecInfo_.reset();
  ProfileManager_.reset();
  binder_.Unload();
}

int32_t EncWMA::CodecsCount() const {
  uint32_t cCodecs = 0;
  if (!Codecs() || !Succeeded(Codecs()->GetCodecInfoCount(wm::WMMEDIATYPE_Audio, &cCodecs)))
    return 0;
  return static_cast<int32_t>(cCodecs);
}

std::string EncWMA::codecname(int32_t index) const {
  if (!Codecs() || index < 0) return {};
  // Filled with spaces, so whatever the service leaves untouched is cut or trimmed by
  // PlatformText.
  std::u16string buffer(kCodecNameLength, u' ');
  uint32_t cchName = kCodecNameLength;
  if (!Succeeded(Codecs()->GetCodecName(wm::WMMEDIATYPE_Audio, static_cast<uint32_t>(index),
                                        buffer.data(), &cchName)))
    return {};
  return PlatformText(buffer);
}

int32_t EncWMA::CodecFormatCount(int32_t codec) const {
  uint32_t cFormats = 0;
  if (!Codecs() || codec < 0 ||
      !Succeeded(Codecs()->GetCodecFormatCount(wm::WMMEDIATYPE_Audio, static_cast<uint32_t>(codec),
                                               &cFormats)))
    return 0;
  return static_cast<int32_t>(cFormats);
}

std::string EncWMA::CodecFormatName(int32_t codec, int32_t index) const {
  if (!Codecs() || codec < 0 || index < 0) return {};
  const auto c = static_cast<uint32_t>(codec), f = static_cast<uint32_t>(index);
  // Asked twice: the call with a null buffer yields only the length, and the second fills a buffer
  // of that size.
  uint32_t cchDesc = 0;
  if (!Succeeded(
          Codecs()->GetCodecFormatDesc(wm::WMMEDIATYPE_Audio, c, f, nullptr, nullptr, &cchDesc)) ||
      cchDesc == 0)
    return {};
  std::u16string buffer(cchDesc, u'\0');
  if (!Succeeded(Codecs()->GetCodecFormatDesc(wm::WMMEDIATYPE_Audio, c, f, nullptr, buffer.data(),
                                              &cchDesc)))
    return {};
  return PlatformText(buffer);
}

bool EncWMA::SelectFormat(int32_t codec, int32_t format) {
  // Without the service the codec count is 0, so every index is refused here.
  if (codec < 0 || codec >= CodecsCount()) return false;
  const int32_t cFormats = CodecFormatCount(codec);
  if (cFormats == 0 || format < 0 || format >= cFormats) return false;
  SelectedCodec_ = codec;
  SelectedFormat_ = format;
  return true;
}

std::string EncWMA::Refusal(const EncoderInput& input) const {
  // A negative rate becomes 0 instead of wrapping to a huge unsigned value.
  const auto nRate = static_cast<uint32_t>(std::max<int32_t>(input.lSampleRate, 0));
  if (nRate < wm::kWriterLeastRate || nRate > wm::kWriterMostRate)
    return RateRefusal(Extension(), wm::kWriterLeastRate, wm::kWriterMostRate, input);
  if (input.nChannels < 1 || input.nChannels > wm::kWriterMostChannels)
    return ChannelRefusal(Extension(), "1 to " + std::to_string(wm::kWriterMostChannels), input);
  if (input.nBitsPerSample != 8 && input.nBitsPerSample != 16)
    return WidthRefusal(Extension(), "8 or 16", input);
  return {};
}

// The limit is 4,294,964,195 ms, about 49.7 days, whatever the input format.
int64_t EncWMA::MostMilliseconds(const EncoderInput&) const { return kMostMilliseconds; }

int32_t EncWMA::Init(const std::string& dstFilename, int32_t srcSampleRate, int16_t srcChannels,
                     int16_t srcBitsPerSample, int32_t& cbPCMData) {
  // While a writer exists, Init leaves the run as it is: the new arguments are ignored and only
  // the block size is reported again.
  if (Writer_) {
    cbPCMData = BlockBytes();
    return 0;
  }
  if (!Refusal({srcSampleRate, srcChannels, srcBitsPerSample}).empty() || SelectedCodec_ == -1 ||
      SelectedFormat_ == -1 || !Codecs())
    return FailInit();
  InputFormat_.wFormatTag = WAVE_FORMAT_PCM;
  InputFormat_.nChannels = static_cast<uint16_t>(srcChannels);
  InputFormat_.nSamplesPerSec = static_cast<uint32_t>(srcSampleRate);
  InputFormat_.wBitsPerSample = static_cast<uint16_t>(srcBitsPerSample);
  // Refusal has already limited the width to 8 or 16 bits, so the division is exact. 16-bit stereo
  // gives 2 * 16 / 8 = 4 bytes a frame, and at 44100 Hz 176400 bytes a second.
  InputFormat_.nBlockAlign = static_cast<uint16_t>(srcChannels * srcBitsPerSample / 8);
  InputFormat_.nAvgBytesPerSec = InputFormat_.nSamplesPerSec * InputFormat_.nBlockAlign;
  BytesProcessed_ = 0;
  SampleClock_ = 0;
  if (!BuildProfile() || !CreateWriter(dstFilename)) return FailInit();
  const wm::HRESULT hr = StartWriting();
  // Saved at once, because the releases in FailInit could overwrite errno.
  const int iErrno = errno;
  if (hr == wm::NS_E_FILE_WRITE) return FailInit(iErrno, kErrWriteFailed);
  // errno is passed on only when the file could not be opened; for other refusals it would be
  // unrelated, so 0 goes instead.
  if (!Succeeded(hr)) return FailInit(hr == wm::NS_E_FILE_OPEN_FAILED ? iErrno : 0);
  cbPCMData = BlockBytes();
  BeginRun();
  return 0;
}

// Releasing clears Writer_, so a later Init starts afresh instead of taking the early return for a
// running writer.
int32_t EncWMA::FailInit(int iErrno, int32_t lFault) {
  ReleaseRun();
  FailRun(lFault, iErrno);
  EndRun();
  return kErrInit;
}

int32_t EncWMA::BlockBytes() const {
  // The writer takes whole sample frames: more than two channels do not
  // divide 8192 bytes.
  const int32_t cbFrame = std::max<int32_t>(InputFormat_.nBlockAlign, 1);
  // Three 16-bit channels make a 6-byte frame: 8192 / 6 = 1365 frames, so 8190 bytes. Stereo at 16
  // bits divides evenly and keeps all 8192.
  return kBlockSize / cbFrame * cbFrame;
}

bool EncWMA::BuildProfile() {
  if (!Succeeded(
          Codecs()->GetCodecFormat(wm::WMMEDIATYPE_Audio, static_cast<uint32_t>(SelectedCodec_),
                                   static_cast<uint32_t>(SelectedFormat_), StreamConfig_.put())))
    return false;
  uint16_t wStreamNum = 0;
  StreamConfig_->GetStreamNumber(&wStreamNum);
  // The stream gets its number before it joins the profile. The chain stops at the first failure,
  // and what was made until then is released by FailInit.
  return Succeeded(StreamConfig_->SetStreamNumber(1)) &&
         Succeeded(ProfileManager_->CreateEmptyProfile(wm::WMT_VER_9_0, Profile_.put())) &&
         Succeeded(Profile_->AddStream(StreamConfig_.get()));
}

// Needs the profile from BuildProfile. A failure at a later step leaves Writer_ set, so the caller
// must release it or the next Init would take it for a running writer.
bool EncWMA::CreateWriter(const std::string& dstFilename) {
  return Succeeded(binder_.CreateWriter(Writer_.put())) &&
         Succeeded(Writer_->SetProfile(Profile_.get())) &&
         Succeeded(Writer_->SetOutputFilename(Utf16FromUtf8(dstFilename).c_str())) &&
         Succeeded(Writer_->QueryInterface(wm::IID_IWMWriterAdvanced, Statistics_.put_void()));
}

wm::HRESULT EncWMA::StartWriting() {
  // The first listed input carries the join's own PCM: the writer converts.
  wm::WmPtr<wm::IWMInputMediaProps> props;
  wm::WmMediaType type;
  // The properties are fetched, changed and handed back; the change takes effect for the writer
  // only through SetInputProps.
  if (!Succeeded(Writer_->GetInputFormat(0, 0, props.put())) || !type.FetchFrom(*props) ||
      !type.SetPcmFormat(InputFormat_) || !Succeeded(props->SetMediaType(type.Record())) ||
      !Succeeded(Writer_->SetInputProps(0, props.get())))
    return wm::E_FAIL;
  // Attributes belong to the file header, so they are set before BeginWriting. One that cannot be
  // added does not stop the run.
  WriteAttributes();
  return Writer_->BeginWriting();
}

void EncWMA::WriteAttributes() {
  WriteAttribute("Author", Artist());
  WriteAttribute("WM/AlbumTitle", Album());
  WriteAttribute("Title", Title());
  WriteAttribute("WM/Year", SongYear());
  WriteAttribute("WM/TrackNumber", TrackNr());
  WriteAttribute("WM/Genre", Genre());
  WriteAttribute("Description", Comment());
}

void EncWMA::WriteAttribute(const char* szName, const std::string& sText) {
  wm::WmPtr<wm::IWMHeaderInfo3> header;
  if (!Succeeded(Writer_->QueryInterface(wm::IID_IWMHeaderInfo3, header.put_void()))) return;
  const std::u16string name = Utf16FromUtf8(szName);
  // The length passed below is in bytes: "Rock" takes 2 * 4 + 2 = 10 with its NUL.
  const std::u16string text = Utf16FromUtf8(sText);
  uint16_t wIndex = 0;
  // With its NUL: an empty text is the NUL alone.
  header->AddAttribute(kFileAttributes, name.c_str(), &wIndex, wm::WMT_TYPE_STRING, 0,
                       reinterpret_cast<const uint8_t*>(text.c_str()),
                       static_cast<uint32_t>(2 * text.size() + 2));
}

int32_t EncWMA::Encode(const void* ptr, int32_t bytes) {
  if (const int32_t lGate = Gate(); lGate != 0) return lGate;
  // Bad arguments are turned down without marking the run failed, unlike the failures below. A
  // null pointer is accepted with zero bytes.
  if (bytes < 0 || (bytes > 0 && !ptr)) return kErrNoSample;
  wm::WmPtr<wm::INSSBuffer> sample;
  uint8_t* pData = nullptr;
  if (!Succeeded(Writer_->AllocateSample(static_cast<uint32_t>(bytes), sample.put())) ||
      !Succeeded(sample->GetBuffer(&pData)))
    return FailRun(kErrNoSample);
  if (bytes > 0) std::memcpy(pData, ptr, static_cast<size_t>(bytes));
  const wm::HRESULT hr = Writer_->WriteSample(0, SampleClock_, 0, sample.get());
  // Read before ReadBytesWritten, whose calls could change errno.
  const int iErrno = errno;
  // The clock counts 100 ns units, 10,000,000 a second, and advances after the write, so a block
  // carries its start time. 8192 bytes at 176400 bytes a second add 464399.
  if (InputFormat_.nAvgBytesPerSec > 0)
    SampleClock_ += static_cast<uint64_t>(static_cast<double>(bytes) /
                                          InputFormat_.nAvgBytesPerSec * 10000000.0);
  ReadBytesWritten();
  if (hr == wm::NS_E_FILE_WRITE) return FailWrite(iErrno);
  return Succeeded(hr) ? 0 : FailRun(kErrRefused);
}

int32_t EncWMA::DeInit() {
  if (Writer_) {
    // The writer finishes the file to what it holds even after a failure.
    const wm::HRESULT hr = Writer_->EndWriting();
    const int iErrno = errno;
    // Read after EndWriting, to count what finishing wrote, and before ReleaseRun drops
    // Statistics_.
    ReadBytesWritten();
    if (hr == wm::NS_E_FILE_WRITE)
      FailWrite(iErrno);
    else if (!Succeeded(hr))
      FailRun(kErrFinish);
  }
  const int32_t lResult = State() == RunState::kFailed ? Fault().lCode : 0;
  ReleaseRun();
  SampleClock_ = 0;
  EndRun();
  return lResult;
}

// If the statistics cannot be read, the previous count stays. The count also outlives ReleaseRun,
// until the next Init sets it to 0.
void EncWMA::ReadBytesWritten() {
  wm::WM_WRITER_STATISTICS stats{};
  if (Statistics_ && Succeeded(Statistics_->GetStatistics(0, &stats)))
    BytesProcessed_ = static_cast<double>(stats.qwByteCount);
}

// Also runs after a partial Init, when some of these pointers are still null.
void EncWMA::ReleaseRun() {
  Statistics_.reset();
  Writer_.reset();
  Profile_.reset();
  StreamConfig_.reset();
}

} // namespace trackfuse
