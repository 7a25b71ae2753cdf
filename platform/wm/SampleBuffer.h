#pragma once
// Sample memory of a fixed capacity: what the reader hands out and what the
// writer lends its user to fill.

#include <cstdint>
#include <vector>

#include "platform/wm/ComObject.h"

namespace trackfuse::wm {

class SampleBuffer final : public ComObject<INSSBuffer> {
public:
  // Null when the memory cannot be had. The length starts at the capacity.
  static SampleBuffer* Create(uint32_t cbCapacity);

  HRESULT QueryInterface(const GUID& riid, void** ppv) override;
  HRESULT GetLength(uint32_t* pdwLength) override;
  HRESULT SetLength(uint32_t dwLength) override;
  HRESULT GetMaxLength(uint32_t* pdwLength) override;
  HRESULT GetBuffer(uint8_t** ppdwBuffer) override;
  HRESULT GetBufferAndLength(uint8_t** ppdwBuffer, uint32_t* pdwLength) override;

  // For the service itself.
  uint8_t* Data() { return bytes_.data(); }
  uint32_t Length() const { return cbLength_; }

private:
  explicit SampleBuffer(uint32_t cbCapacity);

  std::vector<uint8_t> bytes_;
  uint32_t cbLength_;
};

} // namespace trackfuse::wm
