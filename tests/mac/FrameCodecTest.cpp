// The frame codec against the oracle: jmac's frames end where FrameDecoder
// ends them, and short frames of every kind FrameEncoder makes decode back to
// their PCM. Whole files at every level and layout are the exports' suites.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/mac/ApeCompressor.h"
#include "platform/mac/apesdk.h"
#include "platform/mac/codec/FrameCodec.h"
#include "platform/mac/file/ApeFileReader.h"
#include "tests/mac/ApeTestMedia.h"
#include "tests/support/ApeFiles.h"
#include "tests/support/MediaTools.h"
#include "tests/support/PcmSamples.h"
#include "tests/support/Shell.h"
#include "tests/support/TestFiles.h"
#include "tests/support/WavFiles.h"

namespace trackfuse::ape {
namespace {

using namespace trackfuse::test;
using namespace trackfuse::ape::test;

// Every frame of the file through FrameDecoder; empty (and a failure) when a
// frame does not decode.
Bytes DecodeWithFrameDecoder(const std::string& sApe) {
  int error = -1;
  auto reader = ApeFileReader::Open(sApe, error);
  if (!reader) {
    ADD_FAILURE() << "the reader refused " << sApe << ": " << error;
    return {};
  }
  const ApeStreamInfo& info = reader->Info();
  FrameDecoder decoder(info.Params());
  Bytes pcm;
  std::vector<uint8_t> buffer;
  for (uint32_t i = 0; i < reader->FrameCount(); ++i) {
    CodedFrame frame;
    if (reader->ReadFrame(i, buffer, frame) != 0) {
      ADD_FAILURE() << "frame " << i << " unreadable";
      return {};
    }
    const size_t at = pcm.size();
    pcm.resize(at + size_t(frame.blocks) * info.BlockAlign());
    if (!decoder.Decode(frame.bytes, frame.blocks, pcm.data() + at)) {
      ADD_FAILURE() << "frame " << i << " of " << reader->FrameCount() << " did not decode";
      return {};
    }
  }
  return pcm;
}

// jmac reads frame after frame: each of its frames is exactly as long as a
// decoder that renormalises at the end reads (what our encoder's frames are
// made to be), the last one at most up to the end of the frame data.
TEST(FrameDecoder, CountsJmacsFramesAsTheSeekTableDoes) {
  TempDir dir;
  const PcmShape shapes[] = {{44100, 2, 16, 6.0}, {22050, 1, 8, 8.0}};
  for (const PcmShape& shape : shapes) {
    for (int level : {1, 3}) {
      SCOPED_TRACE(test::NameOf(shape) + " c" + std::to_string(level));
      const JmacMedia media = MakeJmacMedia(dir, "frames", shape, level);
      ASSERT_FALSE(media.ape.empty());
      int error = -1;
      auto reader = ApeFileReader::Open(media.ape, error);
      ASSERT_TRUE(reader);
      ASSERT_GT(reader->FrameCount(), 1u);
      FrameDecoder decoder(reader->Info().Params());
      std::vector<uint8_t> buffer, pcm;
      for (uint32_t i = 0; i < reader->FrameCount(); ++i) {
        CodedFrame frame;
        ASSERT_EQ(reader->ReadFrame(i, buffer, frame), 0);
        pcm.resize(size_t(frame.blocks) * reader->Info().BlockAlign());
        ASSERT_TRUE(decoder.Decode(frame.bytes, frame.blocks, pcm.data()));
        const uint64_t entry = reader->Frames()[i].bytes;
        if (i + 1 < reader->FrameCount())
          EXPECT_EQ(decoder.LastFrameBytes(), entry) << "frame " << i;
        else
          EXPECT_LE(decoder.LastFrameBytes(), entry) << "the last frame";
      }
    }
  }
}

// Compresses a WAV's PCM with our encoder (through the file layer's
// compressor) into sApe.
bool CompressWithOurEncoder(const std::string& sWav, const std::string& sApe, int nLevel,
                            uint32_t blocksPerFrame) {
  const Bytes pcm = WavDataChunk(sWav);
  const Bytes fmt = trackfuse::test::WavChunk(sWav, "fmt ");
  WAVEFORMATEX format{};
  std::memcpy(&format, fmt.data(), std::min(fmt.size(), sizeof(format)));
  format.cbSize = 0;
  ApeCompressor compressor(blocksPerFrame);
  if (compressor.Start(sApe.c_str(), &format, int(pcm.size()), nLevel * 1000, nullptr,
                       CREATE_WAV_HEADER_ON_DECOMPRESSION) != 0)
    return false;
  if (compressor.AddData(pcm.data(), int(pcm.size())) != 0) return false;
  return compressor.Finish(nullptr, 0, 0) == 0;
}

TEST(FrameEncoderThroughJmac, ManyFramesWithSilentAndSameInBothOnesDecodeExactly) {
  TempDir dir;
  // Frames of 11025 blocks: one tone in both channels (pseudo-stereo), true
  // silence (no dither), then music.
  const std::string tone = dir.File("tone.wav"), quiet = dir.File("quiet.wav"),
                    music = dir.File("music.wav"), wav = dir.File("in.wav");
  trackfuse::test::RunOrFail("sox -q -D -n -r 44100 -c 2 -b 16 -t wavpcm " +
                             trackfuse::test::Quote(tone) + " synth 0.5 sine 440 gain -3");
  trackfuse::test::RunOrFail("sox -q -D -n -r 44100 -c 2 -b 16 -t wavpcm " +
                             trackfuse::test::Quote(quiet) + " trim 0 0.6");
  MakeMusicWav(music, {44100, 2, 16, 1.3});
  trackfuse::test::RunOrFail("sox -q " + trackfuse::test::Quote(tone) + " " +
                             trackfuse::test::Quote(quiet) + " " + trackfuse::test::Quote(music) +
                             " -t wavpcm " + trackfuse::test::Quote(wav));
  const std::string ours = dir.File("ours.ape");
  for (int level = 1; level <= 5; level += 2) {
    SCOPED_TRACE(level);
    ASSERT_TRUE(CompressWithOurEncoder(wav, ours, level, 11025));
    const Bytes expected = WavDataChunk(wav);
    EXPECT_TRUE(JmacDecodedPcm(dir, ours) == expected);
    EXPECT_TRUE(trackfuse::test::JmacVerify(ours));
    EXPECT_TRUE(trackfuse::test::FfmpegDecode(ours) == expected);
    EXPECT_TRUE(DecodeWithFrameDecoder(ours) == expected);
  }
}

} // namespace
} // namespace trackfuse::ape
