/*
 * Decodes MPEG audio frame headers and finds where a Layer III stream starts. FieldsOf does the
 * bit checks for both public entry points; Parse then narrows to Layer III with a stated bit rate
 * and derives the frame size, which FirstConfirmedMp3Frame uses to jump to the next header.
 */
#include "platform/blocks/Mp3FrameHeader.h"

#include <array>

namespace trackfuse {

namespace {

// kbit/s by bit rate index, for MPEG-1 and for MPEG-2/2.5 Layer III.
constexpr std::array<uint32_t, 15> kMpeg1Kbps = {0,   32,  40,  48,  56,  64,  80, 96,
                                                 112, 128, 160, 192, 224, 256, 320};
constexpr std::array<uint32_t, 15> kMpeg2Kbps = {0,  8,  16, 24,  32,  40,  48, 56,
                                                 64, 80, 96, 112, 128, 144, 160};
constexpr std::array<uint32_t, 3> kMpeg1Rates = {44100, 48000, 32000};

struct HeaderFields {
  int iVersion; // 0: 2.5, 2: 2, 3: 1
  int iLayer;   // 1: Layer III, 2: II, 3: I
  int iBitrate;
  int iRate;
};

// The fields of a synced header whose values all exist; index 0, the free
// bit rate, is left to the caller.
std::optional<HeaderFields> FieldsOf(std::span<const uint8_t> bytes) {
  if (bytes.size() < Mp3FrameHeader::kSize) return std::nullopt;
  const uint8_t* p = bytes.data();
  if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0) return std::nullopt;
  // For FF FB 90 00 this gives version 3, layer 1, bit rate index 9 and rate index 0: MPEG-1 Layer
  // III, 128 kbit/s, 44100 Hz.
  const HeaderFields f{(p[1] >> 3) & 3, (p[1] >> 1) & 3, p[2] >> 4, (p[2] >> 2) & 3};
  // Besides refusing reserved values, this keeps the indexes inside the 15-entry and 3-entry
  // tables.
  if (f.iVersion == 1 || f.iLayer == 0 || f.iBitrate == 15 || f.iRate == 3) return std::nullopt;
  return f;
}

} // namespace

bool IsMpegAudioHeader(std::span<const uint8_t> bytes) { return FieldsOf(bytes).has_value(); }

std::optional<Mp3FrameHeader> Mp3FrameHeader::Parse(std::span<const uint8_t> bytes) {
  const auto fields = FieldsOf(bytes);
  if (!fields || fields->iLayer != 1 || fields->iBitrate == 0) return std::nullopt;
  const int iVersion = fields->iVersion;
  const int iBitrate = fields->iBitrate;
  const int iRate = fields->iRate;
  const uint8_t* p = bytes.data();
  Mp3FrameHeader h;
  h.bMpeg1 = iVersion == 3;
  h.bMono = (p[3] >> 6) == 3;
  // MPEG-2 halves the MPEG-1 rate and 2.5 quarters it: 44100, 22050, 11025.
  h.nSampleRate = kMpeg1Rates[static_cast<size_t>(iRate)] >> (iVersion == 3   ? 0
                                                              : iVersion == 2 ? 1
                                                                              : 2);
  const uint32_t kbps = (h.bMpeg1 ? kMpeg1Kbps : kMpeg2Kbps)[static_cast<size_t>(iBitrate)];
  h.nSamplesPerFrame = h.bMpeg1 ? 1152 : 576;
  // Multiplies before dividing, so only the final result is rounded down: 144 * 128 * 1000 / 44100
  // = 417, or 418 with the padding bit set.
  h.cbFrame = h.nSamplesPerFrame / 8 * kbps * 1000 / h.nSampleRate + ((p[2] >> 1) & 1);
  return h;
}

size_t Mp3FrameHeader::TagOffset() const {
  // Side information shrinks with mono and with the lower versions, so the offset runs from 13 to
  // 36.
  const size_t cbSideInfo = bMpeg1 ? (bMono ? 17 : 32) : (bMono ? 9 : 17);
  return kSize + cbSideInfo;
}

std::optional<size_t> FirstConfirmedMp3Frame(std::span<const uint8_t> bytes) {
  for (size_t i = 0; i + Mp3FrameHeader::kSize <= bytes.size(); ++i) {
    const auto first = Mp3FrameHeader::Parse(bytes.subspan(i));
    // A frame reaching the end of the bytes has no successor to confirm it, so a lone frame is not
    // reported.
    if (!first || i + first->cbFrame >= bytes.size()) continue;
    const auto next = Mp3FrameHeader::Parse(bytes.subspan(i + first->cbFrame));
    // Bit rate and channel mode may differ between the two, which lets variable bit rate streams
    // pass.
    if (next && next->nSampleRate == first->nSampleRate && next->bMpeg1 == first->bMpeg1) return i;
  }
  return std::nullopt;
}

} // namespace trackfuse
