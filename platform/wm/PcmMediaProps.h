/*
 * Keeps one PCM format behind a media props interface, with the template argument choosing the
 * reader's or the writer's side. The interface calls pack the format into a media type record or
 * replace it from one, and the owner reads the current value through Format.
 */
#pragma once
// The media props of one PCM format: an output format of the reader or an
// input format of the writer.

#include "platform/wm/ComObject.h"
#include "platform/wm/PcmMediaType.h"

namespace trackfuse::wm {

template <class Face> class PcmMediaProps final : public ComObject<Face> {
public:
  // The new object carries one reference, which belongs to the caller.
  static PcmMediaProps* Create(const WAVEFORMATEX& wfx) { return new PcmMediaProps(wfx); }

  HRESULT QueryInterface(const GUID& riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    // IID_IUnknown is the one interface answered here; other requests leave *ppv null.
    if (riid == IID_IUnknown) return HandOut<Face>(this, ppv);
    return E_NOINTERFACE;
  }
  HRESULT GetType(GUID* pguidType) override {
    if (!pguidType) return E_POINTER;
    *pguidType = WMMEDIATYPE_Audio;
    return S_OK;
  }
  HRESULT GetMediaType(WM_MEDIA_TYPE* pType, uint32_t* pcbType) override {
    return WritePcmMediaType(wfx_, pType, pcbType);
  }
  // wfx_ is written only once the type has passed every check, so a refused type leaves the old
  // format in force.
  HRESULT SetMediaType(const WM_MEDIA_TYPE* pType) override {
    return ReadPcmMediaType(pType, wfx_);
  }

  const WAVEFORMATEX& Format() const { return wfx_; }

private:
  explicit PcmMediaProps(const WAVEFORMATEX& wfx) : wfx_(wfx) {}

  WAVEFORMATEX wfx_;
};

using PcmOutputProps = PcmMediaProps<IWMOutputMediaProps>;
using PcmInputProps = PcmMediaProps<IWMInputMediaProps>;

} // namespace trackfuse::wm
