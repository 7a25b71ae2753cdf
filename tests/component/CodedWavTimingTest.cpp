// The length, bit rate and seeks of coded WAVs made by sox and ffmpeg. FFmpeg
// writes 16000 bytes a second into every IMA and Microsoft ADPCM header,
// whatever the format: time has to come from the blocks and the fact chunk,
// as ffprobe and ffmpeg count it.

#include <gtest/gtest.h>

#include <cmath>

#include "tests/component/JoinHarness.h"
#include "tests/support/MediaTools.h"
#include "tests/support/Shell.h"
#include "tests/support/TestFiles.h"
#include "tests/support/WavFiles.h"

namespace trackfuse::test {
namespace {

// What an entry that starts at a time is, sample for sample.
enum class AfterSeek {
  // Blocks decode on their own: the tail of ffmpeg's decoding of the whole
  // file from exactly the target frame.
  WholeDecode,
  // Each frame goes on from the decoder state the last one left: what
  // ffmpeg's -ss gives, which also starts decoding at the block and drops
  // the frames before the target.
  SeekDecode,
  // Timed by the header's average byte rate: starts up to blockSeconds
  // before the target.
  Estimated,
};

struct CodedWav {
  const char* szName;
  const char* szCommand; // makes {out} from {in}
  uint32_t nRate;
  uint16_t nChannels;
  // How long one block lasts: a padded last block holds up to this much
  // more than is heard.
  double blockSeconds;
  AfterSeek afterSeek;
};

const CodedWav kCodedWavs[] = {
    {"ffmpeg IMA ADPCM", "ffmpeg -v error -nostdin -i {in} -c:a adpcm_ima_wav {out}", 22050, 2,
     1017 / 22050.0, AfterSeek::WholeDecode},
    {"ffmpeg IMA ADPCM mono", "ffmpeg -v error -nostdin -i {in} -c:a adpcm_ima_wav {out}", 44100, 1,
     2041 / 44100.0, AfterSeek::WholeDecode},
    {"ffmpeg MS ADPCM", "ffmpeg -v error -nostdin -i {in} -c:a adpcm_ms {out}", 22050, 2,
     1012 / 22050.0, AfterSeek::WholeDecode},
    {"ffmpeg MS ADPCM mono", "ffmpeg -v error -nostdin -i {in} -c:a adpcm_ms {out}", 11025, 1,
     2036 / 11025.0, AfterSeek::WholeDecode},
    {"sox IMA ADPCM", "sox {in} -e ima-adpcm {out}", 22050, 2, 505 / 22050.0,
     AfterSeek::WholeDecode},
    {"sox MS ADPCM", "sox {in} -e ms-adpcm {out}", 22050, 2, 1012 / 22050.0,
     AfterSeek::WholeDecode},
    {"ffmpeg A-law", "ffmpeg -v error -nostdin -i {in} -c:a pcm_alaw {out}", 22050, 2, 1 / 22050.0,
     AfterSeek::WholeDecode},
    {"sox u-law", "sox {in} -e u-law {out}", 8000, 1, 1 / 8000.0, AfterSeek::WholeDecode},
    {"ffmpeg GSM 6.10", "ffmpeg -v error -nostdin -i {in} -c:a libgsm_ms {out}", 8000, 1,
     320 / 8000.0, AfterSeek::SeekDecode},
    {"sox GSM 6.10", "sox {in} -e gsm-full-rate {out}", 8000, 1, 320 / 8000.0,
     AfterSeek::SeekDecode},
    // Timed by its byte rate: a seek starts at the frame that holds the byte
    // it names (576 samples at this rate), found by its header and the next.
    {"ffmpeg MP3", "ffmpeg -v error -nostdin -i {in} -c:a libmp3lame -b:a 64k {out}", 22050, 2,
     576 / 22050.0, AfterSeek::Estimated},
};

// ffmpeg's decoding of the file from the given second on.
Bytes FfmpegDecodeFrom(const std::string& sPath, int seconds) {
  CommandResult r = Run("ffmpeg -v error -nostdin -ss " + std::to_string(seconds) + " -i " +
                        Quote(sPath) + " -f s16le -acodec pcm_s16le -");
  if (r.exitCode != 0) ADD_FAILURE() << "ffmpeg could not decode " << sPath;
  return Bytes(r.stdoutText.begin(), r.stdoutText.end());
}

class CodedWavTiming : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(HaveTool("sox"));
    ASSERT_TRUE(HaveTool("ffmpeg"));
  }
  // 2.03 s, so that the last block is a part one.
  std::string Make(const CodedWav& wav, const std::string& name) {
    const std::string tone = h.Tone(name + ".pcm.wav", wav.nRate, wav.nChannels, 16, 2.03);
    const std::string out = h.File(name + ".wav");
    RunOrFail(ExpandCommand(wav.szCommand, tone, out));
    return out;
  }
  // The data of a WAV join of source (from lFromSecs for lLenSecs) and then
  // after, in the given format; empty, with a failure, when it fails.
  struct Entry {
    std::string sPath;
    int32_t lFromSecs = -1;
    int32_t lLenSecs = -1;
  };
  Bytes JoinedData(const Entry& source, const std::string& after, uint32_t nRate,
                   uint16_t nChannels) {
    h.recorder.events.clear();
    h.Join().AudioFilesClear();
    h.Join().AudioFilesAdd(source.sPath, source.lFromSecs, source.lLenSecs);
    h.Join().AudioFilesAdd(after, -1, -1);
    h.Join().JoinTo(JOIN_TO_WAV);
    h.Join().SetWAVVals(nRate, nChannels, 16);
    const std::string out = h.File("out.wav");
    h.Join().Destination(out);
    h.RunJoin();
    if (h.recorder.Outcomes() != std::vector<std::string>{"Done"}) {
      ADD_FAILURE() << "the join did not end in Done";
      return {};
    }
    return WavDataChunk(out);
  }
  JoinHarness h;
};

TEST_F(CodedWavTiming, DurationAndBitrateAreWhatFfprobeCounts) {
  int n = 0;
  for (const CodedWav& wav : kCodedWavs) {
    SCOPED_TRACE(wav.szName);
    const std::string coded = Make(wav, "coded" + std::to_string(n++));
    const double seconds = Ffprobe(coded).durationSeconds;
    ASSERT_EQ(h.Join().OpenFile(coded), 0);
    EXPECT_NEAR(h.Join().Info_Duration(), seconds * 1000, 2.0);
    // What the data holds over how long it lasts, but for the padding of
    // the last block.
    const double bitsPerSecond = static_cast<double>(WavDataChunk(coded).size()) * 8 / seconds;
    EXPECT_NEAR(h.Join().Info_Bitrate(), bitsPerSecond,
                bitsPerSecond * (wav.blockSeconds / seconds + 0.005));
  }
}

TEST_F(CodedWavTiming, AnEntryFromOneSecondStartsAtItsFrame) {
  int n = 0;
  for (const CodedWav& wav : kCodedWavs) {
    SCOPED_TRACE(wav.szName);
    const std::string coded = Make(wav, "coded" + std::to_string(n++));
    const std::string pcm = h.Tone("after.wav", wav.nRate, wav.nChannels, 16, 0.2);
    const Bytes joined = JoinedData({coded, 1}, pcm, wav.nRate, wav.nChannels);
    const Bytes after = WavDataChunk(pcm);
    ASSERT_GE(joined.size(), after.size());
    const size_t cbTail = joined.size() - after.size();
    EXPECT_EQ(Slice(joined, cbTail, after.size()), after);
    const Bytes whole = FfmpegDecode(coded);
    const size_t cbSkipped = size_t{2} * wav.nChannels * wav.nRate;
    ASSERT_GT(whole.size(), cbSkipped);
    switch (wav.afterSeek) {
    case AfterSeek::WholeDecode:
      EXPECT_EQ(Slice(joined, 0, cbTail), Slice(whole, cbSkipped, whole.size() - cbSkipped));
      break;
    case AfterSeek::SeekDecode:
      EXPECT_EQ(Slice(joined, 0, cbTail), FfmpegDecodeFrom(coded, 1));
      break;
    case AfterSeek::Estimated: {
      const double skippedSeconds =
          (static_cast<double>(whole.size()) - cbTail) / (2.0 * wav.nChannels) / wav.nRate;
      EXPECT_LE(skippedSeconds, 1.0);
      EXPECT_GT(skippedSeconds, 1.0 - wav.blockSeconds);
      break;
    }
    }
  }
}

// An exact window counts from the target frame, not from its block.
TEST_F(CodedWavTiming, AnExactWindowInACodedEntryIsTheWholeDecodingsSecond) {
  const CodedWav& msAdpcm = kCodedWavs[3];
  const std::string coded = Make(msAdpcm, "ms");
  const std::string after = h.Tone("after.wav", msAdpcm.nRate, msAdpcm.nChannels, 16, 0.2);
  h.Join().ExactWindows(VB_TRUE);
  const size_t cbSecond = size_t{2} * msAdpcm.nChannels * msAdpcm.nRate;
  EXPECT_EQ(JoinedData({coded, 1, 1}, after, msAdpcm.nRate, msAdpcm.nChannels),
            Concat({Slice(FfmpegDecode(coded), cbSecond, cbSecond), WavDataChunk(after)}));
}

// Frames before the target are dropped before the conversion to the join's
// format: it is the same as converting a file that begins at the target.
TEST_F(CodedWavTiming, AConvertedEntryFromOneSecondIsConvertedFromItsFrame) {
  const CodedWav& ima = kCodedWavs[0];
  const std::string coded = Make(ima, "ima");
  const std::string tail = h.File("tail.wav");
  RunOrFail("ffmpeg -v error -nostdin -i " + Quote(coded) + " -af atrim=start_sample=" +
            std::to_string(ima.nRate) + " -c:a pcm_s16le " + Quote(tail));
  // A join takes two entries at least.
  const std::string after = h.Tone("after.wav", ima.nRate, ima.nChannels, 16, 0.2);
  struct Target {
    uint32_t nRate;
    uint16_t nChannels;
  };
  for (const Target target : {Target{44100, 2}, Target{32000, 1}}) {
    SCOPED_TRACE(std::to_string(target.nRate) + " Hz, " + std::to_string(target.nChannels));
    const Bytes expected = JoinedData({tail}, after, target.nRate, target.nChannels);
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(JoinedData({coded, 1}, after, target.nRate, target.nChannels), expected);
  }
}

} // namespace
} // namespace trackfuse::test
