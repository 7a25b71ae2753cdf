#pragma once
// Format records, WAV chunk reading and a converter loop shaped like the
// component's own callers, for the conversion-service suites.

#include <cstdint>
#include <string>

#include "platform/acm/acm.h"
#include "tests/support/TestFiles.h"

namespace trackfuse::test {

// A format record with its extra bytes.
struct FormatRecord {
  Bytes bytes;
  const WAVEFORMATEX* Wfx() const { return reinterpret_cast<const WAVEFORMATEX*>(bytes.data()); }
  WAVEFORMATEX* Wfx() { return reinterpret_cast<WAVEFORMATEX*>(bytes.data()); }
};

FormatRecord MakeFormat(uint16_t wFormatTag, uint16_t nChannels, uint32_t nSamplesPerSec,
                        uint16_t wBitsPerSample);
// 16-bit PCM of a coded format's rate and channels.
FormatRecord Pcm16For(const WAVEFORMATEX& coded);
FormatRecord MakeExtensible(uint16_t wSubFormat, uint16_t nChannels, uint32_t nSamplesPerSec,
                            uint16_t wBitsPerSample, uint16_t wValidBits);

FormatRecord WavFormat(const std::string& sPath);

// What one conversion run gave back.
struct ConvertRun {
  MMRESULT result = MMSYSERR_NOERROR; // first failure, if any
  Bytes output;
  uint32_t cbSourceBlock = 0; // what acmStreamSize gave for the output block
  uint32_t nCalls = 0;
};

// Converts data the way the PCM converter does: source blocks sized with
// ACM_STREAMSIZEF_DESTINATION for cbOutputBlock, BLOCKALIGN always, START
// first, END on the last block, unconverted bytes carried over. Fails the
// test when a call's output exceeds cbOutputBlock or output is left after the
// END call.
ConvertRun ConvertLikeReader(const FormatRecord& src, const FormatRecord& dst, const Bytes& data,
                             uint32_t cbOutputBlock);

// Converts data in source blocks of cbSourceBlock bytes the way the WAV
// writer does: destination sized with ACM_STREAMSIZEF_SOURCE, bytes not
// taken carried into the next call, then END calls with the carry until no
// more output comes. Fails the test when a call's output exceeds that size,
// or a PCM target leaves a whole frame untaken.
ConvertRun ConvertLikeWriter(const FormatRecord& src, const FormatRecord& dst, const Bytes& data,
                             uint32_t cbSourceBlock);

} // namespace trackfuse::test
