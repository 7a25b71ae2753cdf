/*
 * Turns PCM buffers into a WMA file on disk, in a run that goes from setup to writing and back to
 * setup. SetProfile, SetOutputFilename and SetInputProps fill stream_, path_ and input_; the
 * profile must come before the input format, since without a stream there is no input to set.
 * BeginWriting needs all three and opens the encoder and the file, WriteSample feeds the encoder,
 * and EndWriting finishes it, puts the attributes into the header and closes the file. state_
 * guards this order: settings and attributes change only in Setup.
 */
#include "platform/wm/AsfWriter.h"

#include <cerrno>

#include "platform/common/Unicode.h"
#include "platform/wm/AsfDescriptionObjects.h"
#include "platform/wm/AsfHeaderRewriter.h"
#include "platform/wm/PcmMediaProps.h"
#include "platform/wm/Profile.h"
#include "platform/wm/WmaFileEncoder.h"

namespace trackfuse::wm {

namespace {

// The PCM the writer lists, 8 and 16 bits: the common rates, mono and
// stereo, first; then the high rates and up to 7.1 channels, which it
// converts to the format too, so that studio and surround sources can be
// written.
const std::vector<WAVEFORMATEX>& InputFormats() {
  // Built once, on the first call, and in a fixed order, because callers address a format by its
  // index. The first block has four entries a rate (mono 8, mono 16, stereo 8, stereo 16), so
  // 44100 Hz stereo at 16 bits is 7 * 4 + 3 = 31. The whole list has 36 + 108 + 80 = 224.
  static const std::vector<WAVEFORMATEX> formats = [] {
    constexpr uint32_t kCommonRates[] = {8000,  11025, 12000, 16000, 22050,
                                         24000, 32000, 44100, 48000};
    constexpr uint32_t kHighRates[] = {64000, 88200, 96000, 176400, 192000};
    std::vector<WAVEFORMATEX> all;
    const auto add = [&all](const auto& rates, uint16_t nFirstChannels, uint16_t nLastChannels) {
      for (uint32_t rate : rates)
        for (uint16_t channels = nFirstChannels; channels <= nLastChannels; ++channels)
          for (uint16_t bits : {8, 16})
            all.push_back(PcmFormat(rate, channels, bits));
    };
    add(kCommonRates, 1, 2);
    add(kCommonRates, 3, 8);
    add(kHighRates, 1, 8);
    return all;
  }();
  return formats;
}

// It takes any rate and channel count within those of the list: the
// converter resamples from any.
bool IsInputFormat(const WAVEFORMATEX& wfx) {
  return wfx.nSamplesPerSec >= kWriterLeastRate && wfx.nSamplesPerSec <= kWriterMostRate &&
         wfx.nChannels >= 1 && wfx.nChannels <= kWriterMostChannels &&
         (wfx.wBitsPerSample == 8 || wfx.wBitsPerSample == 16);
}

} // namespace

AsfWriter::AsfWriter() = default;

// Released while writing: the file is finished as EndWriting would.
AsfWriter::~AsfWriter() {
  // Failed counts as started too, so a file whose write broke is still finished and closed here.
  if (Started()) EndWriting();
}

HRESULT AsfWriter::QueryInterface(const GUID& riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  // IUnknown goes out through the IWMWriter base each time: COM compares these pointers to tell
  // whether two interfaces are one object.
  if (riid == IID_IUnknown) return HandOut<IWMWriter>(this, ppv);
  if (riid == IID_IWMHeaderInfo3) return HandOut<IWMHeaderInfo3>(this, ppv);
  if (riid == IID_IWMWriterAdvanced) return HandOut<IWMWriterAdvanced>(this, ppv);
  return E_NOINTERFACE;
}

HRESULT AsfWriter::SetProfile(IWMProfile* pProfile) {
  if (!pProfile) return E_POINTER;
  if (Started()) return NS_E_INVALID_REQUEST;
  const Profile* profile = Profile::From(pProfile);
  if (!profile || !profile->AudioStream()) return E_INVALIDARG;
  stream_ = WmPtr<StreamConfig>(profile->AudioStream()->Copy());
  return S_OK;
}

HRESULT AsfWriter::SetOutputFilename(const char16_t* pwszFilename) {
  if (!pwszFilename) return E_POINTER;
  if (Started()) return NS_E_INVALID_REQUEST;
  if (!*pwszFilename) return E_INVALIDARG;
  path_ = Utf8FromUtf16(pwszFilename);
  return S_OK;
}

HRESULT AsfWriter::GetInputCount(uint32_t* pcInputs) {
  if (!pcInputs) return E_POINTER;
  *pcInputs = InputCount();
  return S_OK;
}

HRESULT AsfWriter::GetInputFormatCount(uint32_t dwInputNumber, uint32_t* pcFormats) {
  if (!pcFormats) return E_POINTER;
  // InputCount is 0 until a profile is set, so every input number is refused before that;
  // afterwards only 0 passes.
  if (dwInputNumber >= InputCount()) return E_INVALIDARG;
  *pcFormats = static_cast<uint32_t>(InputFormats().size());
  return S_OK;
}

HRESULT AsfWriter::GetInputFormat(uint32_t dwInputNumber, uint32_t dwFormatNumber,
                                  IWMInputMediaProps** pProps) {
  if (!pProps) return E_POINTER;
  *pProps = nullptr;
  if (dwInputNumber >= InputCount() || dwFormatNumber >= InputFormats().size()) return E_INVALIDARG;
  return HandOutNew(PcmInputProps::Create(InputFormats()[dwFormatNumber]), pProps);
}

HRESULT AsfWriter::SetInputProps(uint32_t dwInputNum, IWMInputMediaProps* pInput) {
  if (!pInput) return E_POINTER;
  if (dwInputNum >= InputCount()) return E_INVALIDARG;
  if (Started()) return NS_E_INVALID_REQUEST;
  WAVEFORMATEX wfx;
  const HRESULT hr = ReadPcmMediaType(*pInput, wfx);
  if (hr != S_OK) return hr;
  if (!IsInputFormat(wfx)) return NS_E_INVALID_INPUT_FORMAT;
  // Stored only after both checks, so a refused format leaves the earlier one in force.
  input_ = wfx;
  return S_OK;
}

HRESULT AsfWriter::FileFault() const {
  // The fault is the one the file kept; errno itself may have been overwritten by calls made
  // since. Needs file_ to be set.
  errno = file_->Fault();
  return NS_E_FILE_WRITE;
}

HRESULT AsfWriter::BeginWriting() {
  if (Started() || !stream_ || !path_ || !input_) return NS_E_INVALID_REQUEST;
  // The encoder first: a file is touched only when it can be written.
  auto encoder = WmaFileEncoder::Create(stream_->Codec(), stream_->Format(), *input_);
  if (!encoder) return E_FAIL;
  file_ = OutputFile::CreateSeekable(*path_);
  if (!file_) return NS_E_FILE_OPEN_FAILED;
  nSamples_ = 0;
  // The fault is read before the file goes, and errno is set last, since the cleanup may change
  // it. The encoder goes first because it writes to the file. state_ is still Setup, so
  // BeginWriting can be tried again.
  if (!encoder->Start(*file_)) {
    const int iFault = file_->Fault();
    encoder.reset();
    file_->Discard();
    file_.reset();
    errno = iFault;
    // No fault on the file means that the encoder itself failed to start.
    return iFault ? NS_E_FILE_WRITE : E_FAIL;
  }
  encoder_ = std::move(encoder);
  state_ = State::Writing;
  return S_OK;
}

HRESULT AsfWriter::EndWriting() {
  if (!Started()) return NS_E_INVALID_REQUEST;
  bool bWhole = state_ == State::Writing;
  // In these steps the call stands left of &&, so that it runs even when bWhole is already false:
  // after a failed write the encoder is still finished, the descriptions replaced and the file
  // closed.
  bWhole = encoder_->Finish() && bWhole;
  encoder_.reset();
  // A file cut short gets its attributes too, where they fit.
  bWhole = AsfHeaderRewriter::ReplaceDescriptions(*file_, attributes_.All()) && bWhole;
  bWhole = file_->Close() && bWhole;
  cbFile_ = file_->Extent();
  // A file fault outranks the plain E_FAIL. Its errno is saved across the release of the file,
  // which may change it.
  const HRESULT hr = file_->Fault() ? FileFault() : bWhole ? S_OK : E_FAIL;
  const int iErrno = errno;
  file_.reset();
  state_ = State::Setup;
  errno = iErrno;
  return hr;
}

HRESULT AsfWriter::AllocateSample(uint32_t dwSampleSize, INSSBuffer** ppSample) {
  if (!ppSample) return E_POINTER;
  *ppSample = samples_.Take(dwSampleSize);
  return *ppSample ? S_OK : E_OUTOFMEMORY;
}

HRESULT AsfWriter::WriteSample(uint32_t dwInputNum, uint64_t, uint32_t, INSSBuffer* pSample) {
  if (!pSample) return E_POINTER;
  if (dwInputNum >= InputCount()) return E_INVALIDARG;
  // Tested before the general state check, so that each later call repeats the failure instead of
  // reporting a call out of order.
  if (state_ == State::Failed) return file_->Fault() ? FileFault() : E_FAIL;
  if (state_ != State::Writing) return NS_E_INVALID_REQUEST;
  uint8_t* pb = nullptr;
  uint32_t cb = 0;
  if (pSample->GetBufferAndLength(&pb, &cb) != S_OK || (cb && !pb)) return E_INVALIDARG;
  // Times come from the samples counted, not from the caller's stamps.
  if (cb % input_->nBlockAlign != 0) return E_INVALIDARG;
  // Whole blocks only: with 16-bit stereo a block is 4 bytes, so 4096 bytes pass as 1024 blocks
  // and 4098 are refused above. A refused buffer leaves the run usable; a failed encode ends it.
  if (!encoder_->Write(pb, cb / input_->nBlockAlign)) {
    state_ = State::Failed;
    return file_->Fault() ? FileFault() : E_FAIL;
  }
  // Counts buffers accepted, not PCM frames.
  ++nSamples_;
  return S_OK;
}

// Writes nothing out; it only tells whether a run is under way and unbroken.
HRESULT AsfWriter::Flush() { return state_ == State::Writing ? S_OK : NS_E_INVALID_REQUEST; }

HRESULT AsfWriter::GetAttributeCountEx(uint16_t wStreamNum, uint16_t* pcAttributes) {
  return attributes_.GetAttributeCountEx(wStreamNum, pcAttributes);
}

HRESULT AsfWriter::GetAttributeByIndexEx(uint16_t wStreamNum, uint16_t wIndex, char16_t* pwszName,
                                         uint16_t* pwNameLen, WMT_ATTR_DATATYPE* pType,
                                         uint16_t* pwLangIndex, uint8_t* pValue,
                                         uint32_t* pdwDataLength) {
  return attributes_.GetAttributeByIndexEx(wStreamNum, wIndex, pwszName, pwNameLen, pType,
                                           pwLangIndex, pValue, pdwDataLength);
}

HRESULT AsfWriter::AddAttribute(uint16_t wStreamNum, const char16_t* pszName, uint16_t* pwIndex,
                                WMT_ATTR_DATATYPE Type, uint16_t wLangIndex, const uint8_t* pValue,
                                uint32_t dwLength) {
  // The writer keeps the file's attributes only.
  if (wStreamNum != 0) return E_INVALIDARG;
  if (Started()) return NS_E_INVALID_REQUEST;
  if (!pszName || (dwLength && !pValue)) return E_POINTER;
  // The candidate carries no value, so Fits judges it without one and the length is checked apart:
  // 65535 bytes pass, 65536 do not. The null check above must come first, as the name is built
  // from pszName.
  const Attribute candidate{0, pszName, Type, {}};
  if (Type == WMT_TYPE_GUID || !AsfDescriptionObjects::Fits(candidate) || dwLength > 0xFFFF)
    return E_INVALIDARG;
  return attributes_.SetAttribute(0, pszName, pwIndex, Type, wLangIndex, pValue, dwLength);
}

HRESULT AsfWriter::GetStatistics(uint16_t wStreamNum, WM_WRITER_STATISTICS* pStats) {
  if (!pStats) return E_POINTER;
  // Unlike input numbers, 0 and 1 are both accepted once a profile is set, with the same answer;
  // without one only 0 is.
  if (wStreamNum > InputCount()) return E_INVALIDARG;
  *pStats = {};
  pStats->qwSampleCount = nSamples_;
  // The file's extent while it is open, then the one EndWriting saved before releasing it.
  pStats->qwByteCount = file_ ? file_->Extent() : cbFile_;
  return S_OK;
}

} // namespace trackfuse::wm
