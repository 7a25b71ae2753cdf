#include "tests/mac/ApeTestMedia.h"

#include <gtest/gtest.h>

#include <sstream>

namespace trackfuse::ape::test {

using trackfuse::test::JmacCompress;
using trackfuse::test::Quote;
using trackfuse::test::RunOrFail;

std::string NameOf(const PcmShape& shape) {
  return std::to_string(shape.rate) + "Hz" + std::to_string(shape.channels) + "ch" +
         std::to_string(shape.bits) + "bit";
}

void MakeMusicWav(const std::string& sPath, const PcmShape& shape) {
  const double silenceAt = shape.seconds * 0.4;
  std::ostringstream cmd;
  cmd << "sox -q -n -r " << shape.rate << " -c " << shape.channels << " -b " << shape.bits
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

} // namespace trackfuse::ape::test
