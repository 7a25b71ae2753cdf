/*
 * Splits an MP3 file into frames and takes a checksum over them on the way. WalkMp3Frames adds a
 * frame to the run only once it was read whole, so each break leaves the run ending on a whole
 * frame. LameCrc16 carries the checksum on from one frame to the next.
 */
#include "Control/encoders/Mp3Frames.h"

#include <array>

namespace trackfuse {

namespace {

std::array<uint16_t, 256> MakeCrc16Table() {
  std::array<uint16_t, 256> table{};
  for (uint32_t i = 0; i < 256; ++i) {
    // 0xA001 is 0x8005 with its bits reversed. Entry 128 shifts down to 1 in seven steps, and the
    // eighth makes it 0xA001.
    uint32_t crc = i;
    for (int bit = 0; bit < 8; ++bit)
      crc = crc & 1 ? (crc >> 1) ^ 0xA001 : crc >> 1;
    table[i] = static_cast<uint16_t>(crc);
  }
  return table;
}

} // namespace

Mp3FrameRun WalkMp3Frames(FileRecord& file) {
  Mp3FrameRun run;
  if (FileSeek(file, 0, FILE_BEGIN) != 0) return run;
  std::vector<uint8_t> frame;
  for (;;) {
    uint8_t head[Mp3FrameHeader::kSize];
    if (FileRead(file, head, sizeof head) != static_cast<int32_t>(sizeof head)) break;
    const auto header = Mp3FrameHeader::Parse(head);
    if (!header) break;
    // One stream: a frame of another rate is not part of it.
    if (run.nSampleRate != 0 && header->nSampleRate != run.nSampleRate) break;
    frame.assign(head, head + sizeof head);
    frame.resize(header->cbFrame);
    const auto cbRest = static_cast<int32_t>(header->cbFrame - sizeof head);
    if (FileRead(file, frame.data() + sizeof head, cbRest) != cbRest) break;
    if (!run.frameOffsets.empty())
      run.musicCrc = LameCrc16(frame.data(), frame.size(), run.musicCrc);
    // The offset is taken before cbEnd moves: frames of 417 and 418 bytes give offsets 0 and 417,
    // and cbEnd 835.
    run.frameOffsets.push_back(run.cbEnd);
    run.cbEnd += header->cbFrame;
    run.nSampleRate = header->nSampleRate;
    run.nSamplesPerFrame = header->nSamplesPerFrame;
  }
  return run;
}

uint16_t LameCrc16(const uint8_t* p, size_t cb, uint16_t crc) {
  static const std::array<uint16_t, 256> table = MakeCrc16Table();
  for (size_t i = 0; i < cb; ++i)
    crc = static_cast<uint16_t>((crc >> 8) ^ table[(crc ^ p[i]) & 0xFF]);
  return crc;
}

} // namespace trackfuse
