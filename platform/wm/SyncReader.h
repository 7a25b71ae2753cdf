#pragma once
// The synchronous reader: opens a media file and hands out the decoded PCM
// of one of its audio outputs; the same object answers for the file's
// header attributes (IWMHeaderInfo3).

#include <memory>
#include <new>

#include "platform/wm/ComObject.h"
#include "platform/wm/ReaderSession.h"

namespace trackfuse::wm {

class SyncReader final : public ComObject<IWMSyncReader, IWMHeaderInfo3> {
public:
  static SyncReader* Create() { return new (std::nothrow) SyncReader; }

  HRESULT QueryInterface(const GUID& riid, void** ppv) override;

  HRESULT Open(const char16_t* pwszFilename) override;
  HRESULT Close() override;
  HRESULT GetOutputCount(uint32_t* pcOutputs) override;
  HRESULT GetOutputFormatCount(uint32_t dwOutputNum, uint32_t* pcFormats) override;
  HRESULT GetOutputFormat(uint32_t dwOutputNum, uint32_t dwFormatNum,
                          IWMOutputMediaProps** ppProps) override;
  HRESULT GetOutputProps(uint32_t dwOutputNum, IWMOutputMediaProps** ppOutput) override;
  HRESULT SetOutputProps(uint32_t dwOutputNum, IWMOutputMediaProps* pOutput) override;
  HRESULT SetRangeByFrame(uint16_t wStreamNum, uint64_t qwFrameNumber,
                          int64_t cFramesToRead) override;
  HRESULT SetRange(uint64_t cnsStartTime, int64_t cnsDuration) override;
  HRESULT GetNextSample(uint16_t wStreamNum, INSSBuffer** ppSample, uint64_t* pcnsSampleTime,
                        uint64_t* pcnsDuration, uint32_t* pdwFlags, uint32_t* pdwOutputNum,
                        uint16_t* pwStreamNum) override;

  HRESULT GetAttributeCountEx(uint16_t wStreamNum, uint16_t* pcAttributes) override;
  HRESULT GetAttributeByIndexEx(uint16_t wStreamNum, uint16_t wIndex, char16_t* pwszName,
                                uint16_t* pwNameLen, WMT_ATTR_DATATYPE* pType,
                                uint16_t* pwLangIndex, uint8_t* pValue,
                                uint32_t* pdwDataLength) override;
  // The reader's header is the file's: it takes no attributes.
  HRESULT AddAttribute(uint16_t wStreamNum, const char16_t* pszName, uint16_t* pwIndex,
                       WMT_ATTR_DATATYPE Type, uint16_t wLangIndex, const uint8_t* pValue,
                       uint32_t dwLength) override;

private:
  SyncReader() = default;
  // S_OK when a file is open and nOutput is one of its outputs.
  HRESULT CheckOutput(uint32_t nOutput) const;

  std::unique_ptr<ReaderSession> session_;
};

} // namespace trackfuse::wm
