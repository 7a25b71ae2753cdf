// The WAV writer to each coded format: the files are read by ffprobe and
// sox, hold the input's length within one codec block, decode (by ffmpeg)
// close to the input, and match ffmpeg's own encoder byte for byte where
// the codec is deterministic.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>

#include "Control/encoders/EncWAV.h"
#include "platform/wave/CodedFormatRecord.h"
#include "tests/support/MediaTools.h"
#include "tests/support/PcmSamples.h"
#include "tests/support/Shell.h"
#include "tests/support/TestFiles.h"
#include "tests/support/WavFiles.h"

namespace trackfuse {
namespace {

using test::Bytes;

int32_t EncodeAll(EncWAV& enc, const std::string& path, const Bytes& pcm, uint32_t nRate,
                  uint16_t nChannels, uint16_t nBits, size_t cbBlock) {
  int32_t cbWanted = 0;
  int32_t r = enc.Init(path, static_cast<int32_t>(nRate), static_cast<int16_t>(nChannels),
                       static_cast<int16_t>(nBits), cbWanted);
  if (r != 0) return r;
  for (size_t pos = 0; pos < pcm.size(); pos += cbBlock) {
    const size_t n = std::min(cbBlock, pcm.size() - pos);
    r = enc.Encode(pcm.data() + pos, static_cast<int32_t>(n));
    if (r != 0) return r;
  }
  return enc.DeInit();
}

// Signal to noise of decoded against reference in dB, at the delay (up to
// nMaxLag samples per channel) where they line up best.
double SnrDb(const std::vector<int16_t>& reference, const std::vector<int16_t>& decoded,
             uint16_t nChannels, size_t nMaxLag) {
  double best = -1e9;
  for (size_t lag = 0; lag <= nMaxLag; ++lag) {
    const size_t offset = lag * nChannels;
    if (offset >= decoded.size()) break;
    const size_t n = std::min(reference.size(), decoded.size() - offset);
    double signal = 0, noise = 0;
    for (size_t i = 0; i < n; ++i) {
      const double s = reference[i], d = decoded[i + offset] - s;
      signal += s * s;
      noise += d * d;
    }
    if (noise == 0) return 200;
    best = std::max(best, 10 * std::log10(signal / noise));
  }
  return best;
}

struct CodedTarget {
  const char* sName;
  std::function<std::vector<uint8_t>()> record;
  const char* sFfprobeCodec;
  // The source the writer gets.
  uint32_t nSourceRate;
  uint16_t nSourceChannels;
  uint16_t nSourceBits;
  double dMinSnrDb;
  // Samples per channel the decoded length may be off by: one block, and
  // for MP3 the encoder's delay and padding too.
  int nLengthSlack;
  // ffmpeg's encoder options giving the same bytes from the same 16-bit
  // input; null where it is not deterministic or the input is converted first.
  const char* sFfmpegSame;
};

class EncWAVCoded : public ::testing::TestWithParam<CodedTarget> {};

TEST_P(EncWAVCoded, WritesAFileTheToolsReadBack) {
  const CodedTarget& t = GetParam();
  ASSERT_TRUE(test::HaveTool("sox") && test::HaveTool("ffmpeg") && test::HaveTool("ffprobe"));
  test::TempDir dir;
  const std::string in = dir.File("in.wav"), out = dir.File("out.wav");
  test::SoxTone(in, t.nSourceRate, t.nSourceChannels, t.nSourceBits, 1.1, "", 500);
  const Bytes pcm = test::WavDataChunk(in);
  const std::vector<uint8_t> record = t.record();
  const auto& wfx = *reinterpret_cast<const WAVEFORMATEX*>(record.data());

  EncWAV enc;
  enc.SetFormat(record.data(), static_cast<int32_t>(record.size()), "", "");
  ASSERT_EQ(
      EncodeAll(enc, out, pcm, t.nSourceRate, t.nSourceChannels, t.nSourceBits, EncWAV::kBlockSize),
      0);
  EXPECT_EQ(test::WavChunk(out, "fmt "), Bytes(record.begin(), record.end()));

  const test::ProbedStream probed = test::Ffprobe(out);
  EXPECT_EQ(probed.codec, t.sFfprobeCodec);
  EXPECT_EQ(probed.sampleRate, wfx.nSamplesPerSec);
  EXPECT_EQ(probed.channels, wfx.nChannels);
  if (wfx.wFormatTag != WAVE_FORMAT_MPEGLAYER3) // sox does not read MP3 in WAV
    test::RunOrFail("sox -q " + test::Quote(out) + " -n");

  const auto reference =
      test::Samples16(test::FfmpegDecode(in, "s16le", wfx.nSamplesPerSec, wfx.nChannels));
  const auto decoded = test::Samples16(test::FfmpegDecode(out));
  const auto nReference = static_cast<long>(reference.size() / wfx.nChannels);
  const auto nDecoded = static_cast<long>(decoded.size() / wfx.nChannels);
  EXPECT_GE(nDecoded, nReference - 1);
  EXPECT_LE(std::labs(nDecoded - nReference), t.nLengthSlack);
  const double snr =
      SnrDb(reference, decoded, wfx.nChannels, wfx.wFormatTag == WAVE_FORMAT_MPEGLAYER3 ? 3000 : 0);
  RecordProperty("snr_db", std::to_string(snr));
  EXPECT_GE(snr, t.dMinSnrDb);

  if (t.sFfmpegSame) {
    const std::string theirs = dir.File("ffmpeg.wav");
    test::RunOrFail("ffmpeg -v error -i " + test::Quote(in) + " " + t.sFfmpegSame + " " +
                    test::Quote(theirs));
    EXPECT_EQ(test::WavDataChunk(out), test::WavDataChunk(theirs));
  }
}

std::vector<uint8_t> Ima(uint32_t nRate, uint16_t nChannels) {
  return ImaAdpcmRecord(nRate, nChannels, ClassicAdpcmBlockAlign(nRate, nChannels));
}
std::vector<uint8_t> Ms(uint32_t nRate, uint16_t nChannels) {
  return MsAdpcmRecord(nRate, nChannels, ClassicAdpcmBlockAlign(nRate, nChannels));
}

// SNR floors on a two-tone signal at -3 dB, with margin below what each
// codec measures here (IMA 24.6-32.9 dB, MS ADPCM 27.6-41.1, A/u-law
// 36.3-44.6, GSM 26.3-27.1, MP3 25.4-26.0 at the best delay).
const CodedTarget kTargets[] = {
    {"ima_22k_stereo", [] { return Ima(22050, 2); }, "adpcm_ima_wav", 22050, 2, 16, 20, 505,
     "-c:a adpcm_ima_wav -block_size 1024"},
    {"ima_8k_mono", [] { return Ima(8000, 1); }, "adpcm_ima_wav", 8000, 1, 16, 20, 505,
     "-c:a adpcm_ima_wav -block_size 256"},
    {"msadpcm_44k_stereo", [] { return Ms(44100, 2); }, "adpcm_ms", 44100, 2, 16, 20, 1012,
     "-c:a adpcm_ms -block_size 2048"},
    {"alaw_8k_mono", [] { return G711Record(WAVE_FORMAT_ALAW, 8000, 1); }, "pcm_alaw", 8000, 1, 16,
     30, 0, "-c:a pcm_alaw"},
    {"ulaw_48k_stereo", [] { return G711Record(WAVE_FORMAT_MULAW, 48000, 2); }, "pcm_mulaw", 48000,
     2, 16, 30, 0, "-c:a pcm_mulaw"},
    {"gsm_8k_mono", [] { return Gsm610Record(8000); }, "gsm_ms", 8000, 1, 16, 20, 320,
     "-c:a libgsm_ms"},
    {"mp3_128k_44k_stereo", [] { return MpegLayer3Record(44100, 2, 128); }, "mp3", 44100, 2, 16, 20,
     4000, nullptr},
    {"mp3_32k_22k_mono", [] { return MpegLayer3Record(22050, 1, 32); }, "mp3", 22050, 1, 16, 20,
     4000, nullptr},
    // An 8-bit 48 kHz stereo source reaches each codec through the PCM
    // converter in the same stream.
    {"from_u8_48k_stereo_to_ima_22k_stereo", [] { return Ima(22050, 2); }, "adpcm_ima_wav", 48000,
     2, 8, 20, 505, nullptr},
    {"from_u8_48k_stereo_to_msadpcm_11k_mono", [] { return Ms(11025, 1); }, "adpcm_ms", 48000, 2, 8,
     20, 500, nullptr},
    {"from_u8_48k_stereo_to_alaw_8k_mono", [] { return G711Record(WAVE_FORMAT_ALAW, 8000, 1); },
     "pcm_alaw", 48000, 2, 8, 30, 2, nullptr},
    {"from_u8_48k_stereo_to_ulaw_44k_stereo",
     [] { return G711Record(WAVE_FORMAT_MULAW, 44100, 2); }, "pcm_mulaw", 48000, 2, 8, 30, 2,
     nullptr},
    {"from_u8_48k_stereo_to_gsm_8k_mono", [] { return Gsm610Record(8000); }, "gsm_ms", 48000, 2, 8,
     20, 320, nullptr},
    {"from_u8_48k_stereo_to_mp3_128k_44k_stereo", [] { return MpegLayer3Record(44100, 2, 128); },
     "mp3", 48000, 2, 8, 20, 4000, nullptr},
};

INSTANTIATE_TEST_SUITE_P(Codecs, EncWAVCoded, ::testing::ValuesIn(kTargets),
                         [](const auto& info) { return std::string(info.param.sName); });

} // namespace
} // namespace trackfuse

namespace trackfuse {
namespace {

// Inputs of odd lengths, each handed over in 8000-byte blocks with a short
// last one, lose no sample at any block boundary: the file holds ffmpeg's
// encoding of all of them one after the other, and decodes to their summed
// length up to the last block's padding.
TEST(EncWAVCodedBlocks, OddLengthInputsReachImaAdpcmWhole) {
  ASSERT_TRUE(test::HaveTool("ffmpeg"));
  test::TempDir dir;
  const Bytes parts[] = {test::SinePcm16(22050, 2, 3001, 300), test::SinePcm16(22050, 2, 4567, 500),
                         test::SinePcm16(22050, 2, 7777, 700)};
  const std::vector<uint8_t> record = ImaAdpcmRecord(22050, 2, 1024);
  EncWAV enc;
  enc.SetFormat(record.data(), static_cast<int32_t>(record.size()), "", "");
  int32_t cbWanted = 0;
  const std::string out = dir.File("out.wav");
  ASSERT_EQ(enc.Init(out, 22050, 2, 16, cbWanted), 0);
  Bytes all;
  for (const Bytes& part : parts) {
    for (size_t pos = 0; pos < part.size(); pos += EncWAV::kBlockSize) {
      const size_t n = std::min<size_t>(EncWAV::kBlockSize, part.size() - pos);
      ASSERT_EQ(enc.Encode(part.data() + pos, static_cast<int32_t>(n)), 0);
    }
    all.insert(all.end(), part.begin(), part.end());
  }
  ASSERT_EQ(enc.DeInit(), 0);

  const std::string in = dir.File("in.wav"), theirs = dir.File("ffmpeg.wav");
  test::WavBuilder().Fmt(1, 2, 22050, 16).Data(all).Write(in);
  test::RunOrFail("ffmpeg -v error -i " + test::Quote(in) +
                  " -c:a adpcm_ima_wav -block_size 1024 " + test::Quote(theirs));
  EXPECT_EQ(test::WavDataChunk(out), test::WavDataChunk(theirs));
  const size_t nFrames = 3001 + 4567 + 7777, nPerBlock = 1017;
  const size_t nDecoded = test::FfmpegDecode(out).size() / 4;
  EXPECT_EQ(nDecoded, (nFrames + nPerBlock - 1) / nPerBlock * nPerBlock);
}

} // namespace
} // namespace trackfuse
