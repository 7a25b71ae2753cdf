/*
 * Holds a block of bytes whose capacity is fixed at creation, with a separate length that says how
 * many are in use. Callers reach the bytes through a raw pointer, which stays valid while they
 * hold a reference because the vector is never resized.
 */
#include "platform/wm/SampleBuffer.h"

#include <new>

namespace trackfuse::wm {

SampleBuffer* SampleBuffer::Create(uint32_t cbCapacity) {
  try {
    // Catches a failed allocation of either the object or its bytes, so callers need only check
    // for null.
    return new SampleBuffer(cbCapacity);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

SampleBuffer::SampleBuffer(uint32_t cbCapacity) : bytes_(cbCapacity), cbLength_(cbCapacity) {}

HRESULT SampleBuffer::QueryInterface(const GUID& riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (riid == IID_IUnknown) return HandOut<INSSBuffer>(this, ppv);
  return E_NOINTERFACE;
}

HRESULT SampleBuffer::GetLength(uint32_t* pdwLength) {
  if (!pdwLength) return E_POINTER;
  *pdwLength = cbLength_;
  return S_OK;
}

HRESULT SampleBuffer::SetLength(uint32_t dwLength) {
  // Any length from 0 to the capacity will do: with 4096 bytes, 4096 is accepted and 4097 refused,
  // leaving the old length.
  if (dwLength > bytes_.size()) return E_INVALIDARG;
  cbLength_ = dwLength;
  return S_OK;
}

HRESULT SampleBuffer::GetMaxLength(uint32_t* pdwLength) {
  if (!pdwLength) return E_POINTER;
  *pdwLength = static_cast<uint32_t>(bytes_.size());
  return S_OK;
}

HRESULT SampleBuffer::GetBuffer(uint8_t** ppdwBuffer) {
  if (!ppdwBuffer) return E_POINTER;
  *ppdwBuffer = bytes_.data();
  return S_OK;
}

HRESULT SampleBuffer::GetBufferAndLength(uint8_t** ppdwBuffer, uint32_t* pdwLength) {
  if (!ppdwBuffer || !pdwLength) return E_POINTER;
  *ppdwBuffer = bytes_.data();
  *pdwLength = cbLength_;
  return S_OK;
}

} // namespace trackfuse::wm
