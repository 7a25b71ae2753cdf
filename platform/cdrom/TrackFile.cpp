// The disc serial and the 44-byte track files that name a disc's tracks.
#include "platform/cdrom/Msf.h"
#include "platform/common/Endian.h"
#include "trackfuse/Drives.h"

namespace trackfuse {

namespace {

// FNV-1a, 32-bit.
class SerialHash {
public:
  // Feeds the value lowest byte first by shifting, so the hash is the same whatever the byte order
  // of the host.
  void Add(uint32_t v) {
    for (int i = 0; i < 4; ++i) {
      hash_ ^= (v >> (8 * i)) & 0xFF;
      hash_ *= 16777619u;
    }
  }
  uint32_t Value() const { return hash_; }

private:
  uint32_t hash_ = 2166136261u;
};

void PutFrames(uint8_t* p, int32_t lFrames) {
  // Frame, second, minute, 0.
  const cdrom::Msf msf = cdrom::MsfOfFrames(lFrames);
  p[0] = msf.nFrame;
  p[1] = msf.nSecond;
  p[2] = msf.nMinute;
  p[3] = 0;
}

} // namespace

// The order is part of the result: track count, then number and start of each track, then the
// lead-out. Changing the order or adding a field changes the serials of discs already known by
// them.
uint32_t DiscSerial(const std::vector<DiscTrack>& tracks, int32_t lLeadOutLBA) {
  SerialHash hash;
  hash.Add(static_cast<uint32_t>(tracks.size()));
  for (const DiscTrack& track : tracks) {
    hash.Add(static_cast<uint32_t>(track.nNumber));
    hash.Add(static_cast<uint32_t>(track.lStartLBA));
  }
  hash.Add(static_cast<uint32_t>(lLeadOutLBA));
  return hash.Value();
}

std::vector<uint8_t> TrackFileBytes(const DiscTrack& track, uint32_t lSerial) {
  using namespace endian;
  std::vector<uint8_t> bytes(44);
  uint8_t* p = bytes.data();
  PutFourCC(p, "RIFF");
  // A RIFF size leaves out the eight bytes before its contents: 44 - 8 = 36. Likewise the chunk
  // size at offset 16 is 44 - 20 = 24.
  PutLE32(p + 4, 36);
  PutFourCC(p + 8, "CDDA");
  PutFourCC(p + 12, "fmt ");
  PutLE32(p + 16, 24);
  PutLE16(p + 20, 1);
  PutLE16(p + 22, static_cast<uint16_t>(track.nNumber));
  PutLE32(p + 24, lSerial);
  PutLE32(p + 28, static_cast<uint32_t>(track.lStartLBA));
  PutLE32(p + 32, static_cast<uint32_t>(track.lSectors));
  // Only the start position gets the 150-frame offset; the length below is a plain duration. LBA 0
  // becomes 0:02:00, stored as 0, 2, 0, 0.
  PutFrames(p + 36, track.lStartLBA + cdrom::kFramesBeforeLba0);
  PutFrames(p + 40, track.lSectors);
  return bytes;
}

} // namespace trackfuse
