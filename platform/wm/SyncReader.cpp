/*
 * Puts one ReaderSession behind the reader and header interfaces; a null session_ means no file is
 * open. A caller opens a file, may inspect the outputs, set a format and a range, then pulls
 * samples until a failure code comes back. Where a method checks a pointer argument itself, it
 * does so before it looks at the session. Stream numbers start at 1 and output numbers at 0, so
 * the range and sample calls convert between them.
 */
#include "platform/wm/SyncReader.h"

#include "platform/common/Unicode.h"
#include "platform/wm/PcmMediaProps.h"

namespace trackfuse::wm {

HRESULT SyncReader::QueryInterface(const GUID& riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  // Both interfaces derive from IUnknown, so it is answered by way of IWMSyncReader: COM callers
  // compare objects by this pointer, and it must be the same on each request.
  if (riid == IID_IUnknown) return HandOut<IWMSyncReader>(this, ppv);
  if (riid == IID_IWMHeaderInfo3) return HandOut<IWMHeaderInfo3>(this, ppv);
  return E_NOINTERFACE;
}

HRESULT SyncReader::Open(const char16_t* pwszFilename) {
  if (!pwszFilename) return E_POINTER;
  // An open session is never replaced: the caller has to Close first.
  if (session_) return NS_E_INVALID_REQUEST;
  const std::string path = Utf8FromUtf16(pwszFilename);
  if (path.empty()) return NS_E_FILE_OPEN_FAILED;
  return ReaderSession::Open(path, session_);
}

HRESULT SyncReader::Close() {
  if (!session_) return NS_E_INVALID_REQUEST;
  // From here on, calls that need a file return NS_E_INVALID_REQUEST until the next Open, and so
  // does a second Close.
  session_.reset();
  return S_OK;
}

// Callers use session_ without a check of their own once this succeeds. With two outputs, 0 and 1
// pass and 2 gives E_INVALIDARG.
HRESULT SyncReader::CheckOutput(uint32_t nOutput) const {
  if (!session_) return NS_E_INVALID_REQUEST;
  return nOutput < session_->OutputCount() ? S_OK : E_INVALIDARG;
}

HRESULT SyncReader::GetOutputCount(uint32_t* pcOutputs) {
  if (!pcOutputs) return E_POINTER;
  if (!session_) return NS_E_INVALID_REQUEST;
  *pcOutputs = session_->OutputCount();
  return S_OK;
}

HRESULT SyncReader::GetOutputFormatCount(uint32_t dwOutputNum, uint32_t* pcFormats) {
  if (!pcFormats) return E_POINTER;
  const HRESULT hr = CheckOutput(dwOutputNum);
  if (!Succeeded(hr)) return hr;
  *pcFormats = OutputDecoder::kFormatCount;
  return S_OK;
}

HRESULT SyncReader::GetOutputFormat(uint32_t dwOutputNum, uint32_t dwFormatNum,
                                    IWMOutputMediaProps** ppProps) {
  if (!ppProps) return E_POINTER;
  const HRESULT hr = CheckOutput(dwOutputNum);
  if (!Succeeded(hr)) return hr;
  if (dwFormatNum >= OutputDecoder::kFormatCount) return E_INVALIDARG;
  return HandOutNew(
      PcmOutputProps::Create(session_->Output(dwOutputNum).OfferedFormat(dwFormatNum)), ppProps);
}

HRESULT SyncReader::GetOutputProps(uint32_t dwOutputNum, IWMOutputMediaProps** ppOutput) {
  if (!ppOutput) return E_POINTER;
  const HRESULT hr = CheckOutput(dwOutputNum);
  if (!Succeeded(hr)) return hr;
  return HandOutNew(PcmOutputProps::Create(session_->Output(dwOutputNum).CurrentFormat()),
                    ppOutput);
}

HRESULT SyncReader::SetOutputProps(uint32_t dwOutputNum, IWMOutputMediaProps* pOutput) {
  if (!pOutput) return E_POINTER;
  HRESULT hr = CheckOutput(dwOutputNum);
  if (!Succeeded(hr)) return hr;
  WAVEFORMATEX wfx{};
  hr = ReadPcmMediaType(*pOutput, wfx);
  // Whatever kept the props from being read as PCM, the caller sees this one code.
  if (!Succeeded(hr)) return NS_E_INVALID_INPUT_FORMAT;
  return session_->ChooseOutput(dwOutputNum, wfx);
}

HRESULT SyncReader::SetRangeByFrame(uint16_t wStreamNum, uint64_t qwFrameNumber,
                                    int64_t cFramesToRead) {
  if (!session_) return NS_E_INVALID_REQUEST;
  // Stream 1 is output 0. Stream 0 must stop here, because the subtraction below would wrap it to
  // 4294967295. The upper bound is left to the session.
  if (wStreamNum == 0) return E_INVALIDARG;
  return session_->SetRangeByFrame(wStreamNum - 1u, qwFrameNumber, cFramesToRead);
}

HRESULT SyncReader::SetRange(uint64_t cnsStartTime, int64_t cnsDuration) {
  if (!session_) return NS_E_INVALID_REQUEST;
  return session_->SetRange(cnsStartTime, cnsDuration);
}

HRESULT SyncReader::GetNextSample(uint16_t wStreamNum, INSSBuffer** ppSample,
                                  uint64_t* pcnsSampleTime, uint64_t* pcnsDuration,
                                  uint32_t* pdwFlags, uint32_t* pdwOutputNum,
                                  uint16_t* pwStreamNum) {
  if (!ppSample) return E_POINTER;
  *ppSample = nullptr;
  if (!session_) return NS_E_INVALID_REQUEST;
  const uint32_t nChosen = session_->ChosenOutput();
  // Stream 0 accepts whatever is chosen. With three outputs and output 1 chosen, streams 0 and 2
  // go on, 1 and 3 give NS_E_INVALID_REQUEST, and 4 gives E_INVALIDARG.
  if (wStreamNum != 0 && wStreamNum != nChosen + 1) {
    // Another output's stream: it exists but is not the one delivered.
    return wStreamNum <= session_->OutputCount() ? NS_E_INVALID_REQUEST : E_INVALIDARG;
  }
  DeliveredSample sample;
  const HRESULT hr = session_->NextSample(sample);
  // On failure *ppSample stays null and the other out values are untouched. On success the buffer
  // is passed on without an AddRef here, so NextSample has to supply a reference the caller can
  // keep.
  if (!Succeeded(hr)) return hr;
  *ppSample = sample.buffer;
  if (pcnsSampleTime) *pcnsSampleTime = sample.time;
  if (pcnsDuration) *pcnsDuration = sample.duration;
  if (pdwFlags) *pdwFlags = 0;
  if (pdwOutputNum) *pdwOutputNum = sample.output;
  if (pwStreamNum) *pwStreamNum = static_cast<uint16_t>(sample.output + 1);
  return S_OK;
}

HRESULT SyncReader::GetAttributeCountEx(uint16_t wStreamNum, uint16_t* pcAttributes) {
  if (!pcAttributes) return E_POINTER;
  if (!session_) return NS_E_INVALID_REQUEST;
  // The stream number goes through unshifted, unlike in SetRangeByFrame, since kAllStreams is a
  // valid value here.
  return session_->Attributes().GetAttributeCountEx(wStreamNum, pcAttributes);
}

HRESULT SyncReader::GetAttributeByIndexEx(uint16_t wStreamNum, uint16_t wIndex, char16_t* pwszName,
                                          uint16_t* pwNameLen, WMT_ATTR_DATATYPE* pType,
                                          uint16_t* pwLangIndex, uint8_t* pValue,
                                          uint32_t* pdwDataLength) {
  if (!session_) return NS_E_INVALID_REQUEST;
  // The pointers are not checked here, because a null pwszName or pValue is a request for the
  // lengths.
  return session_->Attributes().GetAttributeByIndexEx(wStreamNum, wIndex, pwszName, pwNameLen,
                                                      pType, pwLangIndex, pValue, pdwDataLength);
}

HRESULT SyncReader::AddAttribute(uint16_t, const char16_t*, uint16_t*, WMT_ATTR_DATATYPE, uint16_t,
                                 const uint8_t*, uint32_t) {
  return NS_E_INVALID_REQUEST;
}

} // namespace trackfuse::wm
