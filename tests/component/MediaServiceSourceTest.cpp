// Sources the media service decodes besides Windows Media and MP3 (MP4/M4A,
// Ogg Opus and Ogg FLAC, Matroska/WebM, WavPack, MP2, AC-3, ADTS AAC, the
// sound of video files), made by their own tools: each joins between two PCM
// WAVs exactly as ffmpeg decodes it, under its own name and under one that
// names no decoder, and a damaged one is refused without harm.

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "tests/component/JoinHarness.h"
#include "tests/support/MediaTools.h"
#include "tests/support/PcmSamples.h"
#include "tests/support/Shell.h"
#include "tests/support/TestFiles.h"
#include "tests/support/WavFiles.h"

namespace trackfuse::test {
namespace {

struct ServiceSource {
  const char* szName;
  const char* szTool;    // the maker, which must be installed
  const char* szFile;    // the name it is made under
  const char* szCommand; // makes {out} from the stereo tone {in}
  uint32_t nRate;        // the tone's rate, and the join's
  // How far the length shown may be from that of ffmpeg's decode.
  double msLengthSlack = 3;
};

void PrintTo(const ServiceSource& s, std::ostream* os) { *os << s.szName; }

// A silent picture beside the sound, for the video containers.
#define VIDEO_OF(codec) "-f lavfi -i color=size=32x32:rate=5:duration=1.3 -c:v " codec

const ServiceSource kServiceSources[] = {
    {"aac_m4a", "ffmpeg", "aac.m4a", "ffmpeg -v error -nostdin -i {in} -c:a aac {out}", 44100},
    {"alac_m4a", "ffmpeg", "alac.m4a", "ffmpeg -v error -nostdin -i {in} -c:a alac {out}", 44100},
    {"opus_ffmpeg", "ffmpeg", "ffmpeg.opus", "ffmpeg -v error -nostdin -i {in} -c:a libopus {out}",
     48000},
    {"opus_opusenc", "opusenc", "opusenc.opus", "opusenc --quiet {in} {out}", 48000},
    // Ogg that DecOGG cannot read goes on to the media service.
    {"opus_as_ogg", "opusenc", "opus.ogg", "opusenc --quiet {in} {out}", 48000},
    {"opus_as_oga", "opusenc", "opus.oga", "opusenc --quiet {in} {out}", 48000},
    {"ogg_flac", "flac", "flac.oga", "flac -s --ogg -o {out} {in}", 44100},
    {"opus_mka", "ffmpeg", "opus.mka", "ffmpeg -v error -nostdin -i {in} -c:a libopus {out}",
     48000},
    {"flac_mka", "ffmpeg", "flac.mka", "ffmpeg -v error -nostdin -i {in} -c:a flac {out}", 44100},
    // Shows the container's length: the decoder's last Vorbis block runs past it.
    {"vorbis_webm", "ffmpeg", "vorbis.webm",
     "ffmpeg -v error -nostdin -i {in} -c:a libvorbis {out}", 44100, 20},
    {"wavpack", "wavpack", "wavpack.wv", "wavpack -q {in} -o {out}", 44100},
    {"mp2_ffmpeg", "ffmpeg", "ffmpeg.mp2", "ffmpeg -v error -nostdin -i {in} -c:a mp2 {out}",
     44100},
    {"mp2_twolame", "ffmpeg", "twolame.mp2",
     "ffmpeg -v error -nostdin -i {in} -c:a libtwolame {out}", 48000},
    {"ac3", "ffmpeg", "ffmpeg.ac3", "ffmpeg -v error -nostdin -i {in} -c:a ac3 {out}", 48000},
    // ADTS says nothing of its length: it is estimated from the bit rate.
    {"adts_aac", "ffmpeg", "adts.aac", "ffmpeg -v error -nostdin -i {in} -c:a aac {out}", 44100,
     40},
    {"mp4_video", "ffmpeg", "video.mp4",
     "ffmpeg -v error -nostdin -i {in} " VIDEO_OF("mpeg4") " -c:a aac {out}", 44100},
    {"m4v_video", "ffmpeg", "video.m4v",
     "ffmpeg -v error -nostdin -i {in} " VIDEO_OF("mpeg4") " -c:a aac -f mp4 {out}", 44100},
    {"mov_video", "ffmpeg", "video.mov",
     "ffmpeg -v error -nostdin -i {in} " VIDEO_OF("mpeg4") " -c:a alac {out}", 44100},
    {"mkv_video", "ffmpeg", "video.mkv",
     "ffmpeg -v error -nostdin -i {in} " VIDEO_OF("mpeg4") " -c:a libopus {out}", 48000},
    {"webm_video", "ffmpeg", "video.webm",
     "ffmpeg -v error -nostdin -i {in} " VIDEO_OF("libvpx") " -c:a libopus {out}", 48000},
};
#undef VIDEO_OF

class MediaServiceSource : public ::testing::TestWithParam<ServiceSource> {
protected:
  void SetUp() override {
    for (const char* tool : {"sox", "ffmpeg", GetParam().szTool})
      ASSERT_TRUE(HaveTool(tool)) << tool;
    const uint32_t nRate = GetParam().nRate;
    head_ = h.Tone("head.wav", nRate, 2, 16, 0.3);
    tail_ = h.Tone("tail.wav", nRate, 2, 16, 0.2);
    source_ = h.File(GetParam().szFile);
    RunOrFail(ExpandCommand(GetParam().szCommand, h.Tone("tone.wav", nRate, 2, 16, 1.3), source_));
    h.Join().JoinTo(JOIN_TO_WAV);
    h.Join().SetWAVVals(nRate, 2, 16);
  }

  // The samples of the source between the head and the tail.
  Bytes JoinedBetween(const std::string& source) {
    const std::string out = h.File("out.wav");
    h.JoinInto(out, {head_, source, tail_});
    EXPECT_EQ(h.recorder.Outcomes(), std::vector<std::string>{"Done"});
    const Bytes joined = WavDataChunk(out), head = WavDataChunk(head_), tail = WavDataChunk(tail_);
    if (joined.size() < head.size() + tail.size()) return {};
    EXPECT_EQ(Slice(joined, 0, head.size()), head);
    EXPECT_EQ(Slice(joined, joined.size() - tail.size(), tail.size()), tail);
    return Slice(joined, head.size(), joined.size() - head.size() - tail.size());
  }

  // The join refuses the file as a source it cannot open, and leaves it be.
  void ExpectRefused(const std::string& path) {
    SCOPED_TRACE(path);
    const Bytes before = ReadFileBytes(path);
    EXPECT_NE(h.Join().OpenFile(path), 0);
    h.JoinInto(h.File("refused.wav"), {head_, path, tail_});
    ASSERT_FALSE(h.recorder.Outcomes().empty());
    EXPECT_EQ(h.recorder.Outcomes().front(), "Error 1: Can't open source file");
    ASSERT_FALSE(h.recorder.ErrorDetails().empty());
    EXPECT_EQ(h.recorder.ErrorDetails().front().sSource, path);
    EXPECT_EQ(ReadFileBytes(path), before);
  }

  JoinHarness h;
  std::string head_, tail_, source_;
};

TEST_P(MediaServiceSource, JoinsAsFfmpegDecodesItAtLagZeroAndFrameExact) {
  const Bytes oracle = FfmpegDecode(source_);
  ASSERT_GT(oracle.size(), size_t{GetParam().nRate} * 4);
  const Bytes joined = JoinedBetween(source_);
  EXPECT_EQ(joined.size(), oracle.size());
  EXPECT_EQ(MaxDifference16(joined, oracle), 0);

  ASSERT_EQ(h.Join().OpenFile(source_), 0);
  const double msDecoded = 1000.0 * static_cast<double>(oracle.size() / 4) / GetParam().nRate;
  EXPECT_NEAR(h.Join().Info_Duration(), msDecoded, GetParam().msLengthSlack);
  EXPECT_EQ(h.Join().Info_Samplerate(), static_cast<int32_t>(GetParam().nRate));
  EXPECT_EQ(h.Join().Info_Channels(), 2);
  h.Join().CloseFile();

  // Under a name that says nothing, the bytes choose the decoder.
  const std::string unnamed = h.File("unnamed.bin");
  std::filesystem::copy_file(source_, unnamed);
  EXPECT_EQ(JoinedBetween(unnamed), joined);
}

TEST_P(MediaServiceSource, AHeaderAloneOrFollowedByNoiseIsRefused) {
  const Bytes whole = ReadFileBytes(source_);
  Bytes noise(16384);
  std::mt19937 random(11);
  for (uint8_t& b : noise)
    b = static_cast<uint8_t>(random());
  Bytes headAndNoise = Slice(whole, 0, 64);
  headAndNoise.insert(headAndNoise.end(), noise.begin(), noise.end());
  const std::string ext = std::filesystem::path(source_).extension();
  for (const auto& [name, bytes] :
       {std::pair{"head-only", Slice(whole, 0, 64)}, std::pair{"head-and-noise", headAndNoise}}) {
    WriteFileBytes(h.File(name + ext), bytes);
    ExpectRefused(h.File(name + ext));
    WriteFileBytes(h.File(std::string(name) + ".bin"), bytes);
    ExpectRefused(h.File(std::string(name) + ".bin"));
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, MediaServiceSource, ::testing::ValuesIn(kServiceSources),
                         [](const auto& info) { return std::string(info.param.szName); });

// A 60-second sweep: where a start 30 s into the file lands, against ffmpeg's
// accurate seek (-ss before -i) and its decode of the whole file.
class MediaServiceSeek : public ::testing::TestWithParam<ServiceSource> {};

TEST_P(MediaServiceSeek, StartThirtySecondsInLandsWhereFfmpegsAccurateSeekDoes) {
  constexpr uint32_t kRate = 48000;
  JoinHarness h;
  ASSERT_TRUE(HaveTool(GetParam().szTool));
  const std::string sweep = h.File("sweep.wav");
  RunOrFail("sox -q -n -r 48000 -c 1 -b 16 " + Quote(sweep) + " synth 60 sine 100-4000 gain -3");
  const std::string source = h.File(GetParam().szFile);
  RunOrFail(ExpandCommand(GetParam().szCommand, sweep, source));

  h.Join().JoinTo(JOIN_TO_WAV);
  h.Join().SetWAVVals(kRate, 1, 16);
  h.Join().SingleEntryJoins(-1);
  h.Join().ExactWindows(-1);
  h.Join().AudioFilesClear();
  h.Join().AudioFilesAdd(source, 30, 1);
  h.Join().Destination(h.File("out.wav"));
  h.RunJoin();
  ASSERT_EQ(h.recorder.Outcomes(), std::vector<std::string>{"Done"});
  const std::vector<int16_t> joined = Samples16(WavDataChunk(h.File("out.wav")));
  ASSERT_EQ(joined.size(), size_t{kRate});

  // ffmpeg from 100 ms before: the lag that matches best says where ours began.
  const std::string earlier = h.File("earlier.raw");
  RunOrFail("ffmpeg -v error -nostdin -ss 29.9 -t 1.2 -i " + Quote(source) + " -f s16le -y " +
            Quote(earlier));
  const LagMatch match = BestLag(joined, Samples16(ReadFileBytes(earlier)), kRate / 5);
  EXPECT_GT(match.correlation, 0.99);
  EXPECT_NEAR(static_cast<double>(match.lag), kRate / 10, 2.0) << "frames from 30 s";

  // The decoder has settled by the start: the samples are the whole decode's.
  const std::vector<int16_t> whole = Samples16(FfmpegDecode(source));
  ASSERT_GE(whole.size(), size_t{31} * kRate);
  const std::vector<int16_t> fromThirty(whole.begin() + 30 * kRate, whole.begin() + 31 * kRate);
  EXPECT_EQ(MaxDifference16(Pcm16Bytes(joined), Pcm16Bytes(fromThirty)), 0);
}

const ServiceSource kServiceSweeps[] = {
    {"aac_m4a", "ffmpeg", "sweep.m4a", "ffmpeg -v error -nostdin -i {in} -c:a aac {out}", 48000},
    {"opus_opusenc", "opusenc", "sweep.opus", "opusenc --quiet {in} {out}", 48000},
};

INSTANTIATE_TEST_SUITE_P(Files, MediaServiceSeek, ::testing::ValuesIn(kServiceSweeps),
                         [](const auto& info) { return std::string(info.param.szName); });

} // namespace
} // namespace trackfuse::test
