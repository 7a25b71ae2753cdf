/*
 * Runs jmac to compress, decompress and verify files, and cross-checks a finished file in three
 * ways. ReadBackApe first takes the block count and the described size from the raw bytes, then
 * decodes with jmac and with ffmpeg and compares the two results. A file without the expected
 * descriptor ends the check early with empty results.
 */
#include "tests/support/ApeFiles.h"

#include <gtest/gtest.h>

#include <iostream>

#include "platform/common/Endian.h"
#include "tests/support/Shell.h"
#include "tests/support/WavFiles.h"

namespace trackfuse::test {

namespace {

bool JmacRun(const std::string& sCommand, const std::string& sOutput) {
  // Error output is joined to the normal output, because the search for an exception looks at that
  // one text.
  CommandResult r = Run("jmac " + sCommand + " 2>&1");
  bool bOk = r.exitCode == 0 && r.stdoutText.find("Exception") == std::string::npos &&
             (sOutput.empty() || PathExists(sOutput));
  // Into the test log, for the test that expected success.
  if (!bOk) std::cerr << "jmac " << sCommand << ":\n" << r.stdoutText;
  return bOk;
}

} // namespace

bool JmacCompress(const std::string& sWav, const std::string& sApe, int nLevel) {
  return JmacRun("c" + std::to_string(nLevel) + " " + Quote(sWav) + " " + Quote(sApe), sApe);
}

bool JmacDecompress(const std::string& sApe, const std::string& sWav) {
  return JmacRun("d " + Quote(sApe) + " " + Quote(sWav), sWav);
}

bool JmacVerify(const std::string& sApe) { return JmacRun("v " + Quote(sApe), ""); }

ApeReadBack ReadBackApe(const std::string& sApe, const std::string& sScratch) {
  using endian::GetLE16;
  using endian::GetLE32;
  ApeReadBack back;
  const Bytes file = ReadFileBytes(sApe);
  // Descriptor: "MAC ", version, padding, the lengths of the descriptor, the
  // header, the seek table and the WAV header, the frame data (low, high),
  // the WAV tail, the MD5. Header: level, flags, blocks per frame, final
  // frame blocks, total frames, bits, channels, rate.
  if (file.size() < 76 || !endian::IsFourCC(file.data(), "MAC ") || GetLE32(&file[8]) != 52 ||
      GetLE32(&file[12]) != 24) {
    ADD_FAILURE() << sApe << " has no descriptor and header of the current version";
    return back;
  }
  const uint8_t* header = &file[52];
  back.nFrames = GetLE32(header + 12);
  // Each frame but the last is full: 3 frames of 1000 blocks with 200 in the last make 2 * 1000 +
  // 200 = 2200. Without the test, a count of 0 would wrap around in the subtraction.
  if (back.nFrames > 0)
    back.nBlocks = uint64_t(back.nFrames - 1) * GetLE32(header + 4) + GetLE32(header + 8);
  const uint32_t cbBlock = GetLE16(header + 16) / 8 * GetLE16(header + 18);
  uint64_t cbDescribed = 52 + 24 + uint64_t(GetLE32(&file[16])) + GetLE32(&file[20]) +
                         GetLE32(&file[24]) + (uint64_t(GetLE32(&file[28])) << 32) +
                         GetLE32(&file[32]);
  // A tag ends in a 32-byte footer that starts with this mark. Its length field is at byte 12 of
  // the footer, so 20 bytes before the end of the file.
  if (file.size() >= cbDescribed + 32 &&
      std::string(file.end() - 32, file.end() - 24) == "APETAGEX")
    cbDescribed += GetLE32(&file[file.size() - 20]);
  back.bSizesMatchFile = cbDescribed == file.size();

  EXPECT_TRUE(JmacVerify(sApe)) << sApe;
  EXPECT_TRUE(JmacDecompress(sApe, sScratch + ".wav")) << sApe;
  back.pcm = WavDataChunk(sScratch + ".wav");
  // A block as long as the channel count has one byte per sample, which ffmpeg must write unsigned
  // to match the WAV data.
  const std::string sFormat = cbBlock == header[18] ? "u8" : "s16le";
  const CommandResult ffmpeg = Run("ffmpeg -v error -nostdin -y -i " + Quote(sApe) + " -f " +
                                   sFormat + " " + Quote(sScratch + ".raw") + " 2>&1");
  EXPECT_EQ(ffmpeg.exitCode, 0) << sApe;
  EXPECT_EQ(ffmpeg.stdoutText, "") << sApe;
  EXPECT_TRUE(ReadFileBytes(sScratch + ".raw") == back.pcm) << "jmac and ffmpeg differ: " << sApe;
  EXPECT_EQ(back.pcm.size(), back.nBlocks * cbBlock) << sApe;
  return back;
}

} // namespace trackfuse::test
