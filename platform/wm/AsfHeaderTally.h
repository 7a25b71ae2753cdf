#pragma once
// The header fields of a file the muxer writes that tell how much data it
// holds: in the File Properties Object the file's size, the packet count and
// the play and send durations; the Data Object's size and packet count. Set
// from the whole data packets on disk, so that a file cut short (a full
// disk) or left behind (a killed run) reads as far as they go.

#include <array>
#include <cstdint>
#include <optional>

#include "platform/common/OutputFile.h"

namespace trackfuse::wm {

class AsfHeaderTally {
public:
  // Where the fields lie, from the header at the start of the file; nullopt
  // when it holds no header of fixed-size packets (a device node reads back
  // none).
  static std::optional<AsfHeaderTally> Read(OutputFile& file);

  // The end of the last whole packet within the first cbHeld bytes.
  uint64_t WholePacketsEnd(uint64_t cbHeld) const;
  // Sets the fields to the whole packets within the first cbHeld bytes; the
  // last media object in them lasts cnsLastObject (100 ns units).
  bool Record(OutputFile& file, uint64_t cbHeld, uint64_t cnsLastObject) const;

private:
  // The stretches rewritten: File Properties from the file's size to the
  // send duration, Data Object from its size to its packet count.
  static constexpr size_t kFilePropertiesFieldsAt = 40, kFilePropertiesFieldsSize = 40;
  static constexpr size_t kDataFieldsAt = 16, kDataFieldsSize = 32;

  // When the last packet's last payload starts, in ms.
  std::optional<uint64_t> LastPayloadStart(OutputFile& file, uint64_t cbWhole) const;

  uint64_t filePropertiesAt_ = 0;
  uint64_t dataObjectAt_ = 0;
  uint64_t firstPacketAt_ = 0;
  uint32_t cbPacket_ = 0;
  uint64_t msPreroll_ = 0;
  // As the muxer wrote them: the fields kept (creation date, file id).
  std::array<uint8_t, kFilePropertiesFieldsSize> fileProperties_{};
  std::array<uint8_t, kDataFieldsSize> data_{};
};

} // namespace trackfuse::wm
