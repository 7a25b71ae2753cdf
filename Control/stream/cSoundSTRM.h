#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Control/stream/cSoundInf.h"
#include "platform/acm/mmreg.h"

namespace trackfuse {

enum SeekMode : int32_t {
  SEEK_PERCENT = 0,
  SEEK_SECONDS = 1,
};

// Result codes of stream and encoder operations.
inline constexpr int32_t STRM_OK = 0;
inline constexpr int32_t STRM_END = 5;
// Nothing delivered: what follows is in another layout, which WFXPointer now
// describes (a chained stream's next link). Every byte before was in the old one.
inline constexpr int32_t STRM_NEW_FORMAT = 7;

// A readable, seekable audio source; one decoder object serves every file of
// its family in turn.
class cSoundSTRM {
public:
  virtual ~cSoundSTRM() = default;

  virtual const cSoundInf& Info() const = 0;
  // Lower-case extensions without the dot.
  virtual std::vector<std::string> Extensions() const = 0;
  virtual bool EndOfStream() const = 0;
  virtual bool Seekable() const = 0;
  // Describes what Read delivers; valid from a successful OpenSource until
  // the next OpenSource or CloseSource. cbSize extra bytes follow the record.
  virtual const WAVEFORMATEX* WFXPointer() const = 0;
  virtual int32_t OpenSource(const std::string& Source) = 0;
  virtual int32_t CloseSource() = 0;
  // STRM_OK: more may follow; STRM_END: this call delivered the last bytes;
  // STRM_NEW_FORMAT: see above.
  virtual int32_t Read(void* pBuffer, int32_t cBytes, int32_t& cBytesRead) = 0;
  virtual int32_t SeekTo(int32_t Value, int32_t Mode) = 0;
  // Frames at the start of what Read delivers after the last SeekTo that lie
  // before its target, for a source that can only start decoding at a block
  // boundary; whoever decodes drops them. 0 when reading starts at the target.
  virtual int64_t LeadInFrames() const { return 0; }
};

} // namespace trackfuse
