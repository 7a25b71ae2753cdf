#include "Control/encoders/EncWMA.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <optional>

#include "Control/stream/mdlFunctions.h"
#include "platform/common/Unicode.h"
#include "platform/wm/WmMediaType.h"

namespace trackfuse {

namespace {

using wm::Succeeded;

constexpr uint32_t kCodecNameLength = 255;
constexpr uint16_t kFileAttributes = 0;

// The platform's text: up to the last NUL of the buffer, without the spaces
// around it.
std::string PlatformText(const std::u16string& buffer) {
  const size_t nul = buffer.rfind(u'\0');
  std::string s = Utf8FromUtf16(std::u16string_view(buffer).substr(0, nul));
  const size_t first = s.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

} // namespace

EncWMA::EncWMA() = default;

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
  if (codec < 0 || codec >= CodecsCount()) return false;
  const int32_t cFormats = CodecFormatCount(codec);
  if (cFormats == 0 || format < 0 || format >= cFormats) return false;
  SelectedCodec_ = codec;
  SelectedFormat_ = format;
  return true;
}

int32_t EncWMA::Init(const std::string& dstFilename, int32_t srcSampleRate, int16_t srcChannels,
                     int16_t srcBitsPerSample, int32_t& cbPCMData) {
  destination_ = dstFilename;
  if (SelectedCodec_ == -1 || SelectedFormat_ == -1 || !Codecs()) return kErrInit;
  if (Writer_) {
    cbPCMData = BlockBytes();
    return 0;
  }
  if (!BuildProfile() || !CreateWriter()) {
    ReleaseRun();
    return kErrInit;
  }
  InputFormat_.lSampleRate = srcSampleRate;
  InputFormat_.nChannels = srcChannels;
  InputFormat_.nBitsPerSample = srcBitsPerSample;
  InputFormat_.nBlockAlign =
      static_cast<int16_t>(RoundHalfEven(srcBitsPerSample / 8.0 * srcChannels));
  InputFormat_.lBytesPerSecond = InputFormat_.nBlockAlign * srcSampleRate;

  uint32_t cFormats = 0;
  Writer_->GetInputFormatCount(0, &cFormats);
  for (uint32_t index = 0; index < cFormats; ++index) {
    if (!StartWithInputFormat(index)) continue;
    cbPCMData = BlockBytes();
    BytesProcessed_ = 0;
    SampleClock_ = 0;
    return 0;
  }
  // No DeInit follows a failed Init: nothing of this run may stay.
  ReleaseRun();
  return kErrInit;
}

int32_t EncWMA::BlockBytes() const {
  // The writer takes whole sample frames: more than two channels do not
  // divide 8192 bytes.
  const int32_t cbFrame = std::max<int32_t>(InputFormat_.nBlockAlign, 1);
  return kBlockSize / cbFrame * cbFrame;
}

bool EncWMA::BuildProfile() {
  if (!Succeeded(
          Codecs()->GetCodecFormat(wm::WMMEDIATYPE_Audio, static_cast<uint32_t>(SelectedCodec_),
                                   static_cast<uint32_t>(SelectedFormat_), StreamConfig_.put())))
    return false;
  uint16_t wStreamNum = 0;
  StreamConfig_->GetStreamNumber(&wStreamNum);
  return Succeeded(StreamConfig_->SetStreamNumber(1)) &&
         Succeeded(ProfileManager_->CreateEmptyProfile(wm::WMT_VER_9_0, Profile_.put())) &&
         Succeeded(Profile_->AddStream(StreamConfig_.get()));
}

bool EncWMA::CreateWriter() {
  return Succeeded(binder_.CreateWriter(Writer_.put())) &&
         Succeeded(Writer_->SetProfile(Profile_.get())) &&
         Succeeded(Writer_->SetOutputFilename(Utf16FromUtf8(destination_.string()).c_str()));
}

bool EncWMA::StartWithInputFormat(uint32_t index) {
  wm::WmPtr<wm::IWMInputMediaProps> props;
  if (!Succeeded(Writer_->GetInputFormat(0, index, props.put()))) return false;
  wm::WmMediaType type;
  if (!type.FetchFrom(*props)) return false;
  const std::optional<WAVEFORMATEX> wfx = type.PcmFormat();
  if (!wfx || static_cast<int32_t>(wfx->nSamplesPerSec) != InputFormat_.lSampleRate ||
      static_cast<int16_t>(wfx->nChannels) != InputFormat_.nChannels ||
      static_cast<int16_t>(wfx->wBitsPerSample) != InputFormat_.nBitsPerSample)
    return false;
  if (!Succeeded(props->SetMediaType(type.Record())) ||
      !Succeeded(Writer_->SetInputProps(0, props.get())))
    return false;
  WriteAttributes();
  return Succeeded(Writer_->BeginWriting());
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
  const std::u16string text = Utf16FromUtf8(sText);
  uint16_t wIndex = 0;
  // With its NUL: an empty text is the NUL alone.
  header->AddAttribute(kFileAttributes, name.c_str(), &wIndex, wm::WMT_TYPE_STRING, 0,
                       reinterpret_cast<const uint8_t*>(text.c_str()),
                       static_cast<uint32_t>(2 * text.size() + 2));
}

int32_t EncWMA::Encode(const void* ptr, int32_t bytes) {
  if (!Writer_ || bytes < 0 || (bytes > 0 && !ptr)) return kErrNoSample;
  wm::WmPtr<wm::INSSBuffer> sample;
  if (!Succeeded(Writer_->AllocateSample(static_cast<uint32_t>(bytes), sample.put())))
    return kErrNoSample;
  uint8_t* pData = nullptr;
  if (!Succeeded(sample->GetBuffer(&pData))) return kErrNoSample;
  std::memcpy(pData, ptr, static_cast<size_t>(bytes));
  const bool bWritten = Succeeded(Writer_->WriteSample(0, SampleClock_, 0, sample.get()));
  if (InputFormat_.lBytesPerSecond > 0)
    SampleClock_ += static_cast<uint64_t>(static_cast<double>(bytes) /
                                          InputFormat_.lBytesPerSecond * 10000000.0);
  std::error_code ec;
  const auto size = std::filesystem::file_size(destination_, ec);
  if (!ec) BytesProcessed_ = static_cast<double>(size);
  return bWritten ? 0 : kErrRefused;
}

int32_t EncWMA::DeInit() {
  // A file the writer could not finish is not whole: that is reported.
  const bool bFinished = !Writer_ || Succeeded(Writer_->EndWriting());
  ReleaseRun();
  SampleClock_ = 0;
  return bFinished ? 0 : kErrFinish;
}

void EncWMA::ReleaseRun() {
  Writer_.reset();
  Profile_.reset();
  StreamConfig_.reset();
}

} // namespace trackfuse
