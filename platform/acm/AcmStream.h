#pragma once
// The object behind an HACMSTREAM: one opened codec and the headers
// prepared for it.

#include <memory>
#include <vector>

#include "platform/acm/AcmCodec.h"
#include "platform/acm/acm.h"

namespace trackfuse {

// The published size of ACMSTREAMHEADER, which callers put in cbStruct.
inline constexpr uint32_t kAcmStreamHeaderSize = 84;

struct AcmStream {
public:
  explicit AcmStream(std::unique_ptr<IAcmCodec> codec) : codec_(std::move(codec)) {}

  MMRESULT Size(uint32_t cbInput, uint32_t& cbOutput, uint32_t fdwSize) const;
  MMRESULT PrepareHeader(ACMSTREAMHEADER& header);
  MMRESULT Convert(ACMSTREAMHEADER& header, uint32_t fdwConvert);
  MMRESULT UnprepareHeader(ACMSTREAMHEADER& header);

private:
  // The buffers a header was prepared with; conversions may use shorter
  // lengths over the same buffers, never others.
  struct Prepared {
    const ACMSTREAMHEADER* header;
    const uint8_t* pbSrc;
    uint32_t cbSrcLength;
    const uint8_t* pbDst;
    uint32_t cbDstLength;
  };
  std::vector<Prepared>::iterator FindPrepared(const ACMSTREAMHEADER& header);

  std::unique_ptr<IAcmCodec> codec_;
  std::vector<Prepared> prepared_;
};

} // namespace trackfuse
