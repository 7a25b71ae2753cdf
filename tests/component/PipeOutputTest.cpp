// Joins into a pipe, as `trackfuse -o -` does: each streaming target writes
// what it would write to a file, less what only a seek could finish, and the
// tools read it from the pipe to its end; targets that must go back over
// their file refuse before a byte goes out; a reader that leaves ends the
// join with a write error.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <thread>

#include "tests/component/JoinHarness.h"
#include "tests/support/FlacFiles.h"
#include "tests/support/MediaTools.h"
#include "tests/support/Mp3Files.h"
#include "tests/support/OggFiles.h"
#include "tests/support/Shell.h"
#include "tests/support/TestFiles.h"
#include "tests/support/WavFiles.h"

namespace trackfuse::test {
namespace {

// The read end of a pipe, drained on a thread into a buffer; the write end
// is the destination the join is given. With bLeaveEarly the reader closes
// its end once the first bytes have come.
class PipeReader {
public:
  explicit PipeReader(bool bLeaveEarly = false) {
    EXPECT_EQ(::pipe2(fds_, O_CLOEXEC), 0);
    reader_ = std::thread([this, bLeaveEarly] {
      uint8_t buffer[65536];
      for (ssize_t n; (n = ::read(fds_[0], buffer, sizeof buffer)) > 0;) {
        bytes_.insert(bytes_.end(), buffer, buffer + n);
        if (bLeaveEarly) break;
      }
      ::close(fds_[0]);
    });
  }
  ~PipeReader() { Finish(); }

  std::string Destination() const { return "/proc/self/fd/" + std::to_string(fds_[1]); }
  // Closes the write end and waits for the reader: what went through the pipe.
  const Bytes& Finish() {
    if (fds_[1] >= 0) ::close(std::exchange(fds_[1], -1));
    if (reader_.joinable()) reader_.join();
    return bytes_;
  }

private:
  int fds_[2] = {-1, -1};
  std::thread reader_;
  Bytes bytes_;
};

// SIGPIPE ignored while it lives, as the command line does: a write to a
// pipe without a reader fails with EPIPE instead of killing the process.
class ScopedIgnoreSigpipe {
public:
  ScopedIgnoreSigpipe() : old_(std::signal(SIGPIPE, SIG_IGN)) {}
  ~ScopedIgnoreSigpipe() { std::signal(SIGPIPE, old_); }

private:
  void (*old_)(int);
};

// What a tool prints of a file it reads from a pipe (cat | tool).
Bytes ThroughPipe(const std::string& sPath, const std::string& sTool) {
  const CommandResult r = Run("cat " + Quote(sPath) + " | " + sTool);
  EXPECT_EQ(r.exitCode, 0) << sTool;
  return Bytes(r.stdoutText.begin(), r.stdoutText.end());
}

uint32_t LE32At(const Bytes& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

// Offset of the data chunk's size field: the writer puts fmt first, data next.
size_t DataSizeAt(const Bytes& wav) { return 20 + LE32At(wav, 16) + 4; }

struct PipedTarget {
  const char* szName;
  eJoinTo eTarget;
  const char* szAcmTag; // for JOIN_TO_ACM
  const char* szAcmFormat;
  const char* szExtension;
};

void PrintTo(const PipedTarget& t, std::ostream* os) { *os << t.szName; }

const PipedTarget kStreamingTargets[] = {
    {"Pcm", JOIN_TO_WAV, "", "", "wav"},
    {"ImaAdpcm", JOIN_TO_ACM, "IMA ADPCM", "22.050 kHz, 4 Bit, Stereo", "wav"},
    {"ULaw", JOIN_TO_ACM, "CCITT u-Law", "48.000 kHz, 8 Bit, Stereo", "wav"},
    {"Mp3", JOIN_TO_MP3, "", "", "mp3"},
    {"Ogg", JOIN_TO_OGG, "", "", "ogg"},
    {"Opus", JOIN_TO_OPUS, "", "", "opus"},
    {"Flac", JOIN_TO_FLAC, "", "", "flac"},
};

class PipeOutput : public ::testing::TestWithParam<PipedTarget> {
protected:
  void SetUp() override {
    ASSERT_TRUE(HaveTool("sox"));
    ASSERT_TRUE(HaveTool("ffmpeg"));
    const PipedTarget& t = GetParam();
    h.Join().JoinTo(t.eTarget);
    if (t.eTarget == JOIN_TO_ACM) h.Join().SetACM(t.szAcmTag, t.szAcmFormat);
    h.Join().Tag_Title("Piped");
    h.Join().Tag_Artist("Artist");
  }
  // The join into a pipe, what the reader got kept as a file to hand to the tools.
  std::string JoinIntoPipe(const std::vector<std::string>& entries) {
    PipeReader reader;
    h.JoinInto(reader.Destination(), entries);
    const std::string path = h.File(std::string("piped.") + GetParam().szExtension);
    WriteFileBytes(path, reader.Finish());
    return path;
  }
  std::string JoinIntoFile(const std::vector<std::string>& entries) {
    const std::string path = h.File(std::string("file.") + GetParam().szExtension);
    h.JoinInto(path, entries);
    return path;
  }

  JoinHarness h;
};

TEST_P(PipeOutput, StreamHoldsWhatTheFileHoldsAndReadsToItsEnd) {
  const PipedTarget& t = GetParam();
  const std::vector<std::string> entries{h.Tone("a.wav", 44100, 2, 16, 1.5),
                                         h.Tone("b.wav", 22050, 2, 16, 1.0)};
  const std::string file = JoinIntoFile(entries);
  ASSERT_EQ(h.recorder.Outcomes(), std::vector<std::string>{"Done"});
  const std::string piped = JoinIntoPipe(entries);
  ASSERT_EQ(h.recorder.Outcomes(), std::vector<std::string>{"Done"});
  const Bytes fileBytes = ReadFileBytes(file), pipedBytes = ReadFileBytes(piped);
  ASSERT_GT(pipedBytes.size(), 1000u);
  const Bytes fileSamples = FfmpegDecode(file);
  ASSERT_FALSE(fileSamples.empty());

  switch (t.eTarget) {
  case JOIN_TO_WAV:
  case JOIN_TO_ACM: {
    // The header of a stream of unknown length, as ffmpeg writes to a pipe;
    // everything else byte for byte the file's.
    ASSERT_EQ(pipedBytes.size(), fileBytes.size());
    const size_t dataSizeAt = DataSizeAt(pipedBytes);
    EXPECT_EQ(LE32At(pipedBytes, 4), 0xFFFFFFFFu);
    EXPECT_EQ(LE32At(pipedBytes, dataSizeAt), 0xFFFFFFFFu);
    Bytes sized = pipedBytes;
    std::copy_n(fileBytes.begin() + 4, 4, sized.begin() + 4);
    std::copy_n(fileBytes.begin() + static_cast<long>(dataSizeAt), 4,
                sized.begin() + static_cast<long>(dataSizeAt));
    EXPECT_EQ(sized, fileBytes);
    EXPECT_EQ(ThroughPipe(piped, "ffmpeg -v error -i - -f s16le -"), fileSamples);
    EXPECT_EQ(ThroughPipe(piped, "sox -q -t wav - -t s16 -e signed-integer -L -"),
              SoxDecode16(file));
    if (t.eTarget == JOIN_TO_WAV) {
      // lame takes the stream to its end: the same MP3 as of the file.
      RunOrFail("cat " + Quote(piped) + " | lame --quiet - " + Quote(h.File("lame-piped.mp3")));
      RunOrFail("lame --quiet " + Quote(file) + " " + Quote(h.File("lame-file.mp3")));
      EXPECT_EQ(ReadFileBytes(h.File("lame-piped.mp3")), ReadFileBytes(h.File("lame-file.mp3")));
    }
    break;
  }
  case JOIN_TO_MP3: {
    ASSERT_TRUE(HaveTool("mp3val"));
    // As lame writes to a pipe: no Info frame; the tags where the file has them.
    const Mp3Frames fileFrames = ScanMp3Frames(file), pipedFrames = ScanMp3Frames(piped);
    EXPECT_FALSE(fileFrames.headerTag.empty());
    EXPECT_EQ(pipedFrames.headerTag, "");
    EXPECT_EQ(pipedFrames.nFrames + 1, fileFrames.nFrames);
    EXPECT_EQ(pipedFrames.lFirstFrame, fileFrames.lFirstFrame);
    ASSERT_GT(fileBytes.size(), pipedBytes.size());
    const size_t cbInfoFrame = fileBytes.size() - pipedBytes.size();
    EXPECT_EQ(pipedBytes,
              Concat({Slice(fileBytes, 0, fileFrames.lFirstFrame),
                      Slice(fileBytes, fileFrames.lFirstFrame + cbInfoFrame, fileBytes.size())}));
    // The one warning lame's own piped VBR streams get too: no header frame.
    std::string sProblems;
    for (const std::string& line : Lines(Mp3valProblems(piped)))
      if (line.find("no VBR header is present") == std::string::npos) sProblems += line + "\n";
    EXPECT_EQ(sProblems, "");
    EXPECT_EQ(FfprobeTag(piped, "title"), "Piped");
    EXPECT_EQ(Slice(pipedBytes, pipedBytes.size() - 128, 3), (Bytes{'T', 'A', 'G'}));
    // Without the frame nothing trims the codec's delay: the file's samples
    // follow it, bit for bit.
    const Bytes pipedSamples = ThroughPipe(piped, "ffmpeg -v error -i - -f s16le -");
    size_t lag = 0;
    while (lag < 3 * 1152 && Slice(pipedSamples, lag * 4, 4096) != Slice(fileSamples, 0, 4096))
      ++lag;
    ASSERT_LT(lag, 3u * 1152);
    EXPECT_EQ(Slice(pipedSamples, lag * 4, fileSamples.size()), fileSamples);
    break;
  }
  case JOIN_TO_OPUS: {
    ASSERT_TRUE(HaveTool("opusinfo"));
    EXPECT_EQ(OpusinfoProblems(piped), "");
    EXPECT_EQ(FfprobeTag(piped, "title"), "Piped");
    EXPECT_EQ(ThroughPipe(piped, "ffmpeg -v error -i - -f s16le -"), fileSamples);
    break;
  }
  case JOIN_TO_FLAC: {
    // As libFLAC streams without seeking: STREAMINFO's totals and MD5 stay
    // unknown and there is no seek table; the frames are the file's.
    const FlacStreamInfo info = ReadFlacStreamInfo(piped);
    EXPECT_EQ(info.nTotalSamples, 0u);
    EXPECT_EQ(info.sMd5, std::string(32, '0'));
    EXPECT_FALSE(ReadFlacSeekTable(piped).bPresent);
    EXPECT_TRUE(ReadFlacSeekTable(file).bPresent);
    EXPECT_TRUE(FlacTestPasses(piped, FlacMd5::kUnset));
    EXPECT_EQ(FfprobeTag(piped, "title"), "Piped");
    EXPECT_EQ(ThroughPipe(piped, "flac -s -d -c --force-raw-format --endian=little "
                                 "--sign=signed -"),
              FlacDecodeRaw(file));
    EXPECT_EQ(ThroughPipe(piped, "ffmpeg -v error -i - -f s16le -"), fileSamples);
    break;
  }
  default: {
    ASSERT_TRUE(HaveTool("ogginfo"));
    const CommandResult info = test::Run("ogginfo " + Quote(piped) + " 2>&1");
    EXPECT_EQ(info.exitCode, 0) << info.stdoutText;
    EXPECT_EQ(info.stdoutText.find("WARNING"), std::string::npos) << info.stdoutText;
    EXPECT_EQ(ThroughPipe(piped, "ffmpeg -v error -i - -f s16le -"), fileSamples);
    break;
  }
  }
}

TEST_P(PipeOutput, AReaderThatLeavesEndsTheJoinWithAWriteError) {
  const ScopedIgnoreSigpipe ignore;
  const std::string tone = h.Tone("long.wav", 44100, 2, 16, 5);
  PipeReader reader(/*bLeaveEarly=*/true);
  h.JoinInto(reader.Destination(), {tone, tone});
  reader.Finish();
  ASSERT_EQ(h.recorder.Outcomes(), std::vector<std::string>{"Error 9: Can't encode audio"});
  EXPECT_NE(h.recorder.ErrorDetails()[0].sReason.find("Broken pipe"), std::string::npos)
      << h.recorder.ErrorDetails()[0].sReason;
}

INSTANTIATE_TEST_SUITE_P(Targets, PipeOutput, ::testing::ValuesIn(kStreamingTargets),
                         [](const auto& info) { return std::string(info.param.szName); });

// A named pipe a reader opens after the join has started works as well.
TEST(PipeOutputFile, ANamedPipeTakesTheStream) {
  JoinHarness h;
  h.Join().JoinTo(JOIN_TO_WAV);
  const std::string tone = h.Tone("a.wav", 44100, 2, 16, 0.5);
  const std::string fifo = h.File("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  Bytes got;
  std::thread reader([&] { got = ReadFileBytes(fifo); });
  h.JoinInto(fifo, {tone, tone});
  // Should the join never have opened the pipe, the reader waits no longer.
  if (const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC); fd >= 0) ::close(fd);
  reader.join();
  ASSERT_EQ(h.recorder.Outcomes(), std::vector<std::string>{"Done"});
  const std::string piped = h.File("piped.wav");
  WriteFileBytes(piped, got);
  ASSERT_GT(got.size(), 44u);
  EXPECT_EQ(LE32At(got, 4), 0xFFFFFFFFu);
  h.JoinInto(h.File("file.wav"), {tone, tone});
  EXPECT_EQ(FfmpegDecode(piped), FfmpegDecode(h.File("file.wav")));
}

// A device takes the stream a pipe gets: no tag is looked for in it.
TEST(PipeOutputFile, AnMp3JoinIntoADeviceEnds) {
  JoinHarness h;
  h.Join().JoinTo(JOIN_TO_MP3);
  const std::string tone = h.Tone("a.wav", 44100, 2, 16, 0.5);
  h.JoinInto("/dev/null", {tone, tone});
  EXPECT_EQ(h.recorder.Outcomes(), std::vector<std::string>{"Done"});
}

// A device seeks nowhere: FLAC writes it the stream a pipe gets, and
// nothing is gone back over or cut.
TEST(PipeOutputFile, AFlacJoinIntoADeviceEnds) {
  JoinHarness h;
  h.Join().JoinTo(JOIN_TO_FLAC);
  const std::string tone = h.Tone("a.wav", 44100, 2, 16, 0.5);
  h.JoinInto("/dev/null", {tone, tone});
  EXPECT_EQ(h.recorder.Outcomes(), std::vector<std::string>{"Done"});
}

// Monkey's Audio and ASF write their headers last: nothing goes out.
TEST(PipeOutputFile, TargetsThatRewriteTheirHeadersRefuseAPipe) {
  const std::vector<std::pair<eJoinTo, std::function<void(IAudioJoin&)>>> targets{
      {JOIN_TO_APE, [](IAudioJoin& j) { j.SetAPE(2); }},
      {JOIN_TO_WMA, [](IAudioJoin& j) { ASSERT_TRUE(IsTrue(j.SetWMAVals(0, 0))); }},
  };
  JoinHarness h;
  const std::string tone = h.Tone("a.wav", 44100, 2, 16, 0.5);
  for (const auto& [eTarget, configure] : targets) {
    SCOPED_TRACE(eTarget);
    h.Join().JoinTo(eTarget);
    configure(h.Join());
    PipeReader reader;
    h.JoinInto(reader.Destination(), {tone, tone});
    EXPECT_EQ(reader.Finish(), Bytes{});
    ASSERT_EQ(h.recorder.Outcomes(),
              std::vector<std::string>{"Error 6: Can't init formats conversion"});
    EXPECT_NE(h.recorder.ErrorDetails()[0].sReason.find("needs a seekable file"), std::string::npos)
        << h.recorder.ErrorDetails()[0].sReason;
  }
}

} // namespace
} // namespace trackfuse::test
