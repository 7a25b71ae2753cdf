#include "platform/wm/AsfHeaderTally.h"

#include <algorithm>

#include "platform/common/Endian.h"
#include "platform/wm/AsfHeaderObject.h"
#include "platform/wm/AsfObjects.h"

namespace trackfuse::wm {

namespace {

// Bytes of a length field by its two-bit type: none, BYTE, WORD, DWORD.
size_t LengthFieldSize(unsigned type) { return type == 3 ? 4 : type; }

// The payload parsing information at the start of a data packet: its send
// time plus its duration, which the muxer sets to when its last payload
// starts (ms). Nullopt when the bytes do not hold it.
std::optional<uint64_t> PacketLastPayloadStart(const uint8_t* p, size_t cb) {
  size_t at = 0;
  // Error correction data first, when the top bit says so.
  if (cb > 0 && (p[0] & 0x80)) at = 1 + (p[0] & 0x0F);
  if (cb < at + 2) return std::nullopt;
  const uint8_t lengthTypes = p[at];
  at += 2; // the length type and property flags
  at += LengthFieldSize((lengthTypes >> 5) & 3) + LengthFieldSize((lengthTypes >> 1) & 3) +
        LengthFieldSize((lengthTypes >> 3) & 3); // packet length, sequence, padding length
  if (cb < at + 6) return std::nullopt;
  return uint64_t{endian::GetLE32(p + at)} + endian::GetLE16(p + at + 4);
}

} // namespace

std::optional<AsfHeaderTally> AsfHeaderTally::Read(OutputFile& file) {
  uint64_t cbFile = 0;
  if (!file.Size(cbFile)) return std::nullopt;
  const auto header = ReadAsfHeaderObject(file, cbFile);
  const auto children = header ? AsfHeaderChildren(*header) : std::nullopt;
  if (!children) return std::nullopt;
  const auto fileProperties = std::find_if(children->begin(), children->end(), [&](auto& child) {
    return asf::IsObject(&(*header)[child.at], asf::kFilePropertiesObject);
  });
  if (fileProperties == children->end() || fileProperties->size < asf::kFilePropertiesSize)
    return std::nullopt;
  const uint8_t* properties = &(*header)[fileProperties->at];
  AsfHeaderTally tally;
  tally.filePropertiesAt_ = fileProperties->at;
  tally.cbPacket_ = endian::GetLE32(properties + asf::kFilePropertiesMinPacketSizeOffset);
  tally.msPreroll_ = asf::GetLE64(properties + asf::kFilePropertiesPrerollOffset);
  // Counting packets from sizes needs them all of one size.
  if (tally.cbPacket_ == 0 ||
      tally.cbPacket_ != endian::GetLE32(properties + asf::kFilePropertiesMaxPacketSizeOffset))
    return std::nullopt;
  std::copy_n(properties + kFilePropertiesFieldsAt, kFilePropertiesFieldsSize,
              tally.fileProperties_.begin());

  tally.dataObjectAt_ = header->size();
  tally.firstPacketAt_ = tally.dataObjectAt_ + asf::kDataObjectFixedSize;
  uint8_t data[asf::kDataObjectFixedSize];
  if (cbFile < tally.firstPacketAt_ || !file.ReadAt(tally.dataObjectAt_, data, sizeof data) ||
      !asf::IsObject(data, asf::kDataObject))
    return std::nullopt;
  std::copy_n(data + kDataFieldsAt, kDataFieldsSize, tally.data_.begin());
  return tally;
}

uint64_t AsfHeaderTally::WholePacketsEnd(uint64_t cbHeld) const {
  if (cbHeld <= firstPacketAt_) return firstPacketAt_;
  return firstPacketAt_ + (cbHeld - firstPacketAt_) / cbPacket_ * cbPacket_;
}

std::optional<uint64_t> AsfHeaderTally::LastPayloadStart(OutputFile& file, uint64_t cbWhole) const {
  // The longest payload parsing information before the times.
  uint8_t head[36];
  const size_t cbHead = std::min<size_t>(sizeof head, cbPacket_);
  if (!file.ReadAt(cbWhole - cbPacket_, head, cbHead)) return std::nullopt;
  return PacketLastPayloadStart(head, cbHead);
}

bool AsfHeaderTally::Record(OutputFile& file, uint64_t cbHeld, uint64_t cnsLastObject) const {
  const uint64_t cbWhole = WholePacketsEnd(cbHeld);
  const uint64_t nPackets = (cbWhole - firstPacketAt_) / cbPacket_;
  // The muxer's reckoning: the send duration ends with the last media
  // object, the play duration a preroll later.
  uint64_t cnsSend = 0;
  if (nPackets > 0) {
    const auto msLast = LastPayloadStart(file, cbWhole);
    if (!msLast) return false;
    cnsSend = *msLast * 10000 + cnsLastObject;
  }
  auto properties = fileProperties_;
  auto put = [&](size_t offset, uint64_t value) {
    asf::PutLE64(&properties[offset - kFilePropertiesFieldsAt], value);
  };
  put(asf::kFilePropertiesFileSizeOffset, cbWhole);
  put(asf::kFilePropertiesPacketCountOffset, nPackets);
  put(asf::kFilePropertiesPlayDurationOffset, cnsSend + msPreroll_ * 10000);
  put(asf::kFilePropertiesSendDurationOffset, cnsSend);
  auto data = data_;
  asf::PutLE64(&data[0], cbWhole - dataObjectAt_);
  asf::PutLE64(&data[asf::kDataObjectPacketCountOffset - kDataFieldsAt], nPackets);
  return file.WriteAt(dataObjectAt_ + kDataFieldsAt, data.data(), data.size()) &&
         file.WriteAt(filePropertiesAt_ + kFilePropertiesFieldsAt, properties.data(),
                      properties.size());
}

} // namespace trackfuse::wm
