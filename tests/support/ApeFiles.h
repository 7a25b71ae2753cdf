#pragma once
// Monkey's Audio files for the suites: jmac, the Java codec, as an oracle,
// and a file's descriptor and header read with a little parser of our own.

#include <cstdint>
#include <string>

#include "tests/support/TestFiles.h"

namespace trackfuse::test {

// jmac exits 0 whatever happens, so a run fails when it printed an exception
// (or made no file); what it printed then goes to the test log.
// nLevel 1 (fast) to 5 (insane).
bool JmacCompress(const std::string& sWav, const std::string& sApe, int nLevel);
bool JmacDecompress(const std::string& sApe, const std::string& sWav);
// Checks the file's checksums by decoding it.
bool JmacVerify(const std::string& sApe);

// A Monkey's Audio file (3980 and later) as its readers find it, read back
// with an independent little parser of its descriptor and header, with jmac
// and with ffmpeg. Fails the current test (ADD_FAILURE) unless jmac's check
// passes, both decode it without a message to the blocks the header counts,
// and both give the same PCM; what they decode is in sScratch.wav and .raw.
struct ApeReadBack {
  uint32_t nFrames = 0;
  uint64_t nBlocks = 0;
  // The lengths the descriptor gives, and an APE tag at the end, make up the
  // whole file.
  bool bSizesMatchFile = false;
  Bytes pcm;
};
ApeReadBack ReadBackApe(const std::string& sApe, const std::string& sScratch);

} // namespace trackfuse::test
