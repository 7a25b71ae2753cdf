/*
 * Drains a decoder with repeated reads of one size, checking the byte count and result of each,
 * and runs an outside tool on a pair of paths.
 */
#include "tests/decoders/DecoderTestSupport.h"
#include "tests/support/Shell.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <vector>

namespace trackfuse::test {

Bytes ReadToEnd(cSoundSTRM& decoder, int32_t cbPiece) {
  Bytes all, buf(static_cast<size_t>(cbPiece));
  for (int guard = 0; guard < 1000000; ++guard) {
    int32_t cbRead = -1;
    const int32_t result = decoder.Read(buf.data(), cbPiece, cbRead);
    EXPECT_GE(cbRead, 0);
    EXPECT_LE(cbRead, cbPiece);
    // Appended before the result is looked at, as the read that ends the stream may deliver data
    // too. A negative count adds nothing.
    all.insert(all.end(), buf.begin(), buf.begin() + std::max(cbRead, 0));
    // The converter takes a read that delivers nothing for the end.
    if (result == STRM_OK && cbPiece > 1) {
      EXPECT_GT(cbRead, 0) << "after " << all.size() << " bytes";
    }
    if (result != STRM_OK) {
      EXPECT_EQ(result, STRM_END);
      return all;
    }
  }
  ADD_FAILURE() << "the decoder never ended";
  return all;
}

void RunTool(const std::string& sCommand, const std::string& sIn, const std::string& sOut) {
  RunOrFail(ExpandCommand(sCommand, sIn, sOut));
}

} // namespace trackfuse::test
