// What the installed drivers tell the codec catalogue about themselves.

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/acm/AcmDriverRegistry.h"
#include "platform/acm/PcmDriver.h"
#include "tests/acm/AcmTestSupport.h"

namespace trackfuse::test {
namespace {

// Checks the installed driver registry from the side of a catalogue: the PCM converter leads the
// list, has one tag, and opens a conversion from CD audio to each of its formats. The last test
// builds a registry of its own, whose loader names a library that does not exist, and compares it
// with the installed one.
TEST(AcmDrivers, ThePcmConverterComesFirstWithOnePcmTag) {
  const auto& drivers = AcmDriverRegistry::Installed().Drivers();
  ASSERT_FALSE(drivers.empty());
  const IAcmDriver& pcm = *drivers.front();
  EXPECT_NE(pcm.Details().sLongName.find("Microsoft PCM"), std::string::npos);
  // One less than the 128, 80, 128 and 512 characters of the ACMDRIVERDETAILSA fields, so text and
  // closing zero fit uncut.
  EXPECT_LE(pcm.Details().sLongName.size(), 127u);
  EXPECT_LE(pcm.Details().sCopyright.size(), 79u);
  EXPECT_LE(pcm.Details().sLicensing.size(), 127u);
  EXPECT_LE(pcm.Details().sFeatures.size(), 511u);
  ASSERT_EQ(pcm.FormatTags().size(), 1u);
  EXPECT_EQ(pcm.FormatTags()[0].sFormatTag, "PCM");
  EXPECT_EQ(pcm.FormatTags()[0].dwFormatTag, WAVE_FORMAT_PCM);
  EXPECT_TRUE(pcm.Formats(WAVE_FORMAT_IMA_ADPCM).empty());
}

TEST(AcmDrivers, PcmFormatsAreNamedAndEachOneConvertsFromCdAudio) {
  const IAcmDriver& pcm = *AcmDriverRegistry::Installed().Drivers().front();
  const auto formats = pcm.Formats(WAVE_FORMAT_PCM);
  // Nine rates, two sample sizes and two channel counts: 36 formats.
  ASSERT_EQ(formats.size(), 9u * 2 * 2);
  EXPECT_EQ(formats.front().sFormat, "8.000 kHz, 8 Bit, Mono");
  EXPECT_EQ(formats.back().sFormat, "48.000 kHz, 16 Bit, Stereo");
  auto cd = std::find_if(formats.begin(), formats.end(), [](const AcmFormatDetails& f) {
    return f.sFormat == "44.100 kHz, 16 Bit, Stereo";
  });
  ASSERT_NE(cd, formats.end());
  EXPECT_EQ(cd->Wfx().nSamplesPerSec, 44100u);
  EXPECT_EQ(cd->Wfx().nChannels, 2);
  EXPECT_EQ(cd->Wfx().wBitsPerSample, 16);
  EXPECT_EQ(cd->Wfx().nBlockAlign, 4);
  // 44100 frames of 4 bytes each: 176400.
  EXPECT_EQ(cd->Wfx().nAvgBytesPerSec, 176400u);
  EXPECT_EQ(PcmDriver::FormatName(11025, 8, 1), "11.025 kHz, 8 Bit, Mono");

  const FormatRecord cdAudio = MakeFormat(WAVE_FORMAT_PCM, 2, 44100, 16);
  for (const AcmFormatDetails& f : formats) {
    EXPECT_EQ(f.format.size(), sizeof(WAVEFORMATEX)) << f.sFormat;
    EXPECT_NE(pcm.Open(*cdAudio.Wfx(), f.Wfx()), nullptr) << f.sFormat;
  }
}

// The coded drivers live in a library of their own: without it only the
// coded formats are missing.
TEST(AcmDrivers, AMissingCodecLibraryLeavesThePcmConverter) {
  AcmDriverList pcmOnly;
  pcmOnly.push_back(std::make_unique<PcmDriver>());
  const AcmDriverRegistry registry(
      std::move(pcmOnly), [] { return LoadAcmDriverPlugin("libtrackfuse-no-such-library.so"); });
  ASSERT_EQ(registry.Drivers().size(), 1u);
  const FormatRecord ima = MakeFormat(WAVE_FORMAT_IMA_ADPCM, 1, 8000, 4);
  const FormatRecord pcm16 = MakeFormat(WAVE_FORMAT_PCM, 1, 8000, 16);
  const FormatRecord pcm8 = MakeFormat(WAVE_FORMAT_PCM, 1, 8000, 8);
  EXPECT_EQ(registry.Open(*ima.Wfx(), *pcm16.Wfx()), nullptr);
  // The coded format is the destination here and the source above, so both directions must fail.
  EXPECT_FALSE(registry.Converts(*pcm16.Wfx(), *ima.Wfx()));
  EXPECT_NE(registry.Open(*pcm16.Wfx(), *pcm8.Wfx()), nullptr);
  // Needs the codec library to be present when the test runs; otherwise the installed registry
  // would hold the PCM converter alone too.
  EXPECT_GT(AcmDriverRegistry::Installed().Drivers().size(), 1u);
}

} // namespace
} // namespace trackfuse::test
