// The value coders: every value comes back through the current coder, at
// every pivot width (the split one for large ksums), the escape and the
// extremes included; the older decoder keeps to the stream it is given.
#include <gtest/gtest.h>

#include <climits>
#include <random>

#include "platform/mac/codec/LegacyResidualDecoder.h"
#include "platform/mac/codec/ResidualCoder.h"
#include "platform/mac/codec/ValueFolding.h"

namespace trackfuse::ape {
namespace {

struct ValueRun {
  const char* name;
  std::vector<int32_t> values;
};

std::vector<int32_t> Noise(uint32_t seed, size_t count, int32_t amplitude) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int32_t> d(-amplitude, amplitude);
  std::vector<int32_t> values(count);
  for (int32_t& v : values)
    v = d(random);
  return values;
}

std::vector<ValueRun> Runs() {
  std::vector<ValueRun> runs;
  runs.push_back({"zeros", std::vector<int32_t>(2000, 0)});
  runs.push_back({"small", Noise(1, 5000, 40)});
  runs.push_back({"sixteenBit", Noise(2, 5000, 32767)});
  // ksum grows past 2^21: the pivot no longer fits one uniform symbol.
  runs.push_back({"wide", Noise(3, 5000, 1 << 26)});
  std::vector<int32_t> spikes = Noise(4, 5000, 20);
  for (size_t i = 100; i < spikes.size(); i += 397)
    spikes[i] = (i % 2 ? 1 : -1) * (1 << 20); // far past 63 pivots: the escape
  runs.push_back({"spikes", spikes});
  runs.push_back({"extremes", {INT32_MAX, -INT32_MAX, 1, -1, 0, INT32_MAX, 5, -INT32_MAX}});
  return runs;
}

TEST(ResidualCoder, EveryValueComesBack) {
  for (const ValueRun& run : Runs()) {
    SCOPED_TRACE(run.name);
    std::vector<uint8_t> bytes;
    RangeEncoder encoder(bytes);
    RiceState encoding;
    for (int32_t v : run.values)
      ResidualCoder::Encode(encoder, encoding, v);
    encoder.Finish();

    RangeDecoder decoder(bytes);
    RiceState decoding;
    for (size_t i = 0; i < run.values.size(); ++i)
      ASSERT_EQ(ResidualCoder::Decode(decoder, decoding), run.values[i]) << "value " << i;
    decoder.FinishFrame();
    EXPECT_FALSE(decoder.Failed());
    EXPECT_EQ(decoder.BytesRead(), bytes.size());
  }
}

TEST(ValueFolding, FoldsSignedValuesOntoUnsignedCodes) {
  const std::pair<int32_t, uint32_t> pairs[] = {{0, 0},
                                                {1, 1},
                                                {-1, 2},
                                                {2, 3},
                                                {-2, 4},
                                                {INT32_MAX, 0xFFFFFFFDu},
                                                {-INT32_MAX, 0xFFFFFFFEu}};
  for (const auto& [value, code] : pairs) {
    EXPECT_EQ(FoldSigned(value), code) << value;
    EXPECT_EQ(UnfoldSigned(code), value) << code;
  }
}

TEST(LegacyResidualDecoder, DamagedOrCutStreamsFailWithoutReadingPast) {
  // Values of any stream come out; the bytes never run over.
  std::mt19937 random(9);
  for (int trial = 0; trial < 20; ++trial) {
    std::vector<uint8_t> bytes(64);
    for (uint8_t& b : bytes)
      b = static_cast<uint8_t>(random());
    RangeDecoder decoder(bytes);
    RiceState state;
    for (int i = 0; i < 1000 && !decoder.Failed(); ++i)
      LegacyResidualDecoder::Decode(decoder, state);
    EXPECT_TRUE(decoder.Failed());
    EXPECT_LE(decoder.BytesRead(), bytes.size());
  }
}

} // namespace
} // namespace trackfuse::ape
