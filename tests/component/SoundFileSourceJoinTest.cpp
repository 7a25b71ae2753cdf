// Joins of sources read through libsndfile and libvorbisfile between two
// PCM WAVs: each part of the joined WAV is its source as an independent
// decoder decodes it.

#include <gtest/gtest.h>

#include "tests/component/JoinHarness.h"
#include "tests/support/MediaTools.h"
#include "tests/support/PcmSamples.h"
#include "tests/support/Shell.h"
#include "tests/support/TestFiles.h"
#include "tests/support/WavFiles.h"

namespace trackfuse::test {
namespace {

enum class Oracle {
  Ffmpeg, // ffmpeg -f s16le, exactly
  SoxVox, // sox -r 8000 -c 1, exactly (VOX has no header)
  Vorbis, // ffmpeg within 1 LSB where both deliver (ffmpeg 5.1 trims the
          // last packet by a rule of its own); the length is the stream's
};

struct SoundFileSource {
  const char* szName;
  uint32_t nRate;
  uint16_t nChannels;
  uint16_t nBits; // of the WAV the source is made from
  const char* szExtension;
  const char* szCommand; // makes {out} from {in}
  Oracle oracle;
};

void PrintTo(const SoundFileSource& s, std::ostream* os) { *os << s.szName; }

class SoundFileSourceJoin : public ::testing::TestWithParam<SoundFileSource> {};

TEST_P(SoundFileSourceJoin, JoinsAsTheIndependentDecoderDecodesIt) {
  const SoundFileSource& s = GetParam();
  JoinHarness h;
  h.Join().JoinTo(JOIN_TO_WAV);
  h.Join().SetWAVVals(s.nRate, s.nChannels, 16);
  const std::string pcm = h.Tone("pcm.wav", s.nRate, s.nChannels, 16, 0.3);
  const std::string tone = h.Tone("tone.wav", s.nRate, s.nChannels, s.nBits, 0.5);
  const std::string source = h.File(std::string("source.") + s.szExtension);
  RunOrFail(ExpandCommand(s.szCommand, tone, source));
  const Bytes decoded =
      s.oracle == Oracle::SoxVox ? SoxDecode16(source, "-r 8000 -c 1") : FfmpegDecode(source);
  ASSERT_FALSE(decoded.empty());

  const std::string out = h.File("out.wav");
  h.JoinInto(out, {pcm, source, pcm});
  ASSERT_EQ(h.recorder.Outcomes(), std::vector<std::string>{"Done"});
  const Bytes data = WavDataChunk(out), plain = WavDataChunk(pcm);
  const size_t cbSource = size_t{s.nRate} / 2 * 2 * s.nChannels;
  ASSERT_EQ(data.size(), 2 * plain.size() + cbSource);
  EXPECT_EQ(Slice(data, 0, plain.size()), plain);
  const Bytes middle = Slice(data, plain.size(), cbSource);
  if (s.oracle == Oracle::Vorbis)
    EXPECT_LE(MaxDifference16(middle, decoded), 1);
  else
    EXPECT_EQ(middle, decoded);
  EXPECT_EQ(Slice(data, plain.size() + cbSource, plain.size()), plain);
}

const SoundFileSource kSoundFileSources[] = {
    {"sox_au_44k_stereo", 44100, 2, 16, "au", "sox {in} {out}", Oracle::Ffmpeg},
    {"sox_snd_ulaw_8k_mono", 8000, 1, 16, "snd", "sox {in} -e u-law {out}", Oracle::Ffmpeg},
    {"sox_aiff_22k_mono", 22050, 1, 16, "aiff", "sox {in} {out}", Oracle::Ffmpeg},
    {"sox_aiff_44k_stereo_24", 44100, 2, 24, "aiff", "sox {in} {out}", Oracle::Ffmpeg},
    {"sox_aifc_32k_stereo", 32000, 2, 16, "aifc", "sox {in} {out}", Oracle::Ffmpeg},
    // 8-bit VOC stores its rate as a time constant: 8000 Hz is exact.
    {"sox_voc_8k_mono_8", 8000, 1, 8, "voc", "sox {in} {out}", Oracle::Ffmpeg},
    {"sox_vox_8k", 8000, 1, 16, "vox", "sox {in} {out}", Oracle::SoxVox},
    {"flac_44k_stereo_16", 44100, 2, 16, "flac", "flac -s -f {in} -o {out}", Oracle::Ffmpeg},
    {"flac_48k_mono_24", 48000, 1, 24, "flac", "flac -s -f {in} -o {out}", Oracle::Ffmpeg},
    {"oggenc_44k_stereo", 44100, 2, 16, "ogg", "oggenc -Q {in} -o {out}", Oracle::Vorbis},
    {"oggenc_16k_mono", 16000, 1, 16, "ogg", "oggenc -Q {in} -o {out}", Oracle::Vorbis},
};

INSTANTIATE_TEST_SUITE_P(Sources, SoundFileSourceJoin, ::testing::ValuesIn(kSoundFileSources),
                         [](const auto& info) { return std::string(info.param.szName); });

} // namespace
} // namespace trackfuse::test
