#include "Control/encoders/Mp3Frames.h"

#include <array>

namespace trackfuse {

namespace {

// kbit/s by bit rate index, for MPEG-1 and for MPEG-2/2.5 Layer III.
constexpr std::array<uint32_t, 15> kMpeg1Kbps = {0,   32,  40,  48,  56,  64,  80, 96,
                                                 112, 128, 160, 192, 224, 256, 320};
constexpr std::array<uint32_t, 15> kMpeg2Kbps = {0,  8,  16, 24,  32,  40,  48, 56,
                                                 64, 80, 96, 112, 128, 144, 160};
constexpr std::array<uint32_t, 3> kMpeg1Rates = {44100, 48000, 32000};

std::array<uint16_t, 256> MakeCrc16Table() {
  std::array<uint16_t, 256> table{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t crc = i;
    for (int bit = 0; bit < 8; ++bit)
      crc = crc & 1 ? (crc >> 1) ^ 0xA001 : crc >> 1;
    table[i] = static_cast<uint16_t>(crc);
  }
  return table;
}

} // namespace

std::optional<Mp3FrameHeader> Mp3FrameHeader::Parse(const uint8_t* p) {
  if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0) return std::nullopt;
  const int iVersion = (p[1] >> 3) & 3; // 0: 2.5, 2: 2, 3: 1
  const int iLayer = (p[1] >> 1) & 3;   // 1: Layer III
  const int iBitrate = p[2] >> 4;
  const int iRate = (p[2] >> 2) & 3;
  if (iVersion == 1 || iLayer != 1 || iBitrate == 0 || iBitrate == 15 || iRate == 3)
    return std::nullopt;
  Mp3FrameHeader h;
  h.bMpeg1 = iVersion == 3;
  h.bMono = (p[3] >> 6) == 3;
  h.nSampleRate = kMpeg1Rates[static_cast<size_t>(iRate)] >> (iVersion == 3   ? 0
                                                              : iVersion == 2 ? 1
                                                                              : 2);
  const uint32_t kbps = (h.bMpeg1 ? kMpeg1Kbps : kMpeg2Kbps)[static_cast<size_t>(iBitrate)];
  h.nSamplesPerFrame = h.bMpeg1 ? 1152 : 576;
  h.cbFrame = h.nSamplesPerFrame / 8 * kbps * 1000 / h.nSampleRate + ((p[2] >> 1) & 1);
  return h;
}

size_t Mp3FrameHeader::TagOffset() const {
  const size_t cbSideInfo = bMpeg1 ? (bMono ? 17 : 32) : (bMono ? 9 : 17);
  return kSize + cbSideInfo;
}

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
