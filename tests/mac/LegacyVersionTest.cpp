// Files of the versions before 3990, which no tool here writes, made by the
// suites' own encoder of those versions (tests/mac/support) and decoded by
// FFmpeg, an independent decoder, and by ours through the exports: both
// must give back the PCM exactly.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/common/Endian.h"
#include "platform/mac/apesdk.h"
#include "platform/mac/file/ApeFormat.h"
#include "tests/mac/ApeTestMedia.h"
#include "tests/mac/support/LegacyApeFile.h"
#include "tests/support/PcmSamples.h"
#include "tests/support/Shell.h"
#include "tests/support/TestFiles.h"
#include "tests/support/WavFiles.h"

namespace trackfuse::ape {
namespace {

using test::LegacyFileShape;
using trackfuse::test::Bytes;
using trackfuse::test::TempDir;

// One combination to encode and decode; level is in thousands (1000 to 5000), as StreamParams
// takes it, not jmac's 1 to 5.
struct LegacyCase {
  int version;
  int level;
  int channels;
  int bits;
};

// Also the file's name in WriteFile: version 3800, level 2000, stereo, 16 bits gives
// "3800-c2-2ch16".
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

// Gives each test PCM cut from sox's music and a directory for the files encoded from it. gtest
// builds a new fixture for each test, so the cached music is shared by the cases within one test,
// not between tests.
class LegacyVersions : public ::testing::Test {
protected:
  // Music-like PCM of the shape: a whole frame of the version and a short
  // one; where frames are longer than nMaxFrame, one frame of nMaxFrame and
  // the short one's blocks.
  Bytes PcmFor(const LegacyCase& c, size_t nMaxFrame = SIZE_MAX) {
    const StreamParams p = ParamsOf(c);
    const size_t perFrame = test::LegacyBlocksPerFrame(p);
    // The 1234 blocks make the short last frame when nMaxFrame does not bite. With frames of
    // 294912 blocks that is 296146 blocks in two frames; capped at 73728 it is 74962, which fit in
    // one.
    const size_t blocks = std::min(perFrame, nMaxFrame) + 1234;
    const auto key = std::make_pair(c.channels, c.bits);
    // A reference into the map, so the assignment below fills the cache. A new key starts empty
    // and always gets generated. The version is not part of the key, because it changes how much
    // PCM is needed and not its format.
    Bytes& music = music_[key];
    const size_t wanted = blocks * static_cast<size_t>(p.BlockAlign());
    // A longer request replaces the cached music with a new, longer WAV. PCM handed out earlier is
    // a copy and stays as it was.
    if (music.size() < wanted) {
      test::PcmShape shape;
      shape.channels = static_cast<uint16_t>(c.channels);
      shape.bits = static_cast<uint16_t>(c.bits);
      // The extra half second keeps the music longer than wanted despite rounding; the copy below
      // takes that many bytes without checking again.
      shape.seconds = double(blocks) / shape.rate + 0.5;
      const std::string wav = dir_.File("music.wav");
      test::MakeMusicWav(wav, shape);
      music = trackfuse::test::WavDataChunk(wav);
    }
    return Bytes(music.begin(), music.begin() + static_cast<ptrdiff_t>(wanted));
  }

  // Returns the path even if the encoder gave nothing, as the check is non-fatal. Writing the same
  // case again replaces its file.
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
  // With these options a checksum mismatch makes ffmpeg stop with a non-zero exit code, which the
  // check below catches, instead of carrying on with the damaged frame.
  const std::string check = c.version >= 3900 ? " -err_detect crccheck+explode -xerror" : "";
  const trackfuse::test::CommandResult r = trackfuse::test::Run(
      "ffmpeg -v error -nostdin" + check + " -i " + trackfuse::test::Quote(path) + " -f " + format +
      " -acodec pcm_" + format + " -");
  EXPECT_EQ(r.exitCode, 0) << "ffmpeg on " << NameOf(c);
  return Bytes(r.stdoutText.begin(), r.stdoutText.end());
}

// Comparing the sizes first keeps the loop inside both buffers. Its fatal failures leave just this
// function, so the calling test goes on to its next check. Reporting the first differing byte
// avoids printing whole buffers.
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
  // The highest level to try for each version; 5000 comes in with 3930.
  const struct {
    int version;
    int topLevel;
  } families[] = {{3800, 4000}, {3810, 4000}, {3830, 4000}, {3860, 4000}, {3890, 4000},
                  {3900, 4000}, {3910, 4000}, {3930, 5000}, {3950, 5000}, {3980, 5000}};
  // Seven families with four levels and three with five, each in mono and stereo, make 86 cases;
  // the 8 and 24 bit ones below bring them to 100.
  for (const auto& family : families)
    for (int level = 1000; level <= family.topLevel; level += 1000)
      for (int channels : {1, 2})
        cases.push_back({family.version, level, channels, 16});
  for (int version : {3800, 3860, 3890, 3900, 3930, 3950, 3980}) {
    cases.push_back({version, 2000, 2, 8});
    cases.push_back({version, 3000, 1, 24});
  }
  // 3950's frames of 294912 blocks code as 3930's of 73728: a single frame
  // of about that length keeps the matrix fast.
  for (const LegacyCase& c : cases) {
    const Bytes pcm = PcmFor(c, format::kBlocksPerFrameFrom3900);
    const std::string path = WriteFile(c, pcm);
    // FFmpeg judges the file first: if both comparisons fail, suspect the test encoder; if only
    // ours does, suspect our decoder.
    ExpectSame(FfmpegDecodeChecked(path, c), pcm, "ffmpeg " + NameOf(c));
    const test::ExportDecode ours = test::DecodeWithExports(path);
    EXPECT_EQ(ours.error, ERROR_SUCCESS) << NameOf(c);
    ExpectSame(ours.pcm, pcm, "ours " + NameOf(c));
  }
}

TEST_F(LegacyVersions, SeeksLandOnTheBlockAsked) {
  // Frames at bit offsets (3800), range coded whole (3900), in runs (3950).
  for (const LegacyCase& c : {LegacyCase{3800, 2000, 2, 16}, LegacyCase{3900, 3000, 2, 16},
                              LegacyCase{3950, 1000, 1, 16}}) {
    // No cap here: the seeks below need a real second frame, for 3950 too.
    const Bytes pcm = PcmFor(c);
    const std::string path = WriteFile(c, pcm);
    const size_t blockAlign = static_cast<size_t>(ParamsOf(c).BlockAlign());
    const size_t perFrame = test::LegacyBlocksPerFrame(ParamsOf(c));
    int error = -1;
    const APE_DECOMPRESS_HANDLE h = c_APEDecompress_Create(path.c_str(), &error);
    ASSERT_TRUE(h) << NameOf(c);
    // One handle takes all the seeks, so nothing left from the previous read may show. They go
    // into the second frame, back near the start, to three blocks before the boundary (a read of 3
    // blocks from the first frame and 997 from the second) and to the boundary itself. The
    // furthest read ends at perFrame + 1017, within the 1234 blocks of the short frame, so a full
    // 1000 is due each time.
    for (size_t block : {perFrame + 17, size_t{5}, perFrame - 3, perFrame}) {
      ASSERT_EQ(c_APEDecompress_Seek(h, static_cast<int>(block)), ERROR_SUCCESS);
      std::vector<char> out(1000 * blockAlign);
      int got = 0;
      ASSERT_EQ(c_APEDecompress_GetData(h, out.data(), 1000, &got), ERROR_SUCCESS);
      ASSERT_EQ(got, 1000) << NameOf(c) << " at " << block;
      EXPECT_EQ(0, std::memcmp(out.data(), pcm.data() + block * blockAlign, out.size()))
          << NameOf(c) << " at " << block;
    }
    c_APEDecompress_Destroy(h);
  }
}

TEST_F(LegacyVersions, DamagedFilesGiveAnErrorNeverWrongPcm) {
  for (const LegacyCase& c :
       {LegacyCase{3800, 1000, 2, 16}, LegacyCase{3860, 3000, 1, 16}, LegacyCase{3890, 4000, 2, 8},
        LegacyCase{3900, 2000, 2, 16}, LegacyCase{3930, 5000, 1, 16}}) {
    const Bytes pcm = PcmFor(c);
    const Bytes good = trackfuse::test::ReadFileBytes(WriteFile(c, pcm));
    Bytes flipped = good;
    // Changes ten bytes, seven apart, from the middle of the file on. XOR with a non-zero value is
    // sure to alter each of them.
    for (size_t at = good.size() / 2; at < good.size() / 2 + 64; at += 7)
      flipped[at] ^= 0xA5;
    const Bytes cut(good.begin(), good.begin() + static_cast<ptrdiff_t>(good.size() * 3 / 4));
    for (const auto& [what, bytes] : {std::pair{"flipped", flipped}, std::pair{"cut", cut}}) {
      const std::string path = dir_.File(std::string(what) + ".ape");
      trackfuse::test::WriteFileBytes(path, bytes);
      const test::ExportDecode ours = test::DecodeWithExports(path);
      EXPECT_NE(ours.error, ERROR_SUCCESS) << what << " " << NameOf(c);
      // What came before the damage is the file's own.
      ASSERT_LE(ours.pcm.size(), pcm.size());
      // The size check above keeps this comparison inside pcm. The output has to be a prefix of
      // the original, so an empty one passes as well.
      EXPECT_TRUE(std::equal(ours.pcm.begin(), ours.pcm.end(), pcm.begin()))
          << what << " " << NameOf(c);
    }
  }
}

// The same wrong checksum is decoded twice, first with the header's CRC flag set and then with it
// cleared; the audio data is never touched, so the second decoding must still give the exact PCM.
TEST_F(LegacyVersions, BeforeVersion3900OnlyTheCrcFlagMakesTheCheckCount) {
  const LegacyCase c{3860, 2000, 1, 16};
  const Bytes pcm = PcmFor(c);
  Bytes file = trackfuse::test::ReadFileBytes(WriteFile(c, pcm));
  // PcmFor's whole frame and short one account for the two entries of four bytes. Another number
  // of frames would move the first frame, and the flip would hit something else.
  const size_t firstFrame = format::kOldHeaderBytes + 2 * 4; // two seek entries
  file[firstFrame] ^= 1;                                     // the CRC's lowest bit
  const std::string path = dir_.File("wrong-crc.ape");
  trackfuse::test::WriteFileBytes(path, file);
  EXPECT_EQ(test::DecodeWithExports(path).error, ERROR_INVALID_CHECKSUM);

  // Clears just the CRC bit in the 16-bit little-endian flags at byte 8 and keeps the others. The
  // altered checksum stays in the file, so success shows that it is ignored.
  endian::PutLE16(file.data() + 8, endian::GetLE16(file.data() + 8) & ~format::kFlagCrc);
  trackfuse::test::WriteFileBytes(path, file);
  const test::ExportDecode unchecked = test::DecodeWithExports(path);
  EXPECT_EQ(unchecked.error, ERROR_SUCCESS);
  EXPECT_EQ(unchecked.pcm, pcm);
}

} // namespace
} // namespace trackfuse::ape
