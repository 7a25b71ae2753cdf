// Sources whose extension names no decoder, or the wrong one, are read by
// what their leading bytes say they are: files made by the format's own tools
// and copied under another name read and join as under their own.

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "tests/component/JoinHarness.h"
#include "tests/support/Shell.h"
#include "tests/support/WavFiles.h"

namespace trackfuse::test {
namespace {

struct Misnamed {
  const char* szCommand; // makes {out} from the WAV {in}
  const char* szOwnName; // the name it is made under
  const char* szNamedAs; // the name it is copied to
};

const Misnamed kMisnamed[] = {
    {"lame --quiet -b 128 {in} {out}", "lame.mp3", "lame-mp3.wav"},
    // The tag in front is skipped to the audio; the tag alone says MP3 too.
    {"lame --quiet --id3v2-only --tt Title {in} {out}", "tagged.mp3", "tagged-mp3.bin"},
    {"oggenc -Q -o {out} {in}", "vorbis.ogg", "vorbis.oga"},
    {"oggenc -Q -o {out} {in}", "vorbis2.ogg", "vorbis-ogg.bin"},
    {"flac -s -o {out} {in}", "free.flac", "free-flac.wav"},
    {"sox {in} {out}", "sox.aiff", "sox-aiff.bin"},
    {"sox {in} {out}", "sox.au", "sox-au"},
    {"sox {in} {out}", "sox.voc", "sox-voc.bin"},
    {"ffmpeg -v error -nostdin -i {in} -c:a wmav2 {out}", "ffmpeg.wma", "ffmpeg-wma.ogg"},
    {"jmac c2 {in} {out}", "jmac.ape", "jmac-ape.wav"},
    {"sox {in} {out}", "sox.wav", "sox-wav.ogg"},
    {"sox {in} -e ima-adpcm {out}", "ima.wav", "ima-wav.mp3x"},
};

class SourceByContent : public ::testing::Test {
protected:
  void SetUp() override {
    for (const char* tool : {"sox", "ffmpeg", "lame", "oggenc", "flac", "jmac"})
      ASSERT_TRUE(HaveTool(tool)) << tool;
    h.Join().JoinTo(JOIN_TO_WAV);
    h.Join().SetWAVVals(44100, 2, 16);
  }
  // The source, then a short tone: the joined samples of the first part.
  Bytes Joined(const std::string& source, const std::string& out) {
    h.JoinInto(out, {source, tail_});
    EXPECT_EQ(h.recorder.Outcomes(), std::vector<std::string>{"Done"}) << source;
    return WavDataChunk(out);
  }
  JoinHarness h;
  std::string tail_ = h.Tone("tail.wav", 44100, 2, 16, 0.2);
};

TEST_F(SourceByContent, MisnamedFilesReadAndJoinAsUnderTheirOwnNames) {
  const std::string tone = h.Tone("tone.wav", 44100, 2, 16, 1.3);
  for (const Misnamed& m : kMisnamed) {
    SCOPED_TRACE(m.szNamedAs);
    const std::string own = h.File(m.szOwnName), named = h.File(m.szNamedAs);
    RunOrFail(ExpandCommand(m.szCommand, tone, own));
    std::filesystem::copy_file(own, named);

    ASSERT_EQ(h.Join().OpenFile(own), 0);
    const int32_t msOwn = h.Join().Info_Duration();
    EXPECT_NEAR(msOwn, 1300, 60);
    ASSERT_EQ(h.Join().OpenFile(named), 0);
    EXPECT_EQ(h.Join().Info_Duration(), msOwn);
    h.Join().CloseFile();

    const Bytes viaOwn = Joined(own, h.File("own-out.wav"));
    EXPECT_GT(viaOwn.size(), WavDataChunk(tail_).size());
    EXPECT_EQ(Joined(named, h.File("named-out.wav")), viaOwn);
  }
}

TEST_F(SourceByContent, BytesOfNoKnownFormatAreRefusedAsBefore) {
  Bytes noise(65536);
  std::mt19937 random(7);
  for (uint8_t& b : noise)
    b = static_cast<uint8_t>(random());
  Bytes riffNoise = noise;
  std::copy_n("RIFF", 4, riffNoise.begin());
  for (const auto& [name, bytes] : {std::pair{"noise.bin", noise}, std::pair{"noise.wav", noise},
                                    std::pair{"noise", noise}, std::pair{"riff.mp3", riffNoise}}) {
    SCOPED_TRACE(name);
    const std::string path = h.File(name);
    WriteFileBytes(path, bytes);
    EXPECT_NE(h.Join().OpenFile(path), 0);
    h.JoinInto(h.File("out.wav"), {path, tail_});
    ASSERT_FALSE(h.recorder.Outcomes().empty());
    EXPECT_EQ(h.recorder.Outcomes().front(), "Error 1: Can't open source file");
    EXPECT_EQ(ReadFileBytes(path), bytes);
  }
}

} // namespace
} // namespace trackfuse::test
