#pragma once
// Decodes a coded source to 16-bit PCM of its own rate and channels and drops
// the frames that a seek delivered before its target (the source can only
// start decoding at a block boundary). cPCM converts what comes out, so that
// resampling and remixing start at the target frame.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "Control/stream/cSoundSTRM.h"
#include "platform/acm/acm.h"

namespace trackfuse {

class LeadInDecoder {
public:
  // Null when the source does not decode to PCM of its own layout.
  static std::unique_ptr<LeadInDecoder> Open(const WAVEFORMATEX& coded, int64_t lFramesToDrop);

  const WAVEFORMATEX& DecodedFormat() const { return decoded_; }
  // Reads stream on and delivers its decoded frames, with the result codes
  // of cSoundSTRM::Read: the read that ended the source (or broke it) is
  // answered once everything decoded before it has been delivered.
  int32_t Read(cSoundSTRM& stream, void* pBuffer, int32_t cBytes, int32_t& cBytesRead);

private:
  LeadInDecoder(AcmStreamPtr decoder, const WAVEFORMATEX& decoded, uint32_t cbCodedBlock,
                int64_t lFramesToDrop);
  // Reads about enough coded bytes for cbWanted decoded ones and decodes
  // them (and, once the source has ended, the rest it holds back).
  void DecodeMore(cSoundSTRM& stream, uint32_t cbWanted);
  void DropLeadIn();

  AcmStreamPtr decoder_;
  WAVEFORMATEX decoded_;
  uint32_t cbCodedBlock_;
  int64_t lFramesToDrop_;
  std::vector<uint8_t> coded_;
  uint32_t cbCodedHeld_ = 0; // a part block the last decoding left, at the front
  std::vector<uint8_t> pcm_;
  size_t pcmAt_ = 0;
  size_t cbPcm_ = 0; // decoded bytes not yet delivered, from pcmAt_
  std::optional<int32_t> endResult_;
  bool bStarted_ = false;
};

} // namespace trackfuse
