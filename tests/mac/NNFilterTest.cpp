// The NN filters and their kernels: the vectorised kernels agree with the
// plain arithmetic (wrapping included), and every filter of every level
// decodes what it encoded, in runs of any length, past the 16-bit range too.
#include <gtest/gtest.h>

#include <climits>
#include <random>

#include "platform/mac/codec/NNFilter.h"
#include "platform/mac/codec/NNFilterCascade.h"
#include "platform/mac/codec/NNKernels.h"

namespace trackfuse::ape {
namespace {

std::vector<int16_t> RandomTaps(std::mt19937& random, size_t count) {
  std::vector<int16_t> taps(count);
  // The cast keeps the low 16 bits of each draw, so taps are as often negative as positive and
  // cover the whole int16_t range.
  for (int16_t& t : taps)
    t = static_cast<int16_t>(random());
  return taps;
}

TEST(NNKernels, AgreeWithPlainArithmetic) {
  std::mt19937 random(3);
  for (size_t count : {16u, 32u, 256u, 1280u}) {
    SCOPED_TRACE(count);
    const std::vector<int16_t> a = RandomTaps(random, count);
    const std::vector<int16_t> b = RandomTaps(random, count);
    // Summed unsigned so that it wraps modulo 2^32 where a signed sum would overflow, which is
    // undefined. One product is at most 2^30 in size and fits an int.
    uint32_t expected = 0;
    for (size_t i = 0; i < count; ++i)
      expected += static_cast<uint32_t>(a[i] * b[i]);
    EXPECT_EQ(DotProduct16(a.data(), b.data(), count), static_cast<int32_t>(expected));
    // All taps at the extreme: the sum wraps.
    const std::vector<int16_t> lowest(count, INT16_MIN);
    // Each product is 2^30, so 16 taps give 2^34, which leaves 0 in 32 bits; the other counts are
    // multiples of 16 too and also give 0.
    EXPECT_EQ(DotProduct16(lowest.data(), lowest.data(), count),
              static_cast<int32_t>(static_cast<uint32_t>(count) << 30));

    for (int32_t direction : {1, -1, 0}) {
      std::vector<int16_t> target = a;
      StepTaps16(target.data(), b.data(), count, direction);
      // The cast wraps as the kernel must: 32767 + 1 becomes -32768. Direction 0 has to leave the
      // taps as they were.
      for (size_t i = 0; i < count; ++i)
        ASSERT_EQ(target[i], static_cast<int16_t>(a[i] + direction * b[i])) << i;
    }
  }
}

// Music-like values with bursts beyond 16 bits (the history clips them).
std::vector<int32_t> Signal(uint32_t seed, size_t count, int32_t amplitude) {
  std::mt19937 random(seed);
  std::normal_distribution<double> noise(0, amplitude / 8.0);
  std::vector<int32_t> values(count);
  double phase = 0;
  for (size_t i = 0; i < count; ++i) {
    // The step grows with i, from 0.03 to about 0.12 after 9000 values, so the pitch keeps rising
    // and the filter has to go on adapting.
    phase += 0.03 + 0.00001 * i;
    values[i] = static_cast<int32_t>(amplitude / 2 * std::sin(phase) + noise(random));
    if (i % 1000 == 999) values[i] = (i % 2000 ? 4 : -4) * amplitude;
  }
  return values;
}

struct FilterShape {
  int order;
  int fractionBits;
};

TEST(NNFilter, EveryShapeAndRuleDecodesWhatItEncoded) {
  const FilterShape shapes[] = {{16, 11}, {32, 10}, {64, 11}, {256, 13}, {1280, 15}};
  for (int version : {3970, 3990}) {
    for (const FilterShape& shape : shapes) {
      for (int32_t amplitude : {20000, 1 << 22}) {
        SCOPED_TRACE(testing::Message()
                     << version << " order " << shape.order << " amplitude " << amplitude);
        // The order doubles as the seed: each shape gets its own noise, the same for both
        // versions.
        const std::vector<int32_t> input = Signal(shape.order, 9000, amplitude);
        std::vector<int32_t> coded = input;
        // The runs go 1, 4, 13, 40 and so on; the ninth starts at 4916 and is clipped to the 4084
        // values left.
        NNFilter encoder(shape.order, shape.fractionBits, version);
        // Uneven runs: the state carries over from one to the next.
        for (size_t at = 0, run = 1; at < coded.size(); at += run, run = run * 3 + 1)
          encoder.Encode(coded.data() + at, std::min(run, coded.size() - at));
        // An encoder that changed nothing would pass the round trip too.
        EXPECT_NE(coded, input);

        // A new filter, as the encoder's state has moved on. It takes all values in one call, so
        // the result may not depend on how the encoder's runs were cut.
        NNFilter decoder(shape.order, shape.fractionBits, version);
        decoder.Decode(coded.data(), coded.size());
        ASSERT_EQ(coded, input);
      }
    }
  }
}

TEST(NNFilterCascade, EveryLevelDecodesWhatItEncodedAndPredicts) {
  const std::vector<int32_t> input = Signal(5, 20000, 12000);
  int64_t previousEnergy = 0; // of the level before
  for (int level = 2000; level <= 5000; level += 1000) {
    SCOPED_TRACE(level);
    std::vector<int32_t> coded = input;
    NNFilterCascade encoder(level, 3990);
    encoder.Encode(coded.data(), coded.size());
    // 64 bits, since the squares of 20000 values go far past 32.
    int64_t energy = 0;
    for (int32_t v : coded)
      energy += int64_t{v} * v;
    // Zero marks the first level, which has nothing to compare with. Later ones may exceed the
    // level just before by less than a tenth: after 1000000, 1099999 passes and 1100000 fails.
    if (previousEnergy) {
      EXPECT_LT(energy, previousEnergy * 11 / 10)
          << "higher levels predict about as well or better";
    }
    previousEnergy = energy;
    NNFilterCascade decoder(level, 3990);
    decoder.Decode(coded.data(), coded.size());
    ASSERT_EQ(coded, input);
  }
  EXPECT_FALSE(NNFilterCascade::KnowsLevel(6000));
  EXPECT_FALSE(NNFilterCascade::KnowsLevel(1500));
  EXPECT_FALSE(NNFilterCascade::KnowsLevel(0));
}

} // namespace
} // namespace trackfuse::ape
