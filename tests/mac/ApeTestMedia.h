#pragma once
// Inputs for the Monkey's Audio suites: music-like WAVs made by sox and APE
// files made of them by jmac, the independent oracle.

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

#include "tests/support/PcmSamples.h"
#include "tests/support/TestFiles.h"

namespace trackfuse::ape::test {

struct PcmShape {
  uint32_t rate = 44100;
  uint16_t channels = 2;
  uint16_t bits = 16;
  double seconds = 2.0;
};
// "44100Hz2ch16bit".
std::string NameOf(const PcmShape& shape);
void PrintTo(const PcmShape& shape, std::ostream* os);

// A music-like WAV's shape and a compression level (1..5, as jmac's c1..c5).
struct LevelCase {
  PcmShape shape;
  int level = 2;
};
// "44100Hz2ch16bit_c3", also as a test name.
std::string NameOf(const LevelCase& c);
std::string TestNameOf(const ::testing::TestParamInfo<LevelCase>& info);
void PrintTo(const LevelCase& c, std::ostream* os);

// A sweep, a steady tone and pink-noise modulation with a run of silence in
// the middle: plain PCM WAV (jmac reads no other).
void MakeMusicWav(const std::string& sPath, const PcmShape& shape);

struct JmacMedia {
  std::string wav;
  std::string ape;
};
// The WAV and jmac's file of it at nLevel (1..5) in dir, named after sName;
// ape is empty (and the test failed) when jmac refused.
JmacMedia MakeJmacMedia(const trackfuse::test::TempDir& dir, const std::string& sName,
                        const PcmShape& shape, int nLevel);

// The PCM jmac decodes from an APE file (through a WAV in dir); empty, and
// the test failed, when jmac refused.
trackfuse::test::Bytes JmacDecodedPcm(const trackfuse::test::TempDir& dir, const std::string& sApe);

// The raw sample format ffmpeg names for a width: u8, s16le, s24le.
std::string FfmpegPcmFormat(uint16_t nBits);

// Everything c_APEDecompress_GetData delivers from the file, asked for
// nBlocksPerCall blocks at a time; error is the first non-zero result (the
// PCM is what came before it), or that of Create.
struct ExportDecode {
  int error = 0;
  trackfuse::test::Bytes pcm;
};
ExportDecode DecodeWithExports(const std::string& sApe, int nBlocksPerCall = 4096);

} // namespace trackfuse::ape::test
