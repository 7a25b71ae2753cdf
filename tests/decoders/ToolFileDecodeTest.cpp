// Files made by sox, flac and oggenc, decoded through the sound-file and the
// Ogg Vorbis decoders and compared with an independent decoding of each.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "Control/decoders/DecOGG.h"
#include "Control/decoders/DecSND.h"
#include "tests/decoders/DecoderTestSupport.h"
#include "tests/support/MediaTools.h"
#include "tests/support/PcmSamples.h"
#include "tests/support/TestFiles.h"
#include "tests/support/WavFiles.h"

namespace trackfuse::test {
namespace {

enum class Oracle {
  Ffmpeg, // ffmpeg -f s16le
  Source, // the 16-bit WAV the file was made from
  SoxVox, // sox -r 8000 -c 1 (VOX has no header to tell them)
  Vorbis, // ffmpeg, within 1 LSB where both deliver; ffmpeg 5.1 trims the
          // last packet by its own rule (a few hundred frames more or fewer
          // than the stream's end position, which the length check holds)
};

struct ToolFile {
  const char* szName;
  uint32_t nRate;
  uint16_t nChannels;
  uint16_t nBits; // of the source WAV
  const char* szExtension;
  const char* szCommand; // makes {out} from {in}
  Oracle oracle;
};

void PrintTo(const ToolFile& t, std::ostream* os) { *os << t.szName; }

std::unique_ptr<cSoundSTRM> DecoderFor(const std::string& sExtension) {
  if (sExtension == "ogg") return std::make_unique<DecOGG>();
  return std::make_unique<DecSND>();
}

// 24-bit files come out whole; every other encoding as 16 bits.
uint16_t DeliveredBits(const ToolFile& t) { return t.nBits == 24 ? 24 : 16; }

Bytes OracleDecode(const ToolFile& t, const std::string& sSource, const std::string& sFile) {
  switch (t.oracle) {
  case Oracle::Source:
    return WavDataChunk(sSource);
  case Oracle::SoxVox:
    return SoxDecode16(sFile, "-r 8000 -c 1");
  default:
    return FfmpegDecode(sFile, DeliveredBits(t) == 24 ? "s24le" : "s16le");
  }
}

void ExpectSamples(const ToolFile& t, const Bytes& got, const Bytes& want) {
  if (t.oracle != Oracle::Vorbis) {
    EXPECT_EQ(got, want);
    return;
  }
  EXPECT_NEAR(static_cast<double>(got.size()), static_cast<double>(want.size()), 1024.0 * 4);
  EXPECT_LE(MaxDifference16(got, want), 1);
}

class ToolFileDecode : public ::testing::TestWithParam<ToolFile> {
protected:
  TempDir dir_;
};

TEST_P(ToolFileDecode, DeliversWhatAnIndependentDecoderDelivers) {
  const ToolFile& t = GetParam();
  const std::string sSource = dir_.File("source.wav");
  const std::string sFile = dir_.File(std::string("tool.") + t.szExtension);
  SoxTone(sSource, t.nRate, t.nChannels, t.nBits, 0.6);
  RunTool(t.szCommand, sSource, sFile);
  const Bytes oracle = OracleDecode(t, sSource, sFile);
  ASSERT_FALSE(oracle.empty());

  std::unique_ptr<cSoundSTRM> decoder = DecoderFor(t.szExtension);
  ASSERT_EQ(decoder->OpenSource(sFile), STRM_OK);
  const cSoundInf& info = decoder->Info();
  EXPECT_EQ(info.Samplerate(), static_cast<int32_t>(t.nRate));
  EXPECT_EQ(info.Channels(), static_cast<int16_t>(t.nChannels));
  const uint16_t nBits = DeliveredBits(t);
  const size_t cbFrame = size_t{nBits} / 8 * t.nChannels;
  EXPECT_EQ(info.BitsPerSample(), nBits);
  EXPECT_TRUE(info.Force16Bit());
  const WAVEFORMATEX& wfx = *decoder->WFXPointer();
  EXPECT_EQ(wfx.wFormatTag, WAVE_FORMAT_PCM);
  EXPECT_EQ(wfx.nBlockAlign, cbFrame);
  EXPECT_EQ(uint32_t{wfx.nSamplesPerSec}, t.nRate); // a copy: the record is packed
  EXPECT_EQ(wfx.wBitsPerSample, nBits);
  EXPECT_NEAR(info.Duration(), 600, 1);
  if (t.oracle != Oracle::SoxVox) {
    const ProbedStream probe = Ffprobe(sFile);
    EXPECT_EQ(probe.sampleRate, t.nRate);
    EXPECT_EQ(probe.channels, t.nChannels);
  }

  // Odd piece sizes: reads need not keep to frames.
  const Bytes all = ReadToEnd(*decoder, 4099);
  EXPECT_EQ(all.size(), size_t{t.nRate} * 6 / 10 * cbFrame);
  ExpectSamples(t, all, oracle);
  EXPECT_TRUE(decoder->EndOfStream());
  EXPECT_EQ(info.Position(), info.Duration());

  // From the middle on, then from the start again.
  ASSERT_EQ(decoder->SeekTo(50, SEEK_PERCENT), STRM_OK);
  EXPECT_FALSE(decoder->EndOfStream());
  EXPECT_NEAR(info.Position(), 300, 1);
  const Bytes rest = ReadToEnd(*decoder, 1000);
  const size_t cbSkipped = all.size() - rest.size();
  EXPECT_NEAR(static_cast<double>(cbSkipped), all.size() / 2.0, static_cast<double>(cbFrame));
  EXPECT_EQ(cbSkipped % cbFrame, 0u);
  ExpectSamples(t, rest, Slice(oracle, cbSkipped, oracle.size()));
  ASSERT_EQ(decoder->SeekTo(0, SEEK_SECONDS), STRM_OK);
  ExpectSamples(t, ReadToEnd(*decoder, 65536), oracle);
  EXPECT_EQ(decoder->CloseSource(), STRM_OK);
}

const ToolFile kToolFiles[] = {
    {"sox_au_44k_stereo", 44100, 2, 16, "au", "sox {in} {out}", Oracle::Ffmpeg},
    {"sox_au_ulaw_8k_mono", 8000, 1, 16, "au", "sox {in} -e u-law {out}", Oracle::Ffmpeg},
    {"sox_snd_22k_mono", 22050, 1, 16, "snd", "sox {in} {out}", Oracle::Ffmpeg},
    {"sox_aiff_22k_mono", 22050, 1, 16, "aiff", "sox {in} {out}", Oracle::Ffmpeg},
    {"sox_aiff_44k_stereo_24", 44100, 2, 24, "aiff", "sox {in} {out}", Oracle::Ffmpeg},
    {"sox_aif_11k_stereo", 11025, 2, 16, "aif", "sox {in} {out}", Oracle::Ffmpeg},
    {"sox_aifc_32k_stereo", 32000, 2, 16, "aifc", "sox {in} {out}", Oracle::Ffmpeg},
    {"sox_voc_8k_mono_8", 8000, 1, 8, "voc", "sox {in} {out}", Oracle::Ffmpeg},
    // sox declares the block of 16-bit VOC data 8 bytes short of what it
    // writes; ffmpeg and sox keep to the block, libsndfile reads it all.
    {"sox_voc_22k_mono_16", 22050, 1, 16, "voc", "sox {in} {out}", Oracle::Source},
    {"sox_vox_8k", 8000, 1, 16, "vox", "sox {in} {out}", Oracle::SoxVox},
    {"flac_44k_stereo_16", 44100, 2, 16, "flac", "flac -s -f {in} -o {out}", Oracle::Ffmpeg},
    {"flac_48k_mono_24", 48000, 1, 24, "flac", "flac -s -f {in} -o {out}", Oracle::Ffmpeg},
    {"flac_96k_stereo_24", 96000, 2, 24, "flac", "flac -s -f {in} -o {out}", Oracle::Ffmpeg},
    {"sox_flac_16k_mono_16", 16000, 1, 16, "flac", "sox {in} {out}", Oracle::Source},
    {"oggenc_44k_stereo", 44100, 2, 16, "ogg", "oggenc -Q {in} -o {out}", Oracle::Vorbis},
    {"oggenc_48k_stereo", 48000, 2, 16, "ogg", "oggenc -Q -q 8 {in} -o {out}", Oracle::Vorbis},
    {"oggenc_22k_mono", 22050, 1, 16, "ogg", "oggenc -Q {in} -o {out}", Oracle::Vorbis},
    {"oggenc_8k_mono", 8000, 1, 16, "ogg", "oggenc -Q -q 0 {in} -o {out}", Oracle::Vorbis},
};

INSTANTIATE_TEST_SUITE_P(Tools, ToolFileDecode, ::testing::ValuesIn(kToolFiles),
                         [](const auto& info) { return std::string(info.param.szName); });

} // namespace
} // namespace trackfuse::test
