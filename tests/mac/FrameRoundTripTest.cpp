// FrameEncoder and FrameDecoder against each other, without outside tools:
// every level, mono and stereo, 8 and 16 bits, frames of 1 block to a whole
// frame, one after another in one stream; the silence and pseudo-stereo
// codes; damaged frames and what the codec does not take.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>

#include "platform/mac/codec/FrameCodec.h"

#include "tests/support/PcmSamples.h"
#include "tests/support/TestFiles.h"

namespace trackfuse::ape {
namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t kWholeFrame = 73728 * 4;

enum class Signal { Noise, Tones, Silence, SameInBoth };

// Interleaved PCM as a WAV holds it.
Bytes MakePcm(Signal signal, const StreamParams& params, uint32_t blocks, uint32_t seed) {
  std::mt19937 random(seed);
  std::normal_distribution<double> noise(0, 0.15);
  const double full = params.bitsPerSample == 8 ? 127 : 32767;
  Bytes pcm;
  for (uint32_t i = 0; i < blocks; ++i) {
    double sameValue = 0;
    for (int c = 0; c < params.channels; ++c) {
      double x = 0;
      switch (signal) {
      case Signal::Noise:
        x = std::clamp(noise(random) * 3, -1.0, 1.0);
        break;
      case Signal::Tones:
        x = 0.4 * std::sin(i * 0.031 * (c + 1)) + 0.3 * std::sin(i * 0.0071 + c) +
            0.1 * noise(random);
        break;
      case Signal::Silence:
        break;
      case Signal::SameInBoth:
        if (c == 0) sameValue = 0.5 * std::sin(i * 0.02) + 0.1 * noise(random);
        x = sameValue;
        break;
      }
      const int32_t v = static_cast<int32_t>(std::lround(std::clamp(x, -1.0, 1.0) * full));
      if (params.bitsPerSample == 8) {
        pcm.push_back(static_cast<uint8_t>(v + 128));
      } else {
        pcm.push_back(static_cast<uint8_t>(v));
        pcm.push_back(static_cast<uint8_t>(v >> 8));
      }
    }
  }
  return pcm;
}

StreamParams Params(int level, int channels, int bits) {
  StreamParams p;
  p.version = 3990;
  p.compressionLevel = level;
  p.channels = channels;
  p.bitsPerSample = bits;
  return p;
}

// Frames of the given lengths coded one after another into one stream, then
// each decoded from its start to the end of the stream, and again from an
// exact copy of its own bytes (nothing after them to read).
void ExpectRoundTrip(const StreamParams& params, Signal signal,
                     const std::vector<uint32_t>& frameBlocks) {
  FrameEncoder encoder(params);
  Bytes stream;
  std::vector<Bytes> pcms;
  std::vector<size_t> starts;
  for (uint32_t blocks : frameBlocks) {
    pcms.push_back(MakePcm(signal, params, blocks, static_cast<uint32_t>(pcms.size() + 1)));
    starts.push_back(stream.size());
    ASSERT_TRUE(encoder.Encode(pcms.back(), blocks, stream));
  }
  starts.push_back(stream.size());

  FrameDecoder decoder(params);
  for (size_t f = 0; f < frameBlocks.size(); ++f) {
    SCOPED_TRACE(testing::Message() << "frame " << f << " of " << frameBlocks[f] << " blocks");
    Bytes pcm(pcms[f].size() + 1, 0xEE);
    ASSERT_TRUE(decoder.Decode(std::span(stream).subspan(starts[f]), frameBlocks[f], pcm.data()));
    EXPECT_EQ(pcm.back(), 0xEE) << "wrote past the frame's PCM";
    pcm.pop_back();
    ASSERT_TRUE(pcm == pcms[f]);
    EXPECT_EQ(decoder.LastFrameBytes(), starts[f + 1] - starts[f]) << "where the next one starts";

    const Bytes own(stream.begin() + starts[f], stream.begin() + starts[f + 1]);
    ASSERT_TRUE(decoder.Decode(own, frameBlocks[f], pcm.data()));
    ASSERT_TRUE(pcm == pcms[f]);
  }
}

struct RoundTripCase {
  int level;
  int channels;
  int bits;
  Signal signal;
};

class FrameRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(FrameRoundTrip, FramesOfAnyLengthComeBackExactly) {
  const RoundTripCase& c = GetParam();
  ExpectRoundTrip(Params(c.level, c.channels, c.bits), c.signal, {1, 7, 5003, 2});
}

std::vector<RoundTripCase> RoundTripCases() {
  std::vector<RoundTripCase> cases;
  for (int level = 1000; level <= 5000; level += 1000)
    for (int channels : {1, 2})
      for (int bits : {8, 16})
        for (Signal signal : {Signal::Noise, Signal::Tones})
          cases.push_back({level, channels, bits, signal});
  return cases;
}

std::string NameOf(const RoundTripCase& c) {
  std::ostringstream name;
  name << "c" << c.level / 1000 << "_" << c.channels << "ch" << c.bits << "bit"
       << (c.signal == Signal::Noise ? "Noise" : "Tones");
  return name.str();
}

void PrintTo(const RoundTripCase& c, std::ostream* os) { *os << NameOf(c); }

INSTANTIATE_TEST_SUITE_P(Shapes, FrameRoundTrip, ::testing::ValuesIn(RoundTripCases()),
                         [](const auto& info) { return NameOf(info.param); });

TEST(FrameCodec, WholeFramesComeBackExactly) {
  // The filters do not care how long a frame is: the long frames take the
  // cheaper levels (insane ones take 20 s in the sanitizer build).
  ExpectRoundTrip(Params(2000, 2, 16), Signal::Tones, {kWholeFrame, 1000});
  ExpectRoundTrip(Params(3000, 1, 8), Signal::Noise, {kWholeFrame});
}

// The frame word's top bit says a flags word follows it.
uint32_t FlagsOf(const Bytes& frame) {
  if (!(frame[0] & 0x80)) return 0;
  return uint32_t{frame[4]} << 24 | frame[5] << 16 | frame[6] << 8 | frame[7];
}

TEST(FrameCodec, SilenceAndTheSameSoundInBothChannelsUseTheirCodes) {
  struct Case {
    StreamParams params;
    Signal signal;
    uint32_t flags;
  } cases[] = {
      {Params(2000, 2, 16), Signal::Silence, 3},    {Params(4000, 1, 16), Signal::Silence, 1},
      {Params(1000, 2, 8), Signal::Silence, 3}, // 8-bit silence is 0x80
      {Params(3000, 2, 16), Signal::SameInBoth, 4}, {Params(5000, 2, 8), Signal::SameInBoth, 4},
      {Params(3000, 2, 16), Signal::Tones, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.params.channels << "ch " << c.params.bitsPerSample
                                    << "bit flags " << c.flags);
    const Bytes pcm = MakePcm(c.signal, c.params, 20000, 1);
    Bytes frame;
    ASSERT_TRUE(FrameEncoder(c.params).Encode(pcm, 20000, frame));
    EXPECT_EQ(FlagsOf(frame), c.flags);
    if (c.signal == Signal::Silence) {
      EXPECT_EQ(frame.size(), 4u + 4u + 5u); // the words and an empty coder
    }
    Bytes decoded(pcm.size());
    ASSERT_TRUE(FrameDecoder(c.params).Decode(frame, 20000, decoded.data()));
    EXPECT_TRUE(decoded == pcm);
    ExpectRoundTrip(c.params, c.signal, {1, 300});
  }
}

TEST(FrameCodec, DamagedFramesFailWithoutReadingPastThem) {
  const StreamParams params = Params(3000, 2, 16);
  const Bytes pcm = MakePcm(Signal::Tones, params, 3000, 1);
  Bytes frame;
  ASSERT_TRUE(FrameEncoder(params).Encode(pcm, 3000, frame));
  FrameDecoder decoder(params);
  Bytes decoded(pcm.size());

  // Cut anywhere: a copy of exactly that many bytes, so a read past it is
  // the sanitizers' to see. (The last three bytes at most only finish the
  // coder's renormalisation; four always hold some of the symbols.)
  for (size_t cut :
       {size_t{0}, size_t{3}, size_t{4}, size_t{6}, frame.size() / 2, frame.size() - 4}) {
    const Bytes head(frame.begin(), frame.begin() + cut);
    EXPECT_FALSE(decoder.Decode(head, 3000, decoded.data())) << "cut at " << cut;
  }
  // (The last bytes are partly slack: any value in the final interval
  // decodes alike, so a flip there may pass.)
  for (size_t at : {size_t{1}, size_t{9}, frame.size() / 3, frame.size() / 2}) {
    Bytes flipped = frame;
    flipped[at] ^= 0x10;
    EXPECT_FALSE(decoder.Decode(flipped, 3000, decoded.data())) << "flipped at " << at;
  }
  // Random bytes claiming silence or pseudo-stereo do not pass either.
  std::mt19937 random(5);
  for (int trial = 0; trial < 50; ++trial) {
    Bytes junk(40 + random() % 200);
    for (uint8_t& b : junk)
      b = static_cast<uint8_t>(random());
    EXPECT_FALSE(decoder.Decode(junk, 3000, decoded.data()));
  }
  EXPECT_TRUE(decoder.Decode(frame, 3000, decoded.data())) << "a failure leaves no state behind";
  EXPECT_TRUE(decoded == pcm);
}

TEST(FrameCodec, RefusesWhatItDoesNotCode) {
  const StreamParams unsupported[] = {
      Params(3000, 2, 24), Params(3000, 3, 16), Params(3000, 0, 16), Params(6000, 2, 16),
      Params(500, 2, 16),  Params(0, 1, 8),     Params(3000, 2, 12),
  };
  for (const StreamParams& params : unsupported) {
    EXPECT_FALSE(FrameEncoder::Supports(params));
    Bytes out{1, 2, 3};
    const Bytes pcm(64 * 8, 0);
    EXPECT_FALSE(FrameEncoder(params).Encode(pcm, 16, out));
    EXPECT_EQ(out, (Bytes{1, 2, 3}));
  }
  StreamParams older = Params(3000, 2, 16);
  older.version = 3980;
  EXPECT_FALSE(FrameEncoder::Supports(older)) << "the encoder writes 3990 only";
  EXPECT_TRUE(FrameDecoder::Supports(older));
  older.version = 3800;
  EXPECT_TRUE(FrameDecoder::Supports(older));
  older.version = 3790;
  EXPECT_FALSE(FrameDecoder::Supports(older));
  StreamParams insane = Params(5000, 2, 16);
  insane.version = 3920;
  EXPECT_FALSE(FrameDecoder::Supports(insane)) << "no insane level before 3930";
  EXPECT_TRUE(FrameDecoder::Supports(Params(5000, 2, 24)));

  const StreamParams params = Params(2000, 2, 16);
  FrameEncoder encoder(params);
  Bytes out;
  const Bytes pcm = MakePcm(Signal::Tones, params, 10, 1);
  EXPECT_FALSE(encoder.Encode(pcm, 11, out)) << "fewer bytes than blocks";
  EXPECT_FALSE(encoder.Encode(pcm, 0, out));
  EXPECT_TRUE(out.empty());
}

} // namespace
} // namespace trackfuse::ape
