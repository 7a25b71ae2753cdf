// Every kind of source joined into every target: each cell joins a PCM WAV,
// the source (made by an independent tool) and the PCM WAV again, and reads
// the output back with the target's own reader. Lossless targets hold the
// source exactly as its independent decoder decodes it; lossy ones decode to
// the same signal within the codec's slack.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <tuple>

#include "tests/cd/VirtualDisc.h"
#include "tests/component/JoinHarness.h"
#include "tests/support/ApeFiles.h"
#include "tests/support/MediaTools.h"
#include "tests/support/Mp3Files.h"
#include "tests/support/OggFiles.h"
#include "tests/support/PcmSamples.h"
#include "tests/support/Shell.h"
#include "tests/support/TestFiles.h"
#include "tests/support/WavFiles.h"

// Its own namespace: the suite's files compile in batches.
namespace trackfuse::test::join_matrix {
namespace {

// How the source's own samples are known, independently of the component.
enum class Oracle {
  Ffmpeg,     // ffmpeg -f s16le, exactly
  FfmpegNear, // ffmpeg, within 1 LSB, as long (lossy decoders round apart)
  Vorbis,     // ffmpeg within 1 LSB where both deliver; the length is the stream's
  SoxVox,     // sox -r 8000 -c 1, exactly (VOX has no header)
  CdSectors,  // the disc image's sectors, exactly
};

struct SourceKind {
  const char* szName;
  uint32_t nRate;
  uint16_t nChannels;
  uint16_t nBits; // of the tone the tool is given
  const char* szExtension;
  const char* szCommand; // makes {out} from {in}; none for the CD track
  Oracle oracle;
  // Frames the oracle's decoding may hold beyond or short of the tone: the
  // codec's blocks, delay and padding (lossless codings and lame's gapless
  // MP3s keep the tone's length exactly).
  uint32_t nSlackFrames;
};

void PrintTo(const SourceKind& kind, std::ostream* os) { *os << kind.szName; }

constexpr double kSourceSeconds = 1.0, kPcmSeconds = 0.5;

const SourceKind kSourceKinds[] = {
    {"PcmWav", 22050, 2, 16, "wav", "sox {in} {out}", Oracle::Ffmpeg, 0},
    {"ImaAdpcmWav", 22050, 2, 16, "wav", "sox {in} -e ima-adpcm {out}", Oracle::Ffmpeg, 505},
    {"Mp3", 44100, 2, 16, "mp3", "lame --quiet -b 128 {in} {out}", Oracle::FfmpegNear, 0},
    {"Wma", 44100, 2, 16, "wma", "ffmpeg -v error -nostdin -i {in} -c:a wmav2 {out}",
     Oracle::FfmpegNear, 2048},
    {"WmvSound", 48000, 2, 16, "wmv",
     "ffmpeg -v error -nostdin -f lavfi -i testsrc=size=160x120:rate=10:duration=1 -i {in} "
     "-c:v wmv2 -c:a wmav2 {out}",
     Oracle::FfmpegNear, 2048},
    {"OggVorbis", 44100, 2, 16, "ogg", "oggenc -Q {in} -o {out}", Oracle::Vorbis, 0},
    {"MonkeysAudio", 44100, 2, 16, "ape", "jmac c2 {in} {out} >/dev/null", Oracle::Ffmpeg, 0},
    {"Au", 32000, 2, 16, "au", "sox {in} {out}", Oracle::Ffmpeg, 0},
    {"Aiff", 22050, 1, 16, "aiff", "sox {in} {out}", Oracle::Ffmpeg, 0},
    // 8-bit VOC stores its rate as a time constant: 8000 Hz is exact.
    {"Voc", 8000, 1, 8, "voc", "sox {in} {out}", Oracle::Ffmpeg, 0},
    {"Vox", 8000, 1, 16, "vox", "sox {in} {out}", Oracle::SoxVox, 0},
    {"Flac", 44100, 2, 16, "flac", "flac -s -f {in} -o {out}", Oracle::Ffmpeg, 0},
    {"CdTrack", 44100, 2, 16, "cda", nullptr, Oracle::CdSectors, 0},
};

// The WAV codings other tools write, joined into PCM WAV: each part of the
// output is its source as ffmpeg decodes it.
const SourceKind kCodedWavVariants[] = {
    {"SoxMsAdpcm", 22050, 2, 16, "wav", "sox {in} -e ms-adpcm {out}", Oracle::Ffmpeg, 1012},
    {"SoxALaw", 22050, 2, 16, "wav", "sox {in} -e a-law {out}", Oracle::Ffmpeg, 0},
    {"SoxULaw", 22050, 2, 16, "wav", "sox {in} -e u-law {out}", Oracle::Ffmpeg, 0},
    {"FfmpegImaAdpcm", 22050, 2, 16, "wav",
     "ffmpeg -v error -nostdin -i {in} -c:a adpcm_ima_wav {out}", Oracle::Ffmpeg, 1017},
    {"FfmpegMsAdpcm", 22050, 2, 16, "wav", "ffmpeg -v error -nostdin -i {in} -c:a adpcm_ms {out}",
     Oracle::Ffmpeg, 1012},
    {"FfmpegALaw", 22050, 2, 16, "wav", "ffmpeg -v error -nostdin -i {in} -c:a pcm_alaw {out}",
     Oracle::Ffmpeg, 0},
    {"FfmpegULaw", 22050, 2, 16, "wav", "ffmpeg -v error -nostdin -i {in} -c:a pcm_mulaw {out}",
     Oracle::Ffmpeg, 0},
    {"FfmpegMp3InWav", 22050, 2, 16, "wav",
     "ffmpeg -v error -nostdin -i {in} -c:a libmp3lame -b:a 96k {out}", Oracle::FfmpegNear,
     2 * 1152},
    // 8 kHz mono, where GSM 6.10 lives.
    {"SoxGsm", 8000, 1, 16, "wav", "sox {in} -e gsm-full-rate {out}", Oracle::Ffmpeg, 320},
    {"FfmpegGsm", 8000, 1, 16, "wav", "ffmpeg -v error -nostdin -i {in} -c:a libgsm_ms {out}",
     Oracle::Ffmpeg, 320},
    {"SoxULawMono", 8000, 1, 16, "wav", "sox {in} -e u-law {out}", Oracle::Ffmpeg, 0},
};

// Other codings, widths and layouts of the source formats, joined into PCM
// WAV: how their decoders read them is the point; the targets are served by
// the rows of the same formats above.
const SourceKind kSourceVariants[] = {
    {"SoxSndULaw", 8000, 1, 16, "snd", "sox {in} -e u-law {out}", Oracle::Ffmpeg, 0},
    {"SoxAiff24Bit", 44100, 2, 24, "aiff", "sox {in} {out}", Oracle::Ffmpeg, 0},
    {"SoxAifc", 32000, 2, 16, "aifc", "sox {in} {out}", Oracle::Ffmpeg, 0},
    {"Flac24BitMono", 48000, 1, 24, "flac", "flac -s -f {in} -o {out}", Oracle::Ffmpeg, 0},
    {"OggVorbisMono16k", 16000, 1, 16, "ogg", "oggenc -Q {in} -o {out}", Oracle::Vorbis, 0},
    {"FfmpegWmav1Mono", 22050, 1, 16, "wma", "ffmpeg -v error -nostdin -i {in} -c:a wmav1 {out}",
     Oracle::FfmpegNear, 2048},
    {"LameVbrMono", 32000, 1, 16, "mp3", "lame --quiet -V 4 {in} {out}", Oracle::FfmpegNear, 0},
};

enum class Target { Wav, AcmImaAdpcm, Mp3, Wma, OggVorbis, Ape };
const Target kTargets[] = {Target::Wav, Target::AcmImaAdpcm, Target::Mp3,
                           Target::Wma, Target::OggVorbis,   Target::Ape};

struct TargetTraits {
  const char* szName;
  const char* szExtension;
  const char* szFfprobeCodec;
  // Frames per channel the output may hold beyond or short of its input:
  // the codec's blocks, delay and padding.
  uint32_t nSlackFrames;
};

TargetTraits TraitsOf(Target t) {
  switch (t) {
  case Target::Wav:
    return {"Wav", "wav", "pcm_s16le", 0};
  case Target::AcmImaAdpcm:
    return {"AcmImaAdpcm", "wav", "adpcm_ima_wav", 1017};
  case Target::Mp3:
    return {"Mp3", "mp3", "mp3", 3 * 1152};
  case Target::Wma:
    return {"Wma", "wma", "wmav2", 2 * 2048};
  case Target::OggVorbis:
    return {"OggVorbis", "ogg", "vorbis", 0};
  case Target::Ape:
    return {"Ape", "ape", "ape", 0};
  }
  return {};
}

void PrintTo(Target t, std::ostream* os) { *os << TraitsOf(t).szName; }

// The coded WAV target is one format for every source: the join converts
// rate and channels before the codec, in one stream.
constexpr uint32_t kAcmRate = 22050;
constexpr uint16_t kAcmChannels = 2;

// The tone a tool is given, as 16-bit PCM.
size_t ToneBytes(const SourceKind& kind) {
  return size_t(std::lround(kind.nRate * kSourceSeconds)) * kind.nChannels * 2;
}

// A source made once per suite, with what the join must deliver of it.
struct MadeSource {
  std::string path;
  std::string pcm;     // a PCM WAV in the source's layout
  Bytes plain;         // its samples
  Bytes decoded;       // the source as its oracle decodes it
  size_t cbJoined = 0; // what the join must deliver of the source
  int maxDifference = 0;
};

class SourceShelf {
public:
  const MadeSource& Get(const SourceKind& kind) {
    auto found = made_.find(kind.szName);
    if (found != made_.end()) return found->second;
    return made_[kind.szName] = Make(kind);
  }

private:
  MadeSource Make(const SourceKind& kind) {
    MadeSource s;
    const std::string layout = std::to_string(kind.nRate) + "_" + std::to_string(kind.nChannels);
    s.pcm = dir_.File("pcm_" + layout + ".wav");
    if (!PathExists(s.pcm)) SoxTone(s.pcm, kind.nRate, kind.nChannels, 16, kPcmSeconds);
    s.plain = WavDataChunk(s.pcm);
    if (kind.oracle == Oracle::CdSectors) {
      disc_ = std::make_unique<VirtualDisc>(dir_, "matrix", std::vector<int32_t>{75}, 330);
      s.path = disc_->TrackFiles().at(0);
      s.decoded = disc_->TrackBytes(1);
      s.cbJoined = s.decoded.size();
      return s;
    }
    const std::string tone = dir_.File(std::string(kind.szName) + "_tone.wav");
    SoxTone(tone, kind.nRate, kind.nChannels, kind.nBits, kSourceSeconds, "", 330);
    s.path = dir_.File(std::string(kind.szName) + "." + kind.szExtension);
    RunOrFail(ExpandCommand(kind.szCommand, tone, s.path));
    EXPECT_TRUE(PathExists(s.path)) << kind.szCommand;
    s.decoded =
        kind.oracle == Oracle::SoxVox ? SoxDecode16(s.path, "-r 8000 -c 1") : FfmpegDecode(s.path);
    s.cbJoined = kind.oracle == Oracle::Vorbis ? ToneBytes(kind) : s.decoded.size();
    s.maxDifference = kind.oracle == Oracle::FfmpegNear || kind.oracle == Oracle::Vorbis ? 1 : 0;
    return s;
  }

  TempDir dir_;
  std::unique_ptr<VirtualDisc> disc_;
  std::map<std::string, MadeSource> made_;
};

using Cell = std::tuple<SourceKind, Target>;

class JoinMatrix : public ::testing::TestWithParam<Cell> {
protected:
  static void SetUpTestSuite() { shelf_ = new SourceShelf; }
  static void TearDownTestSuite() {
    delete shelf_;
    shelf_ = nullptr;
  }

  const SourceKind& Kind() const { return std::get<0>(GetParam()); }
  Target TargetKind() const { return std::get<1>(GetParam()); }

  void ChooseTarget(const SourceKind& kind, Target t) {
    IAudioJoin& join = h.Join();
    switch (t) {
    case Target::Wav:
      join.JoinTo(JOIN_TO_WAV);
      join.SetWAVVals(static_cast<int32_t>(kind.nRate), static_cast<int16_t>(kind.nChannels), 16);
      break;
    case Target::AcmImaAdpcm:
      join.JoinTo(JOIN_TO_ACM);
      join.SetACM("IMA ADPCM", "22.050 kHz, 4 Bit, Stereo");
      break;
    case Target::Mp3:
      join.JoinTo(JOIN_TO_MP3);
      break;
    case Target::Wma:
      join.JoinTo(JOIN_TO_WMA);
      ASSERT_TRUE(IsTrue(join.SetWMAVals(0, WmaFormatFor(kind))));
      break;
    case Target::OggVorbis:
      join.JoinTo(JOIN_TO_OGG);
      break;
    case Target::Ape:
      join.JoinTo(JOIN_TO_APE);
      join.SetAPE(2);
      break;
    }
  }

  // The first WMA 2 format (the highest rate of bits) at the source's rate
  // and channels: ", 44 kHz, stereo".
  int32_t WmaFormatFor(const SourceKind& kind) {
    const std::string wanted = ", " + std::to_string(kind.nRate / 1000) + " kHz, " +
                               (kind.nChannels == 1 ? "mono" : "stereo");
    const std::vector<std::string> formats = h.Join().WMACodecFormats(0);
    for (size_t i = 0; i < formats.size(); ++i)
      if (formats[i].find(wanted) != std::string::npos) return static_cast<int32_t>(i);
    ADD_FAILURE() << "no WMA format" << wanted;
    return 0;
  }

  // A lossless read-back: the PCM, the source as its oracle decodes it, the PCM.
  static void ExpectJoinedSamples(const MadeSource& s, const Bytes& pcm) {
    ASSERT_EQ(pcm.size(), 2 * s.plain.size() + s.cbJoined);
    EXPECT_TRUE(Slice(pcm, 0, s.plain.size()) == s.plain);
    const Bytes middle = Slice(pcm, s.plain.size(), s.cbJoined);
    if (s.maxDifference == 0)
      EXPECT_TRUE(middle == s.decoded) << "the source's samples differ";
    else
      EXPECT_LE(MaxDifference16(middle, s.decoded), s.maxDifference);
    EXPECT_TRUE(Slice(pcm, s.plain.size() + s.cbJoined, s.plain.size()) == s.plain);
  }

  // A lossy read-back: ffmpeg's decoding follows the joined signal, within
  // the codec's delay and padding.
  void ExpectJoinedSignal(const MadeSource& s, const std::string& out, uint32_t nRate,
                          uint16_t nChannels, uint32_t nSlackFrames) {
    // What the join was given, where the oracle's decoding stops short
    // (Vorbis) padded with silence.
    Bytes middle = s.decoded;
    middle.resize(s.cbJoined);
    const std::string reference = h.File("reference.wav");
    WavBuilder()
        .Fmt(1, Kind().nChannels, Kind().nRate, 16)
        .Data(Concat({s.plain, middle, s.plain}))
        .Write(reference);
    const Bytes expected = FfmpegDecode(reference, "s16le", nRate, nChannels);
    const Bytes decoded = FfmpegDecode(out);
    const size_t cbFrame = 2u * nChannels, cbEdges = nRate / 100 * cbFrame;
    EXPECT_GE(decoded.size() + cbEdges, expected.size());
    EXPECT_LE(decoded.size(), expected.size() + nSlackFrames * cbFrame + cbEdges);
    const size_t nPlainFrames = s.plain.size() / (2u * Kind().nChannels) * nRate / Kind().nRate;
    EXPECT_GT(AlignedCorrelation(Samples16(expected), Samples16(decoded), nPlainFrames * nChannels,
                                 nRate / 20 * nChannels,
                                 size_t{nSlackFrames + nRate / 100} * nChannels),
              0.95);
  }

  // The correlation of the whole signals at the lag (up to nMaxLag samples)
  // that best aligns the first change of source, at sample nAt: the tones
  // repeat themselves every tenth of a second, their boundaries do not. A
  // search over the whole length at every lag would take seconds.
  static double AlignedCorrelation(const std::vector<int16_t>& expected,
                                   const std::vector<int16_t>& decoded, size_t nAt,
                                   size_t nHalfWindow, size_t nMaxLag) {
    auto window = [&](const std::vector<int16_t>& v, size_t from) {
      return std::vector<int16_t>(v.begin() + long(from), v.begin() + long(from + 2 * nHalfWindow));
    };
    if (nAt < nHalfWindow || nAt + nHalfWindow > expected.size()) return 0;
    const std::vector<int16_t> around = window(expected, nAt - nHalfWindow);
    LagMatch best{0, -1};
    for (size_t lag = 0; lag <= nMaxLag && nAt + nHalfWindow + lag <= decoded.size(); ++lag) {
      const double c = Correlation(around, window(decoded, nAt - nHalfWindow + lag));
      if (c > best.correlation) best = {lag, c};
    }
    return Correlation(expected,
                       std::vector<int16_t>(decoded.begin() + long(best.lag), decoded.end()));
  }

  static SourceShelf* shelf_;
  JoinHarness h;
};

SourceShelf* JoinMatrix::shelf_ = nullptr;

TEST_P(JoinMatrix, JoinsIntoATargetItsReaderReadsBack) {
  const SourceKind& kind = Kind();
  const TargetTraits traits = TraitsOf(TargetKind());
  const MadeSource& s = shelf_->Get(kind);
  ASSERT_FALSE(s.decoded.empty());
  if (kind.oracle != Oracle::CdSectors) {
    // The whole tone, as long as the codec keeps it: a decoding cut short
    // would be matched by one cut as short.
    const size_t cbTone = ToneBytes(kind), cbSlack = size_t{kind.nSlackFrames} * 2 * kind.nChannels;
    EXPECT_LE(s.cbJoined, cbTone + cbSlack) << "longer than the tone";
    EXPECT_GE(s.cbJoined + cbSlack, cbTone) << "shorter than the tone";
  }

  ChooseTarget(kind, TargetKind());
  const std::string out = h.File(std::string("out.") + traits.szExtension);
  h.JoinInto(out, {s.pcm, s.path, s.pcm});
  ASSERT_EQ(h.recorder.Outcomes(), std::vector<std::string>{"Done"});

  // An ACM target has its own layout; the others take the first entry's.
  const bool bAcm = TargetKind() == Target::AcmImaAdpcm;
  const uint32_t nRate = bAcm ? kAcmRate : kind.nRate;
  const uint16_t nChannels = bAcm ? kAcmChannels : kind.nChannels;
  const ProbedStream probed = Ffprobe(out);
  EXPECT_EQ(probed.codec, traits.szFfprobeCodec);
  EXPECT_EQ(probed.sampleRate, nRate);
  EXPECT_EQ(probed.channels, nChannels);
  const double seconds =
      double(2 * s.plain.size() + s.cbJoined) / (2.0 * kind.nChannels) / kind.nRate;
  EXPECT_NEAR(probed.durationSeconds, seconds, double(traits.nSlackFrames) / nRate + 0.02);

  switch (TargetKind()) {
  case Target::Wav:
    ExpectJoinedSamples(s, WavDataChunk(out));
    break;
  case Target::Ape: {
    const ApeReadBack back = ReadBackApe(out, h.File("back"));
    EXPECT_TRUE(back.bSizesMatchFile);
    ExpectJoinedSamples(s, back.pcm);
    break;
  }
  case Target::AcmImaAdpcm:
    RunOrFail("sox -V1 " + Quote(out) + " -t raw /dev/null");
    ExpectJoinedSignal(s, out, nRate, nChannels, traits.nSlackFrames);
    break;
  case Target::Mp3:
    EXPECT_EQ(Mp3valProblems(out), "");
    ExpectJoinedSignal(s, out, nRate, nChannels, traits.nSlackFrames);
    break;
  case Target::OggVorbis:
    EXPECT_EQ(OgginfoProblems(out), "");
    ExpectJoinedSignal(s, out, nRate, nChannels, traits.nSlackFrames);
    break;
  case Target::Wma:
    ExpectJoinedSignal(s, out, nRate, nChannels, traits.nSlackFrames);
    break;
  }
}

std::string CellName(const ::testing::TestParamInfo<Cell>& info) {
  return std::string(std::get<0>(info.param).szName) + "To" +
         TraitsOf(std::get<1>(info.param)).szName;
}

INSTANTIATE_TEST_SUITE_P(Sources, JoinMatrix,
                         ::testing::Combine(::testing::ValuesIn(kSourceKinds),
                                            ::testing::ValuesIn(kTargets)),
                         CellName);

// The other WAV codings, into PCM WAV (their coding is the point; the other
// targets are served by the IMA ADPCM row).
INSTANTIATE_TEST_SUITE_P(CodedWavs, JoinMatrix,
                         ::testing::Combine(::testing::ValuesIn(kCodedWavVariants),
                                            ::testing::Values(Target::Wav)),
                         CellName);

INSTANTIATE_TEST_SUITE_P(SourceVariants, JoinMatrix,
                         ::testing::Combine(::testing::ValuesIn(kSourceVariants),
                                            ::testing::Values(Target::Wav)),
                         CellName);

} // namespace
} // namespace trackfuse::test::join_matrix
