/*
 * Makes audio inputs and reference decodings with sox and jmac, and decodes through the C exports
 * so that suites can compare the PCM. MakeJmacMedia writes its WAV with MakeMusicWav before
 * handing it to jmac; JmacDecodedPcm goes back through another WAV. A refusal by jmac records a
 * non-fatal failure and yields an empty value, so callers must check before using the result.
 */
#include "tests/mac/ApeTestMedia.h"
#include "tests/support/ApeFiles.h"
#include "tests/support/PcmSamples.h"
#include "tests/support/Shell.h"
#include "tests/support/TestFiles.h"
#include "tests/support/WavFiles.h"

#include <gtest/gtest.h>

#include <sstream>

#include "platform/mac/apesdk.h"

namespace trackfuse::ape::test {

using trackfuse::test::JmacCompress;
using trackfuse::test::Quote;
using trackfuse::test::RunOrFail;

// The seconds are left out: shapes that differ just in length share a name, which gtest refuses
// for two tests of one suite.
std::string NameOf(const PcmShape& shape) {
  return std::to_string(shape.rate) + "Hz" + std::to_string(shape.channels) + "ch" +
         std::to_string(shape.bits) + "bit";
}

void PrintTo(const PcmShape& shape, std::ostream* os) { *os << NameOf(shape); }

std::string NameOf(const LevelCase& c) { return NameOf(c.shape) + "_c" + std::to_string(c.level); }

std::string TestNameOf(const ::testing::TestParamInfo<LevelCase>& info) {
  return NameOf(info.param);
}

void PrintTo(const LevelCase& c, std::ostream* os) { *os << NameOf(c); }

void MakeMusicWav(const std::string& sPath, const PcmShape& shape) {
  // The pad inserts silence rather than overwriting sound: 2.0 seconds get 0.2 at 0.8, so the WAV
  // lasts 2.2.
  const double silenceAt = shape.seconds * 0.4;
  std::ostringstream cmd;
  // -R: the same noise every run, so a case that fails, fails every time.
  cmd << "sox -R -q -n -r " << shape.rate << " -c " << shape.channels << " -b " << shape.bits
      << " -t wavpcm " << Quote(sPath) << " synth " << shape.seconds << " sine 220-660 sine 331"
      << " synth " << shape.seconds << " pinknoise amod 0.3 0.5"
      << " pad " << shape.seconds * 0.1 << "@" << silenceAt << " gain -6";
  RunOrFail(cmd.str());
}

JmacMedia MakeJmacMedia(const trackfuse::test::TempDir& dir, const std::string& sName,
                        const PcmShape& shape, int nLevel) {
  JmacMedia media{dir.File(sName + ".wav"), dir.File(sName + ".ape")};
  MakeMusicWav(media.wav, shape);
  if (!JmacCompress(media.wav, media.ape, nLevel)) {
    ADD_FAILURE() << "jmac c" << nLevel << " refused " << media.wav;
    media.ape.clear();
  }
  return media;
}

trackfuse::test::Bytes JmacDecodedPcm(const trackfuse::test::TempDir& dir,
                                      const std::string& sApe) {
  // Numbers the WAVs so that a later decoding into the same dir does not reuse an earlier one's
  // name.
  static int nDecodes = 0;
  const std::string wav = dir.File("jmac-decoded-" + std::to_string(++nDecodes) + ".wav");
  if (!trackfuse::test::JmacDecompress(sApe, wav)) {
    ADD_FAILURE() << "jmac d refused " << sApe;
    return {};
  }
  return trackfuse::test::WavDataChunk(wav);
}

std::string FfmpegPcmFormat(uint16_t nBits) {
  if (nBits == 8) return "u8";
  std::string name = std::to_string(nBits);
  name.insert(name.begin(), 's');
  return name.append("le");
}

ExportDecode DecodeWithExports(const std::string& sApe, int nBlocksPerCall) {
  ExportDecode result;
  APE_DECOMPRESS_HANDLE h = c_APEDecompress_Create(sApe.c_str(), &result.error);
  if (!h) {
    // Without this, a null handle with error 0 would look like a clean decoding of an empty file.
    if (result.error == 0) ADD_FAILURE() << "no decompressor and no error";
    return result;
  }
  const int blockAlign = c_APEDecompress_GetInfo(h, APE_INFO_BLOCK_ALIGN, 0, 0);
  std::vector<char> buffer(size_t(nBlocksPerCall) * blockAlign);
  for (;;) {
    // Starts at -1 so that a call that leaves the count unset fails the checks below, whether it
    // reports success or an error.
    int nBlocks = -1;
    result.error = c_APEDecompress_GetData(h, buffer.data(), nBlocksPerCall, &nBlocks);
    if (result.error != ERROR_SUCCESS) {
      EXPECT_EQ(nBlocks, 0) << "blocks delivered with an error";
      break;
    }
    // Success with no blocks is the end of the stream, and error stays 0.
    if (nBlocks == 0) break;
    EXPECT_GT(nBlocks, 0);
    EXPECT_LE(nBlocks, nBlocksPerCall);
    result.pcm.insert(result.pcm.end(), buffer.begin(),
                      buffer.begin() + size_t(nBlocks) * blockAlign);
  }
  // Both ways out of the loop come here, so the handle is released after an error too.
  c_APEDecompress_Destroy(h);
  return result;
}

} // namespace trackfuse::ape::test
