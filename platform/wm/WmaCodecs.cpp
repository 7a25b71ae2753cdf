#include "platform/wm/WmaCodecs.h"

#include <algorithm>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace trackfuse::wm {

namespace {

// The bitrates offered for one rate and channel count, in kbit/s.
struct Offer {
  uint32_t sampleRate;
  uint16_t channels;
  std::vector<uint32_t> kbps;
};

const std::vector<Offer>& Offers() {
  static const std::vector<Offer> offers = {
      {48000, 2, {320, 256, 192, 160, 128}},
      {48000, 1, {128, 64}},
      {44100, 2, {320, 256, 192, 160, 128, 96, 64, 48}},
      {44100, 1, {96, 64, 48}},
      {32000, 2, {96, 64, 48}},
      {32000, 1, {64, 48, 32}},
      {22050, 2, {64, 48, 32}},
      {22050, 1, {48, 32, 24}},
      {16000, 2, {48, 32, 24}},
      {16000, 1, {32, 24}},
      {11025, 2, {32, 24}},
      {11025, 1, {24}},
      {8000, 2, {24}},
      {8000, 1, {24}},
  };
  return offers;
}

// Both encoders refuse less than 24 kbit/s. wmav2 also fails frames of
// loud noise when its 2048-sample frames (rates above 22050 Hz) get fewer
// than about 2560 bits (mono) or 2900 bits (stereo): measured on FFmpeg 5.1,
// and the formats kept here stay above that with room.
bool Encodes(AVCodecID id, const WmaFormat& f) {
  if (f.bitrate < 24000) return false;
  if (id != AV_CODEC_ID_WMAV2 || f.sampleRate <= 22050) return true;
  const uint64_t bitsPerFrame = uint64_t{f.bitrate} * 2048 / f.sampleRate;
  return bitsPerFrame >= (f.channels == 1 ? 2700u : 2950u);
}

// Highest bitrate first; within one bitrate, higher rates and stereo first.
std::vector<WmaFormat> FormatsOf(AVCodecID id) {
  std::vector<WmaFormat> formats;
  for (const Offer& offer : Offers())
    for (uint32_t kbps : offer.kbps) {
      const WmaFormat f{kbps * 1000, offer.sampleRate, offer.channels};
      if (Encodes(id, f)) formats.push_back(f);
    }
  std::sort(formats.begin(), formats.end(), [](const WmaFormat& a, const WmaFormat& b) {
    if (a.bitrate != b.bitrate) return a.bitrate > b.bitrate;
    if (a.sampleRate != b.sampleRate) return a.sampleRate > b.sampleRate;
    return a.channels > b.channels;
  });
  return formats;
}

std::vector<WmaCodec> FindInstalled() {
  struct Known {
    AVCodecID id;
    const char16_t* name;
    const char* encoderName;
  };
  static const Known known[] = {
      {AV_CODEC_ID_WMAV2, u"Windows Media Audio 2", "wmav2"},
      {AV_CODEC_ID_WMAV1, u"Windows Media Audio 1", "wmav1"},
  };
  std::vector<WmaCodec> codecs;
  for (const Known& k : known)
    if (avcodec_find_encoder(k.id)) codecs.push_back({k.name, k.encoderName, FormatsOf(k.id)});
  return codecs;
}

std::u16string Ascii(const std::string& s) { return {s.begin(), s.end()}; }

} // namespace

const std::vector<WmaCodec>& InstalledWmaCodecs() {
  static const std::vector<WmaCodec> codecs = FindInstalled();
  return codecs;
}

std::u16string DescriptionOf(const WmaFormat& format) {
  return Ascii(std::to_string(format.bitrate / 1000) + " kbps, " +
               std::to_string(format.sampleRate / 1000) + " kHz, " +
               (format.channels == 1 ? "mono" : "stereo"));
}

} // namespace trackfuse::wm
