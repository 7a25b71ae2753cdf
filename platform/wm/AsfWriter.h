#pragma once
// The writer: one WMA file from PCM blocks, with the header attributes its
// user adds before it starts. IWMHeaderInfo3 and IWMWriterAdvanced are the
// same object. A failed file operation leaves errno at its reason.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/acm/mmreg.h"
#include "platform/common/OutputFile.h"
#include "platform/wm/AttributeStore.h"
#include "platform/wm/ComObject.h"
#include "platform/wm/SampleBufferPool.h"
#include "platform/wm/StreamConfig.h"
#include "platform/wm/WmPtr.h"

namespace trackfuse::wm {

class WmaFileEncoder;

class AsfWriter final : public ComObject<IWMWriter, IWMHeaderInfo3, IWMWriterAdvanced> {
public:
  // The constructor and destructor are private, so instances live on the heap and outside code
  // cannot delete them directly.
  static AsfWriter* Create() { return new AsfWriter; }

  HRESULT QueryInterface(const GUID& riid, void** ppv) override;

  HRESULT SetProfile(IWMProfile* pProfile) override;
  HRESULT SetOutputFilename(const char16_t* pwszFilename) override;
  HRESULT GetInputCount(uint32_t* pcInputs) override;
  HRESULT GetInputFormatCount(uint32_t dwInputNumber, uint32_t* pcFormats) override;
  HRESULT GetInputFormat(uint32_t dwInputNumber, uint32_t dwFormatNumber,
                         IWMInputMediaProps** pProps) override;
  HRESULT SetInputProps(uint32_t dwInputNum, IWMInputMediaProps* pInput) override;
  HRESULT BeginWriting() override;
  HRESULT EndWriting() override;
  HRESULT AllocateSample(uint32_t dwSampleSize, INSSBuffer** ppSample) override;
  HRESULT WriteSample(uint32_t dwInputNum, uint64_t cnsSampleTime, uint32_t dwFlags,
                      INSSBuffer* pSample) override;
  HRESULT Flush() override;

  HRESULT GetAttributeCountEx(uint16_t wStreamNum, uint16_t* pcAttributes) override;
  HRESULT GetAttributeByIndexEx(uint16_t wStreamNum, uint16_t wIndex, char16_t* pwszName,
                                uint16_t* pwNameLen, WMT_ATTR_DATATYPE* pType,
                                uint16_t* pwLangIndex, uint8_t* pValue,
                                uint32_t* pdwDataLength) override;
  HRESULT AddAttribute(uint16_t wStreamNum, const char16_t* pszName, uint16_t* pwIndex,
                       WMT_ATTR_DATATYPE Type, uint16_t wLangIndex, const uint8_t* pValue,
                       uint32_t dwLength) override;

  HRESULT GetStatistics(uint16_t wStreamNum, WM_WRITER_STATISTICS* pStats) override;

private:
  enum class State {
    Setup,   // before BeginWriting, or after EndWriting
    Writing, // between them
    Failed,  // a write failed: the file cannot be whole
  };

  AsfWriter();
  ~AsfWriter() override;
  bool Started() const { return state_ != State::Setup; }
  uint32_t InputCount() const { return stream_ ? 1 : 0; }
  // The answer to a call that met the file's fault: NS_E_FILE_WRITE, errno
  // its reason.
  HRESULT FileFault() const;

  WmPtr<StreamConfig> stream_; // the profile's, copied
  std::optional<std::string> path_;
  std::optional<WAVEFORMATEX> input_;
  AttributeStore attributes_;
  SampleBufferPool samples_;
  std::unique_ptr<OutputFile> file_; // outlives the encoder that writes it
  std::unique_ptr<WmaFileEncoder> encoder_;
  State state_ = State::Setup;
  // The run's, kept for its statistics after EndWriting.
  uint64_t nSamples_ = 0;
  uint64_t cbFile_ = 0;
};

} // namespace trackfuse::wm
