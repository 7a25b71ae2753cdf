// The reader's samples against ffmpeg's own decode of the same files.
#include <gtest/gtest.h>

#include "tests/support/MediaTools.h"
#include "tests/support/PcmSamples.h"
#include "tests/support/TestFiles.h"
#include "tests/wm/ReaderFixtures.h"
#include "tests/wm/ReaderHarness.h"

namespace trackfuse::test {
namespace {

using namespace wm;

// The path is chosen through a pointer to member, because the cases are listed before the media
// exist. The rate and channels are what the source tones were made with.
struct DecodeCase {
  const char* name;
  std::string ReaderFixtures::*file;
  uint32_t rate;
  uint16_t channels;
};

class SyncReaderDecode : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(SyncReaderDecode, SamplesAndCountEqualFfmpegsDecode) {
  const std::string& path = Fixtures().*GetParam().file;
  auto reader = NewReader();
  ASSERT_EQ(OpenPath(*reader, path), S_OK);
  uint32_t nOutputs = 0;
  ASSERT_EQ(reader->GetOutputCount(&nOutputs), S_OK);
  ASSERT_EQ(nOutputs, 1u); // a video track is not an output
  WmPtr<IWMOutputMediaProps> props;
  // Asked before any SetOutputProps, so this is the format that the reader delivers by default.
  ASSERT_EQ(reader->GetOutputProps(0, props.put()), S_OK);
  const WAVEFORMATEX wfx = FormatOf(*props);
  EXPECT_EQ(wfx.nSamplesPerSec, GetParam().rate);
  EXPECT_EQ(wfx.nChannels, GetParam().channels);
  EXPECT_EQ(wfx.wBitsPerSample, 16); // before any choice

  const ReadResult read = ReadToEnd(*reader);
  EXPECT_EQ(read.end, NS_E_NO_MORE_SAMPLES);
  // Ffmpeg decodes the same file on its own, which makes it the reference for the number of bytes
  // as well as their values.
  const Bytes expected = FfmpegDecode(path);
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(read.pcm.size(), expected.size());
  // A difference of one step allows for rounding in the conversion to 16 bits.
  EXPECT_LE(MaxDifference16(read.pcm, expected), 1);
  // Times count the samples: they start at 0, tile and end at the length.
  EXPECT_EQ(read.firstTime, 0u);
  EXPECT_TRUE(read.bContiguous);
  EXPECT_TRUE(read.bFlagsZero);
  const uint64_t nFrames = expected.size() / wfx.nBlockAlign;
  // The time is in units of 100 ns, rounded to the nearest by adding half the rate before
  // dividing. For 88200 frames at 44100 Hz it is 20,000,000; for a single frame, 226.76 becomes
  // 227.
  EXPECT_EQ(read.endTime, (nFrames * 10'000'000 + wfx.nSamplesPerSec / 2) / wfx.nSamplesPerSec);
  // And the end stays the end.
  WmPtr<INSSBuffer> sample;
  // Reading on after the end must repeat the same code and hand out no buffer, so a caller may ask
  // again.
  EXPECT_EQ(reader->GetNextSample(0, sample.put(), nullptr, nullptr, nullptr, nullptr, nullptr),
            NS_E_NO_MORE_SAMPLES);
  EXPECT_FALSE(sample);
}

// The WMV case expects one channel because its sound is ffmpeg's mono sine source; its video track
// must not show up as an output.
INSTANTIATE_TEST_SUITE_P(
    Files, SyncReaderDecode,
    ::testing::Values(DecodeCase{"WmaV1Stereo", &ReaderFixtures::wmaV1Stereo, 44100, 2},
                      DecodeCase{"WmaV2Stereo", &ReaderFixtures::wmaV2Stereo, 44100, 2},
                      DecodeCase{"WmaV2Mono", &ReaderFixtures::wmaV2Mono, 22050, 1},
                      DecodeCase{"Mp3LameCbr", &ReaderFixtures::mp3Cbr, 44100, 2},
                      DecodeCase{"Mp3LameVbr", &ReaderFixtures::mp3Vbr, 44100, 2},
                      DecodeCase{"WmvSound", &ReaderFixtures::wmv, 44100, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SyncReader, OffersEightBitFirstAndSixteenBitSecond) {
  auto reader = NewReader();
  ASSERT_EQ(OpenPath(*reader, Fixtures().wmaV2Stereo), S_OK);
  uint32_t nFormats = 0;
  ASSERT_EQ(reader->GetOutputFormatCount(0, &nFormats), S_OK);
  ASSERT_EQ(nFormats, 2u);
  // The order matters to callers that choose by index: format 0 is eight-bit, format 1
  // sixteen-bit.
  const uint16_t bits[] = {8, 16};
  for (uint32_t i = 0; i < nFormats; ++i) {
    WmPtr<IWMOutputMediaProps> props;
    ASSERT_EQ(reader->GetOutputFormat(0, i, props.put()), S_OK);
    const WAVEFORMATEX wfx = FormatOf(*props);
    EXPECT_EQ(wfx.wFormatTag, WAVE_FORMAT_PCM);
    EXPECT_EQ(wfx.wBitsPerSample, bits[i]);
    EXPECT_EQ(wfx.nSamplesPerSec, 44100u);
    EXPECT_EQ(wfx.nChannels, 2);
    // Two channels of 8 bits make 2 bytes per frame, of 16 bits 4.
    EXPECT_EQ(wfx.nBlockAlign, 2 * bits[i] / 8);
  }
  WmPtr<IWMOutputMediaProps> props;
  // Both calls go one past the end: the formats are 0 and 1, and the file's single audio stream is
  // output 0.
  EXPECT_EQ(reader->GetOutputFormat(0, 2, props.put()), E_INVALIDARG);
  EXPECT_EQ(reader->GetOutputFormat(1, 0, props.put()), E_INVALIDARG);
}

TEST(SyncReader, EightBitFormatDeliversUnsignedSamples) {
  const std::string& path = Fixtures().mp3Cbr;
  auto reader = NewReader();
  ASSERT_EQ(OpenPath(*reader, path), S_OK);
  // Chosen before the first sample is read, so the whole file arrives in eight bits.
  ASSERT_EQ(ChooseFormat(*reader, 0, 0), S_OK);
  WmPtr<IWMOutputMediaProps> current;
  ASSERT_EQ(reader->GetOutputProps(0, current.put()), S_OK);
  EXPECT_EQ(FormatOf(*current).wBitsPerSample, 8);
  const ReadResult read = ReadToEnd(*reader);
  const Bytes expected = FfmpegDecode(path, "u8");
  // An assertion, because the loop below uses one index for both buffers.
  ASSERT_EQ(read.pcm.size(), expected.size());
  int worst = 0;
  for (size_t i = 0; i < expected.size(); ++i)
    worst = std::max(worst, std::abs(int(read.pcm[i]) - int(expected[i])));
  EXPECT_LE(worst, 1);
}

TEST(SyncReader, RefusesAFormatTheOutputDoesNotOffer) {
  auto reader = NewReader();
  ASSERT_EQ(OpenPath(*reader, Fixtures().wmaV2Stereo), S_OK);
  WmPtr<IWMOutputMediaProps> props;
  // Fetched from this reader itself, so it must be accepted in the end.
  ASSERT_EQ(reader->GetOutputFormat(0, 1, props.put()), S_OK);
  // 22.05 kHz mono is another file's format.
  WmPtr<IWMSyncReader> other = NewReader();
  ASSERT_EQ(OpenPath(*other, Fixtures().wmaV2Mono), S_OK);
  WmPtr<IWMOutputMediaProps> foreign;
  ASSERT_EQ(other->GetOutputFormat(0, 1, foreign.put()), S_OK);
  // The foreign format is sixteen-bit PCM too but differs in rate and channels. Refusing it must
  // not stop the next call from choosing a valid one.
  EXPECT_EQ(reader->SetOutputProps(0, foreign.get()), NS_E_INVALID_INPUT_FORMAT);
  EXPECT_EQ(reader->SetOutputProps(0, props.get()), S_OK);
}

TEST(SyncReader, TwoAudioStreamsAreTwoOutputsNeverMixed) {
  const std::string& path = Fixtures().twoAudioStreams;
  auto reader = NewReader();
  ASSERT_EQ(OpenPath(*reader, path), S_OK);
  uint32_t nOutputs = 0;
  ASSERT_EQ(reader->GetOutputCount(&nOutputs), S_OK);
  ASSERT_EQ(nOutputs, 2u);
  WmPtr<IWMOutputMediaProps> second;
  ASSERT_EQ(reader->GetOutputFormat(1, 1, second.put()), S_OK);
  EXPECT_EQ(FormatOf(*second).nSamplesPerSec, 22050u);
  EXPECT_EQ(FormatOf(*second).nChannels, 1);

  // Before any choice: output 0 alone.
  ReadResult first = ReadToEnd(*reader);
  // Compared for exact equality, which works because the source is FLAC and decodes without loss.
  EXPECT_EQ(first.pcm, FfmpegDecodeAudioStream(path, 0));
  // The count of samples from output 0 equals the number of samples, so none came from output 1.
  EXPECT_EQ(std::count(first.outputs.begin(), first.outputs.end(), 0u),
            static_cast<long>(first.outputs.size()));

  // Choosing output 1 delivers it from its start, and only it.
  ASSERT_EQ(reader->SetOutputProps(1, second.get()), S_OK);
  // Stream numbers start at 1 and outputs at 0, so output 1 is stream 2.
  ReadResult read = ReadToEnd(*reader, 2);
  EXPECT_EQ(read.end, NS_E_NO_MORE_SAMPLES);
  EXPECT_EQ(read.pcm, FfmpegDecodeAudioStream(path, 1));
  EXPECT_EQ(std::count(read.outputs.begin(), read.outputs.end(), 1u),
            static_cast<long>(read.outputs.size()));
  EXPECT_EQ(read.firstTime, 0u);
  // Asking for the other output's stream by number is refused.
  WmPtr<INSSBuffer> sample;
  // Stream 1 exists but is not the chosen one, so the request is invalid. Stream 3 does not exist,
  // so below the argument is.
  EXPECT_EQ(reader->GetNextSample(1, sample.put(), nullptr, nullptr, nullptr, nullptr, nullptr),
            NS_E_INVALID_REQUEST);
  EXPECT_EQ(reader->GetNextSample(3, sample.put(), nullptr, nullptr, nullptr, nullptr, nullptr),
            E_INVALIDARG);
}

TEST(SyncReader, RangeByFrameLimitsWhatIsDelivered) {
  const std::string& path = Fixtures().twoAudioStreams;
  const Bytes all = FfmpegDecodeAudioStream(path, 0);
  auto reader = NewReader();
  ASSERT_EQ(OpenPath(*reader, path), S_OK);
  // The range is a stream number, a first frame and a count of frames, not bytes or times.
  ASSERT_EQ(reader->SetRangeByFrame(1, 1000, 4410), S_OK);
  ReadResult read = ReadToEnd(*reader);
  EXPECT_EQ(read.end, NS_E_NO_MORE_SAMPLES);
  // Stereo at 16 bits takes 4 bytes per frame, so the range starts at byte 4000 and is 17640 bytes
  // long.
  EXPECT_EQ(read.pcm, Slice(all, 1000 * 4, 4410 * 4));
  // Times still count from the start of the file, not of the range: frame 1000 at 44100 Hz is at
  // 226757 units of 100 ns.
  EXPECT_EQ(read.firstTime, 1000ull * 10'000'000 / 44100);
  EXPECT_TRUE(read.bContiguous);
  // Frame 0, count 0: the whole file again.
  ASSERT_EQ(reader->SetRangeByFrame(1, 0, 0), S_OK);
  EXPECT_EQ(ReadToEnd(*reader).pcm, all);
  // Valid stream numbers here are 1 and 2, so 3 and 0 fail on both sides. The last call has a
  // valid stream and fails for its negative count.
  EXPECT_EQ(reader->SetRangeByFrame(3, 0, 0), E_INVALIDARG);
  EXPECT_EQ(reader->SetRangeByFrame(0, 0, 0), E_INVALIDARG);
  EXPECT_EQ(reader->SetRangeByFrame(1, 0, -1), E_INVALIDARG);
}

TEST(SyncReader, ReleasedBuffersAreReused) {
  auto reader = NewReader();
  ASSERT_EQ(OpenPath(*reader, Fixtures().mp3Cbr), S_OK);
  // Returns a plain pointer with its reference, so the caller decides when to release it. That
  // moment is what the test is about.
  auto next = [&] {
    INSSBuffer* sample = nullptr;
    EXPECT_EQ(reader->GetNextSample(0, &sample, nullptr, nullptr, nullptr, nullptr, nullptr), S_OK);
    return sample;
  };
  next()->Release(); // the first block is shorter: the encoder's delay is trimmed
  INSSBuffer* first = next();
  INSSBuffer* held = next();
  EXPECT_NE(held, first); // the first is still the user's
  first->Release();
  INSSBuffer* third = next();
  // The same address shows that the released buffer was taken again instead of a new one being
  // made, while held was still in use.
  EXPECT_EQ(third, first);
  held->Release();
  // A buffer outlives the reader that made it.
  reader.reset();
  uint8_t* data = nullptr;
  uint32_t cb = 0;
  EXPECT_EQ(third->GetBufferAndLength(&data, &cb), S_OK);
  // One MPEG-1 Layer III frame decodes to 1152 samples per channel, 4 bytes for each stereo pair:
  // 4608 bytes.
  EXPECT_EQ(cb, 1152u * 4);
  third->Release();
}

} // namespace
} // namespace trackfuse::test
