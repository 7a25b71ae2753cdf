// Ogg Vorbis quality with a fraction, on oggenc's -q scale: the nominal bit
// rate libvorbis sets for it, as ffprobe and ogginfo read it.

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <regex>
#include <string>

#include "tests/component/JoinHarness.h"
#include "tests/support/MediaTools.h"
#include "tests/support/Shell.h"

namespace trackfuse::test {
namespace {

class OggQuality : public ::testing::Test {
protected:
  void SetUp() override {
    for (const char* tool : {"sox", "ffprobe", "ogginfo"})
      if (!HaveTool(tool)) GTEST_SKIP() << "needs " << tool;
    a_ = h.Tone("a.wav", 44100, 2, 16, 0.5);
    b_ = h.Tone("b.wav", 44100, 2, 16, 0.5);
    h.Join().JoinTo(JOIN_TO_OGG);
  }

  // The nominal bit rate of the file joined after set(); ogginfo's agrees.
  int64_t NominalAfter(const std::function<void()>& set) {
    set();
    const std::string out = h.File("out.ogg");
    h.JoinInto(out, {a_, b_});
    EXPECT_EQ(h.recorder.Outcomes(), std::vector<std::string>{"Done"});
    const int64_t bps = std::stoll(FfprobeValue(out, "stream=bit_rate"));
    const std::string info = RunOrFail("ogginfo " + Quote(out));
    std::smatch nominal;
    if (std::regex_search(info, nominal, std::regex("Nominal bitrate: ([0-9.]+) kb/s"))) {
      EXPECT_NEAR(std::stod(nominal[1]) * 1000, bps, 1);
    } else {
      ADD_FAILURE() << info;
    }
    return bps;
  }

  JoinHarness h;
  std::string a_, b_;
};

TEST_F(OggQuality, AFractionLiesBetweenTheWholeStepsAroundIt) {
  const int64_t q6 = NominalAfter([&] { h.Join().SetOGGVals(Quality_Mode, 0, 6); });
  const int64_t q7 = NominalAfter([&] { h.Join().SetOGGVals(Quality_Mode, 0, 7); });
  // From bit-rate mode: the quality selects quality mode.
  const int64_t q65 = NominalAfter([&] {
    h.Join().SetOGGVals(Bitrate_Mode, 320, 6);
    h.Join().SetOGGQuality(6.5f);
  });
  EXPECT_LT(q6, q65);
  EXPECT_LT(q65, q7);
  EXPECT_EQ(NominalAfter([&] { h.Join().SetOGGQuality(6.0f); }), q6);
}

TEST_F(OggQuality, OutOfRangeIsIgnored) {
  const int64_t q35 = NominalAfter([&] { h.Join().SetOGGQuality(3.5f); });
  for (float f : {-0.5f, 10.5f, std::numeric_limits<float>::quiet_NaN()}) {
    SCOPED_TRACE(f);
    EXPECT_EQ(NominalAfter([&] { h.Join().SetOGGQuality(f); }), q35);
  }
  EXPECT_GT(NominalAfter([&] { h.Join().SetOGGQuality(10.0f); }), q35);
}

} // namespace
} // namespace trackfuse::test
