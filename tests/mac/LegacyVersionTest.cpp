// Files of the versions before 3990, which no tool here writes, made by the
// suites' own encoder of those versions (tests/mac/support) and decoded by
// FFmpeg, an independent decoder, and by ours through the exports: both
// must give back the PCM exactly.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/mac/apesdk.h"
#include "tests/mac/ApeTestMedia.h"
#include "tests/mac/support/LegacyApeFile.h"

namespace trackfuse::ape {
namespace {

using test::LegacyFileShape;
using trackfuse::test::Bytes;
using trackfuse::test::TempDir;

struct LegacyCase {
  int version;
  int level;
  int channels;
  int bits;
};

std::string NameOf(const LegacyCase& c) {
  return std::to_string(c.version) + "-c" + std::to_string(c.level / 1000) + "-" +
         std::to_string(c.channels) + "ch" + std::to_string(c.bits);
}

StreamParams ParamsOf(const LegacyCase& c) {
  StreamParams p;
  p.version = c.version;
  p.compressionLevel = c.level;
  p.channels = c.channels;
  p.bitsPerSample = c.bits;
  return p;
}

class LegacyVersions : public ::testing::Test {
protected:
  // Music-like PCM of the shape, a little over two frames of the version.
  Bytes PcmFor(const LegacyCase& c) {
    const StreamParams p = ParamsOf(c);
    const size_t blocks = test::LegacyBlocksPerFrame(p) * 2 + 1234;
    const auto key = std::make_pair(c.channels, c.bits);
    Bytes& music = music_[key];
    const size_t wanted = blocks * static_cast<size_t>(p.BlockAlign());
    if (music.size() < wanted) {
      test::PcmShape shape;
      shape.channels = static_cast<uint16_t>(c.channels);
      shape.bits = static_cast<uint16_t>(c.bits);
      shape.seconds = double(blocks) / shape.rate + 0.5;
      const std::string wav = dir_.File("music.wav");
      test::MakeMusicWav(wav, shape);
      music = trackfuse::test::WavDataChunk(wav);
    }
    return Bytes(music.begin(), music.begin() + static_cast<ptrdiff_t>(wanted));
  }

  std::string WriteFile(const LegacyCase& c, const Bytes& pcm) {
    LegacyFileShape shape;
    shape.params = ParamsOf(c);
    const Bytes file = test::MakeLegacyApeFile(shape, pcm);
    EXPECT_FALSE(file.empty()) << NameOf(c);
    const std::string path = dir_.File(NameOf(c) + ".ape");
    trackfuse::test::WriteFileBytes(path, file);
    return path;
  }

  TempDir dir_;
  std::map<std::pair<int, int>, Bytes> music_;
};

// FFmpeg's decoding; from 3900 on it checks the frames' CRCs too.
Bytes FfmpegDecodeChecked(const std::string& path, const LegacyCase& c) {
  const std::string format = test::FfmpegPcmFormat(static_cast<uint16_t>(c.bits));
  const std::string check = c.version >= 3900 ? " -err_detect crccheck+explode -xerror" : "";
  const trackfuse::test::CommandResult r = trackfuse::test::Run(
      "ffmpeg -v error -nostdin" + check + " -i " + trackfuse::test::Quote(path) + " -f " + format +
      " -acodec pcm_" + format + " -");
  EXPECT_EQ(r.exitCode, 0) << "ffmpeg on " << NameOf(c);
  return Bytes(r.stdoutText.begin(), r.stdoutText.end());
}

void ExpectSame(const Bytes& got, const Bytes& want, const std::string& what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (size_t i = 0; i < got.size(); ++i)
    if (got[i] != want[i]) {
      FAIL() << what << ": first difference at byte " << i << " of " << got.size();
    }
}

TEST_F(LegacyVersions, FfmpegAndOurDecoderGiveThePcmBack) {
  // Each family FFmpeg tells apart, at the levels it allows, in mono and
  // stereo; 8 and 24 bits on some.
  std::vector<LegacyCase> cases;
  const struct {
    int version;
    int topLevel;
  } families[] = {{3800, 4000}, {3810, 4000}, {3830, 4000}, {3860, 4000}, {3890, 4000},
                  {3900, 4000}, {3910, 4000}, {3930, 5000}, {3950, 5000}, {3980, 5000}};
  for (const auto& family : families)
    for (int level = 1000; level <= family.topLevel; level += 1000)
      for (int channels : {1, 2})
        cases.push_back({family.version, level, channels, 16});
  for (int version : {3800, 3860, 3890, 3900, 3930, 3950, 3980}) {
    cases.push_back({version, 2000, 2, 8});
    cases.push_back({version, 3000, 1, 24});
  }
  for (const LegacyCase& c : cases) {
    const Bytes pcm = PcmFor(c);
    const std::string path = WriteFile(c, pcm);
    ExpectSame(FfmpegDecodeChecked(path, c), pcm, "ffmpeg " + NameOf(c));
    const test::ExportDecode ours = test::DecodeWithExports(path);
    EXPECT_EQ(ours.error, ERROR_SUCCESS) << NameOf(c);
    ExpectSame(ours.pcm, pcm, "ours " + NameOf(c));
  }
}

} // namespace
} // namespace trackfuse::ape
