// The length, bit rate and seeks of coded WAVs made by sox and ffmpeg. FFmpeg
// writes 16000 bytes a second into every IMA and Microsoft ADPCM header,
// whatever the format: time has to come from the blocks and the fact chunk,
// as ffprobe and ffmpeg count it.

#include <gtest/gtest.h>

#include <cmath>

#include "tests/component/JoinHarness.h"
#include "tests/support/MediaTools.h"
#include "tests/support/Shell.h"
#include "tests/support/WavFiles.h"

namespace trackfuse::test {
namespace {

struct CodedWav {
  const char* szName;
  const char* szCommand; // makes {out} from {in}
  uint32_t nRate;
  uint16_t nChannels;
  // How long one block lasts: a seek lands at most this far before its
  // target, and a padded last block holds up to this much more than is heard.
  double blockSeconds;
  // Blocks decode on their own: what follows a seek is the tail of ffmpeg's
  // decoding of the whole file, sample for sample.
  bool bIndependentBlocks;
};

const CodedWav kCodedWavs[] = {
    {"ffmpeg IMA ADPCM", "ffmpeg -v error -nostdin -i {in} -c:a adpcm_ima_wav {out}", 22050, 2,
     1017 / 22050.0, true},
    {"ffmpeg IMA ADPCM mono", "ffmpeg -v error -nostdin -i {in} -c:a adpcm_ima_wav {out}", 44100, 1,
     2041 / 44100.0, true},
    {"ffmpeg MS ADPCM", "ffmpeg -v error -nostdin -i {in} -c:a adpcm_ms {out}", 22050, 2,
     1012 / 22050.0, true},
    {"ffmpeg MS ADPCM mono", "ffmpeg -v error -nostdin -i {in} -c:a adpcm_ms {out}", 11025, 1,
     2036 / 11025.0, true},
    {"sox IMA ADPCM", "sox {in} -e ima-adpcm {out}", 22050, 2, 505 / 22050.0, true},
    {"sox MS ADPCM", "sox {in} -e ms-adpcm {out}", 22050, 2, 1012 / 22050.0, true},
    {"ffmpeg A-law", "ffmpeg -v error -nostdin -i {in} -c:a pcm_alaw {out}", 22050, 2, 1 / 22050.0,
     true},
    {"sox u-law", "sox {in} -e u-law {out}", 8000, 1, 1 / 8000.0, true},
    // GSM frames carry the filter's state on: after a seek the first ones
    // differ.
    {"ffmpeg GSM 6.10", "ffmpeg -v error -nostdin -i {in} -c:a libgsm_ms {out}", 8000, 1,
     320 / 8000.0, false},
    {"sox GSM 6.10", "sox {in} -e gsm-full-rate {out}", 8000, 1, 320 / 8000.0, false},
    {"ffmpeg MP3", "ffmpeg -v error -nostdin -i {in} -c:a libmp3lame -b:a 64k {out}", 22050, 2,
     // Timed by its byte rate, to the block align in the header (576
     // bytes): within two frames.
     2 * 576 / 22050.0, false},
};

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

TEST_F(CodedWavTiming, AnEntryFromOneSecondStartsInTheBlockThatHoldsIt) {
  int n = 0;
  for (const CodedWav& wav : kCodedWavs) {
    SCOPED_TRACE(wav.szName);
    const std::string coded = Make(wav, "coded" + std::to_string(n++));
    const std::string pcm = h.Tone("after.wav", wav.nRate, wav.nChannels, 16, 0.2);
    h.recorder.events.clear();
    h.Join().AudioFilesClear();
    h.Join().AudioFilesAdd(coded, 1, -1);
    h.Join().AudioFilesAdd(pcm, -1, -1);
    h.Join().JoinTo(JOIN_TO_WAV);
    h.Join().SetWAVVals(wav.nRate, wav.nChannels, 16);
    const std::string out = h.File("out.wav");
    h.Join().Destination(out);
    h.RunJoin();
    ASSERT_EQ(h.recorder.Outcomes(), std::vector<std::string>{"Done"});

    const Bytes joined = WavDataChunk(out), after = WavDataChunk(pcm);
    const Bytes whole = FfmpegDecode(coded);
    ASSERT_GE(joined.size(), after.size());
    const size_t cbTail = joined.size() - after.size();
    const size_t cbFrame = size_t{2} * wav.nChannels;
    const double skippedSeconds =
        (static_cast<double>(whole.size()) - static_cast<double>(cbTail)) / cbFrame / wav.nRate;
    EXPECT_LE(skippedSeconds, 1.0);
    EXPECT_GT(skippedSeconds, 1.0 - wav.blockSeconds);
    if (wav.bIndependentBlocks && cbTail <= whole.size()) {
      EXPECT_EQ(Slice(joined, 0, cbTail), Slice(whole, whole.size() - cbTail, cbTail));
    }
    EXPECT_EQ(Slice(joined, cbTail, after.size()), after);
  }
}

} // namespace
} // namespace trackfuse::test
