#pragma once
// The media reader and writer service: the exports and interfaces its users
// drive, shaped after the Windows Media Format SDK. Interfaces are abstract
// classes with reference counts; every call returns a 32-bit result, 0 for
// success. The service lives in libtrackfuse-wmvcore.so, which its users
// bind by name ("wmvcore.dll"); this header is all they share with it.

#include <cstdint>
#include <cstring>

#include "platform/acm/mmreg.h"

namespace trackfuse::wm {

using HRESULT = int32_t;

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
inline constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
inline constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
inline constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
inline constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
inline constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFFu);
// A buffer given to a call is too small for its answer.
inline constexpr HRESULT ASF_E_BUFFERTOOSMALL = static_cast<HRESULT>(0xC00D07F0u);
// The file could not be opened or read as media. From the writer, errno
// then holds the system's reason when the file could not be opened.
inline constexpr HRESULT NS_E_FILE_OPEN_FAILED = static_cast<HRESULT>(0xC00D001Du);
// A write of the output file failed; errno holds the system's reason.
inline constexpr HRESULT NS_E_FILE_WRITE = static_cast<HRESULT>(0xC00D0018u);
inline constexpr HRESULT NS_E_INVALID_INPUT_FORMAT = static_cast<HRESULT>(0xC00D0BB8u);
// The call is not allowed in the object's present state.
inline constexpr HRESULT NS_E_INVALID_REQUEST = static_cast<HRESULT>(0xC00D002Bu);
inline constexpr HRESULT NS_E_NO_MORE_SAMPLES = static_cast<HRESULT>(0xC00D0BCFu);

inline bool Succeeded(HRESULT hr) { return hr >= 0; }

struct GUID {
  uint32_t Data1;
  uint16_t Data2;
  uint16_t Data3;
  uint8_t Data4[8];
  friend bool operator==(const GUID& a, const GUID& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
  }
};
static_assert(sizeof(GUID) == 16);

// {73647561-0000-0010-8000-00AA00389B71}
inline constexpr GUID WMMEDIATYPE_Audio = {
    0x73647561, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
// {00000001-0000-0010-8000-00AA00389B71}
inline constexpr GUID WMMEDIASUBTYPE_PCM = {
    0x00000001, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
// {05589F81-C356-11CE-BF01-00AA0055595A}: the format block is a WAVEFORMATEX.
inline constexpr GUID WMFORMAT_WaveFormatEx = {
    0x05589F81, 0xC356, 0x11CE, {0xBF, 0x01, 0x00, 0xAA, 0x00, 0x55, 0x59, 0x5A}};

// {00000000-0000-0000-C000-000000000046}
inline constexpr GUID IID_IUnknown = {
    0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
// {15CC68E3-27CC-4ecd-B222-3F5D02D80BD5}
inline constexpr GUID IID_IWMHeaderInfo3 = {
    0x15CC68E3, 0x27CC, 0x4ECD, {0xB2, 0x22, 0x3F, 0x5D, 0x02, 0xD8, 0x0B, 0xD5}};
// {96406BE3-2B2B-11D3-B36B-00C04F6108FF}
inline constexpr GUID IID_IWMWriterAdvanced = {
    0x96406BE3, 0x2B2B, 0x11D3, {0xB3, 0x6B, 0x00, 0xC0, 0x4F, 0x61, 0x08, 0xFF}};
// {AA65E273-B686-4056-91EC-DD768D4DF710}
inline constexpr GUID IID_IWMCodecInfo2 = {
    0xAA65E273, 0xB686, 0x4056, {0x91, 0xEC, 0xDD, 0x76, 0x8D, 0x4D, 0xF7, 0x10}};

inline constexpr uint32_t kWriterLeastRate = 8000;
inline constexpr uint32_t kWriterMostRate = 192000;
inline constexpr uint16_t kWriterMostChannels = 8;

inline constexpr uint32_t WMT_RIGHT_PLAYBACK = 1;
inline constexpr uint32_t WMT_VER_9_0 = 0x90000;
// The stream number that means "the whole file" in the attribute calls.
inline constexpr uint16_t kAllStreams = 0xFFFF;

enum WMT_ATTR_DATATYPE : int32_t {
  WMT_TYPE_DWORD = 0,
  WMT_TYPE_STRING = 1, // UTF-16, NUL-terminated
  WMT_TYPE_BINARY = 2,
  WMT_TYPE_BOOL = 3, // 32-bit
  WMT_TYPE_QWORD = 4,
  WMT_TYPE_WORD = 5,
  WMT_TYPE_GUID = 6,
};

class IUnknown {
public:
  virtual HRESULT QueryInterface(const GUID& riid, void** ppvObject) = 0;
  virtual uint32_t AddRef() = 0;
  virtual uint32_t Release() = 0;

protected:
  ~IUnknown() = default;
};

// A media type with its format block. The block follows the record in the
// caller's buffer and pbFormat points at it.
struct WM_MEDIA_TYPE {
  GUID majortype;
  GUID subtype;
  int32_t bFixedSizeSamples;
  int32_t bTemporalCompression;
  uint32_t lSampleSize;
  GUID formattype;
  IUnknown* pUnk;
  uint32_t cbFormat;
  uint8_t* pbFormat;
};

// A block of sample memory handed between the service and its user.
class INSSBuffer : public IUnknown {
public:
  virtual HRESULT GetLength(uint32_t* pdwLength) = 0;
  virtual HRESULT SetLength(uint32_t dwLength) = 0;
  virtual HRESULT GetMaxLength(uint32_t* pdwLength) = 0;
  virtual HRESULT GetBuffer(uint8_t** ppdwBuffer) = 0;
  virtual HRESULT GetBufferAndLength(uint8_t** ppdwBuffer, uint32_t* pdwLength) = 0;

protected:
  ~INSSBuffer() = default;
};

class IWMMediaProps : public IUnknown {
public:
  virtual HRESULT GetType(GUID* pguidType) = 0;
  // pType null: *pcbType receives the size the record and its block need.
  // Otherwise *pcbType is the buffer's size (ASF_E_BUFFERTOOSMALL if short).
  virtual HRESULT GetMediaType(WM_MEDIA_TYPE* pType, uint32_t* pcbType) = 0;
  virtual HRESULT SetMediaType(const WM_MEDIA_TYPE* pType) = 0;

protected:
  ~IWMMediaProps() = default;
};

class IWMOutputMediaProps : public IWMMediaProps {
protected:
  ~IWMOutputMediaProps() = default;
};

class IWMInputMediaProps : public IWMMediaProps {
protected:
  ~IWMInputMediaProps() = default;
};

class IWMHeaderInfo3 : public IUnknown {
public:
  virtual HRESULT GetAttributeCountEx(uint16_t wStreamNum, uint16_t* pcAttributes) = 0;
  // With null pwszName or pValue: the lengths only (name in UTF-16
  // characters with its NUL, value in bytes).
  virtual HRESULT GetAttributeByIndexEx(uint16_t wStreamNum, uint16_t wIndex, char16_t* pwszName,
                                        uint16_t* pwNameLen, WMT_ATTR_DATATYPE* pType,
                                        uint16_t* pwLangIndex, uint8_t* pValue,
                                        uint32_t* pdwDataLength) = 0;
  virtual HRESULT AddAttribute(uint16_t wStreamNum, const char16_t* pszName, uint16_t* pwIndex,
                               WMT_ATTR_DATATYPE Type, uint16_t wLangIndex, const uint8_t* pValue,
                               uint32_t dwLength) = 0;

protected:
  ~IWMHeaderInfo3() = default;
};

// Reads a media file on the caller's thread: one output per audio stream,
// decoded samples in the PCM format chosen for it.
class IWMSyncReader : public IUnknown {
public:
  virtual HRESULT Open(const char16_t* pwszFilename) = 0;
  virtual HRESULT Close() = 0;
  virtual HRESULT GetOutputCount(uint32_t* pcOutputs) = 0;
  virtual HRESULT GetOutputFormatCount(uint32_t dwOutputNum, uint32_t* pcFormats) = 0;
  virtual HRESULT GetOutputFormat(uint32_t dwOutputNum, uint32_t dwFormatNum,
                                  IWMOutputMediaProps** ppProps) = 0;
  virtual HRESULT GetOutputProps(uint32_t dwOutputNum, IWMOutputMediaProps** ppOutput) = 0;
  virtual HRESULT SetOutputProps(uint32_t dwOutputNum, IWMOutputMediaProps* pOutput) = 0;
  // Stream numbers start at 1; cFramesToRead 0 reads to the end.
  virtual HRESULT SetRangeByFrame(uint16_t wStreamNum, uint64_t qwFrameNumber,
                                  int64_t cFramesToRead) = 0;
  // Times in 100-ns units; cnsDuration 0 reads to the end.
  virtual HRESULT SetRange(uint64_t cnsStartTime, int64_t cnsDuration) = 0;
  // wStreamNum 0: any stream. pwStreamNum may be null.
  virtual HRESULT GetNextSample(uint16_t wStreamNum, INSSBuffer** ppSample,
                                uint64_t* pcnsSampleTime, uint64_t* pcnsDuration,
                                uint32_t* pdwFlags, uint32_t* pdwOutputNum,
                                uint16_t* pwStreamNum) = 0;

protected:
  ~IWMSyncReader() = default;
};

// One stream of a profile: for audio, a codec and its bitrate, rate and
// channels.
class IWMStreamConfig : public IUnknown {
public:
  virtual HRESULT GetStreamType(GUID* pguidStreamType) = 0;
  virtual HRESULT GetStreamNumber(uint16_t* pwStreamNum) = 0;
  virtual HRESULT SetStreamNumber(uint16_t wStreamNum) = 0;
  virtual HRESULT GetBitrate(uint32_t* pdwBitrate) = 0;

protected:
  ~IWMStreamConfig() = default;
};

class IWMProfile : public IUnknown {
public:
  virtual HRESULT GetVersion(uint32_t* pdwVersion) = 0;
  virtual HRESULT GetStreamCount(uint32_t* pcStreams) = 0;
  // Keeps a copy of the configuration.
  virtual HRESULT AddStream(IWMStreamConfig* pConfig) = 0;

protected:
  ~IWMProfile() = default;
};

class IWMCodecInfo : public IUnknown {
public:
  virtual HRESULT GetCodecInfoCount(const GUID& guidType, uint32_t* pcCodecs) = 0;
  virtual HRESULT GetCodecFormatCount(const GUID& guidType, uint32_t dwCodecIndex,
                                      uint32_t* pcFormat) = 0;
  virtual HRESULT GetCodecFormat(const GUID& guidType, uint32_t dwCodecIndex,
                                 uint32_t dwFormatIndex, IWMStreamConfig** ppIStreamConfig) = 0;

protected:
  ~IWMCodecInfo() = default;
};

class IWMCodecInfo2 : public IWMCodecInfo {
public:
  // *pcchName: the buffer's length in characters in, the name's (with its
  // NUL) out; a null wszName asks for the length only.
  virtual HRESULT GetCodecName(const GUID& guidType, uint32_t dwCodecIndex, char16_t* wszName,
                               uint32_t* pcchName) = 0;
  // As GetCodecName; ppIStreamConfig, when not null, receives the format.
  virtual HRESULT GetCodecFormatDesc(const GUID& guidType, uint32_t dwCodecIndex,
                                     uint32_t dwFormatIndex, IWMStreamConfig** ppIStreamConfig,
                                     char16_t* wszDesc, uint32_t* pcchDesc) = 0;

protected:
  ~IWMCodecInfo2() = default;
};

class IWMProfileManager : public IUnknown {
public:
  virtual HRESULT CreateEmptyProfile(uint32_t dwVersion, IWMProfile** ppProfile) = 0;

protected:
  ~IWMProfileManager() = default;
};

// Writes one ASF file from PCM samples: SetProfile, SetOutputFilename, the
// input format, header attributes (through IWMHeaderInfo3), BeginWriting,
// WriteSample..., EndWriting. The input may be any PCM of 8 or 16 bits at
// kWriterLeastRate to kWriterMostRate Hz in 1 to kWriterMostChannels
// channels, whether or not GetInputFormat lists it: the writer converts it
// to the profile's format. After a failed write the calls that fail for it
// answer NS_E_FILE_WRITE, and EndWriting still finishes the file to the
// whole packets it holds.
class IWMWriter : public IUnknown {
public:
  virtual HRESULT SetProfile(IWMProfile* pProfile) = 0;
  virtual HRESULT SetOutputFilename(const char16_t* pwszFilename) = 0;
  virtual HRESULT GetInputCount(uint32_t* pcInputs) = 0;
  virtual HRESULT GetInputFormatCount(uint32_t dwInputNumber, uint32_t* pcFormats) = 0;
  virtual HRESULT GetInputFormat(uint32_t dwInputNumber, uint32_t dwFormatNumber,
                                 IWMInputMediaProps** pProps) = 0;
  virtual HRESULT SetInputProps(uint32_t dwInputNum, IWMInputMediaProps* pInput) = 0;
  virtual HRESULT BeginWriting() = 0;
  // Completes the file; a failure means it is not whole.
  virtual HRESULT EndWriting() = 0;
  virtual HRESULT AllocateSample(uint32_t dwSampleSize, INSSBuffer** ppSample) = 0;
  virtual HRESULT WriteSample(uint32_t dwInputNum, uint64_t cnsSampleTime, uint32_t dwFlags,
                              INSSBuffer* pSample) = 0;
  virtual HRESULT Flush() = 0;

protected:
  ~IWMWriter() = default;
};

// What a writer has done so far.
struct WM_WRITER_STATISTICS {
  uint64_t qwSampleCount; // samples taken
  uint64_t qwByteCount;   // bytes of the output file written
  uint64_t qwDroppedSampleCount;
  uint64_t qwDroppedByteCount;
  uint32_t dwCurrentBitrate;
  uint32_t dwAverageBitrate;
  uint32_t dwExpectedBitrate;
  uint32_t dwCurrentSampleRate;
  uint32_t dwAverageSampleRate;
  uint32_t dwExpectedSampleRate;
};

// The writer's statistics, from the same object.
class IWMWriterAdvanced : public IUnknown {
public:
  // wStreamNum 0: the whole file. Valid after EndWriting too, for the run
  // that ended.
  virtual HRESULT GetStatistics(uint16_t wStreamNum, WM_WRITER_STATISTICS* pStats) = 0;

protected:
  ~IWMWriterAdvanced() = default;
};

} // namespace trackfuse::wm

// The service's exports, resolved by name.
#define TRACKFUSE_WM_EXPORT __attribute__((visibility("default")))
extern "C" {
TRACKFUSE_WM_EXPORT trackfuse::wm::HRESULT
WMCreateSyncReader(trackfuse::wm::IUnknown* pUnkCert, uint32_t dwRights,
                   trackfuse::wm::IWMSyncReader** ppSyncReader);
TRACKFUSE_WM_EXPORT trackfuse::wm::HRESULT
WMCreateProfileManager(trackfuse::wm::IWMProfileManager** ppProfileManager);
TRACKFUSE_WM_EXPORT trackfuse::wm::HRESULT WMCreateWriter(trackfuse::wm::IUnknown* pUnkCert,
                                                          trackfuse::wm::IWMWriter** ppWriter);
}
