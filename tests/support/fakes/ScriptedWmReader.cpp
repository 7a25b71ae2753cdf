/*
 * Stands in for the media service: WMCreateSyncReader gives a reader bound to the script installed
 * at that moment. The reader offers the script's outputs, formats and attributes, hands out
 * samples of the scripted sizes filled with a byte pattern, and records opens, closes, ranges and
 * the chosen format. Open and SetRange both start the samples again from the first, and once they
 * are used up GetNextSample gives the scripted end result.
 */
#include "tests/support/fakes/ScriptedWmReader.h"

#include "platform/wm/ComObject.h"
#include "platform/wm/PcmMediaProps.h"
#include "platform/wm/SampleBuffer.h"

namespace trackfuse::test {
namespace {

using namespace trackfuse::wm;

WmReaderScript* g_script = nullptr;

// An output format of another kind than PCM.
class OtherFormatProps final : public ComObject<IWMOutputMediaProps> {
public:
  HRESULT QueryInterface(const GUID&, void**) override { return E_NOINTERFACE; }
  HRESULT GetType(GUID* p) override {
    *p = WMMEDIATYPE_Audio;
    return S_OK;
  }
  // Starts from a valid 16-bit PCM description and changes only the subtype, so a user can tell it
  // from PCM by that alone. pType may be null, in which case there is nothing to change.
  HRESULT GetMediaType(WM_MEDIA_TYPE* pType, uint32_t* pcb) override {
    const HRESULT hr = WritePcmMediaType(PcmFormat(44100, 2, 16), pType, pcb);
    if (pType && Succeeded(hr)) pType->subtype = WMFORMAT_WaveFormatEx;
    return hr;
  }
  HRESULT SetMediaType(const WM_MEDIA_TYPE*) override { return E_INVALIDARG; }
};

class ScriptedReader final : public ComObject<IWMSyncReader, IWMHeaderInfo3> {
public:
  explicit ScriptedReader(WmReaderScript& script) : s_(script) {}

  // Only the header interface can be asked for here; any other id gets E_NOINTERFACE. The
  // IWMSyncReader pointer itself comes from WMCreateSyncReader.
  HRESULT QueryInterface(const GUID& riid, void** ppv) override {
    if (riid == IID_IWMHeaderInfo3) return HandOut<IWMHeaderInfo3>(this, ppv);
    return E_NOINTERFACE;
  }
  HRESULT Open(const char16_t*) override {
    ++s_.opens;
    next_ = 0;
    delivered_ = 0;
    return S_OK;
  }
  HRESULT Close() override {
    ++s_.closes;
    return S_OK;
  }
  HRESULT GetOutputCount(uint32_t* pc) override {
    *pc = static_cast<uint32_t>(s_.outputs.size());
    return S_OK;
  }
  HRESULT GetOutputFormatCount(uint32_t i, uint32_t* pc) override {
    if (i >= s_.outputs.size()) return E_INVALIDARG;
    *pc = static_cast<uint32_t>(s_.outputs[i].size());
    return S_OK;
  }
  HRESULT GetOutputFormat(uint32_t i, uint32_t j, IWMOutputMediaProps** pp) override {
    if (i >= s_.outputs.size() || j >= s_.outputs[i].size()) return E_INVALIDARG;
    // With outputs {{0, 16}}, format 0 of output 0 is the kind that is not PCM and format 1 is
    // 16-bit PCM at the script's rate and channels.
    const uint16_t bits = s_.outputs[i][j];
    if (bits == 0)
      *pp = new OtherFormatProps();
    else
      *pp = PcmOutputProps::Create(PcmFormat(s_.nSamplesPerSec, s_.nChannels, bits));
    return S_OK;
  }
  HRESULT GetOutputProps(uint32_t, IWMOutputMediaProps**) override { return E_FAIL; }
  HRESULT SetOutputProps(uint32_t i, IWMOutputMediaProps* p) override {
    WAVEFORMATEX wfx;
    // Anything but S_OK is refused, other success codes included, so chosenOutput and chosenBits
    // change only for a format that was read as PCM.
    if (ReadPcmMediaType(*p, wfx) != S_OK) return E_INVALIDARG;
    s_.chosenOutput = static_cast<int32_t>(i);
    s_.chosenBits = wfx.wBitsPerSample;
    return S_OK;
  }
  HRESULT SetRangeByFrame(uint16_t, uint64_t, int64_t) override { return S_OK; }
  HRESULT SetRange(uint64_t start, int64_t) override {
    // The start time is recorded but does not move the position: whatever it is, the next sample
    // is the first one, at time 0.
    s_.rangeStarts.push_back(start);
    next_ = 0;
    delivered_ = 0;
    return S_OK;
  }
  HRESULT GetNextSample(uint16_t, INSSBuffer** pp, uint64_t* pTime, uint64_t* pDuration,
                        uint32_t* pFlags, uint32_t* pOutput, uint16_t*) override {
    // The out parameters are left untouched here, and later calls give the same result until Open
    // or SetRange rewinds.
    if (next_ >= s_.sampleSizes.size()) return s_.endResult;
    // The pattern runs on across samples, so a lost or repeated piece shows up. With sizes {4, 2}
    // the second sample begins at byte 4, whose value is 4 * 7 + 1 = 29, and its time is 4 * 1000
    // = 4000: times count bytes, not the sample rate.
    SampleBuffer* sample = SampleBuffer::Create(s_.sampleSizes[next_++]);
    for (uint32_t i = 0; i < sample->Length(); ++i)
      sample->Data()[i] = ScriptedSampleByte(delivered_ + i);
    *pTime = delivered_ * 1000;
    delivered_ += sample->Length();
    *pDuration = 0;
    *pFlags = 0;
    *pOutput = 0;
    *pp = sample;
    return S_OK;
  }
  HRESULT GetAttributeCountEx(uint16_t w, uint16_t* pc) override {
    return s_.attributes.GetAttributeCountEx(w, pc);
  }
  HRESULT GetAttributeByIndexEx(uint16_t w, uint16_t i, char16_t* n, uint16_t* nl,
                                WMT_ATTR_DATATYPE* t, uint16_t* l, uint8_t* v,
                                uint32_t* vl) override {
    return s_.attributes.GetAttributeByIndexEx(w, i, n, nl, t, l, v, vl);
  }
  HRESULT AddAttribute(uint16_t, const char16_t*, uint16_t*, WMT_ATTR_DATATYPE, uint16_t,
                       const uint8_t*, uint32_t) override {
    return E_FAIL;
  }

private:
  ~ScriptedReader() override = default;
  // The reader keeps the script it was made with, even when SetWmReaderScript installs another one
  // later.
  WmReaderScript& s_;
  size_t next_ = 0;
  uint64_t delivered_ = 0;
};

} // namespace
} // namespace trackfuse::test

extern "C" void SetWmReaderScript(trackfuse::test::WmReaderScript* pScript) {
  trackfuse::test::g_script = pScript;
}

extern "C" trackfuse::wm::HRESULT WMCreateSyncReader(trackfuse::wm::IUnknown*, uint32_t,
                                                     trackfuse::wm::IWMSyncReader** pp) {
  if (!trackfuse::test::g_script) return trackfuse::wm::E_FAIL;
  *pp = new trackfuse::test::ScriptedReader(*trackfuse::test::g_script);
  return trackfuse::wm::S_OK;
}
