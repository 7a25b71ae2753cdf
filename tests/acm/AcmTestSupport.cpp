/*
 * Builds wave format records as raw bytes and drives whole buffers through a conversion stream in
 * two calling patterns. The reader pattern fixes the output block and asks the stream how much
 * source to feed; the writer pattern fixes the source block and asks how much output room to keep.
 * Both open a stream, size it, then convert block by block through ConvertOnce, moving untaken
 * source bytes to the front of the buffer for the next call. A failing call ends the run with its
 * code in the result, while broken size promises are reported as test failures.
 */
#include "tests/acm/AcmTestSupport.h"
#include "tests/support/TestFiles.h"
#include "tests/support/WavFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "platform/acm/mmreg.h"
#include "platform/common/Endian.h"
#include "platform/wave/PcmFormat.h"

namespace trackfuse::test {

FormatRecord MakeFormat(uint16_t wFormatTag, uint16_t nChannels, uint32_t nSamplesPerSec,
                        uint16_t wBitsPerSample) {
  FormatRecord f;
  // Zero bytes give every field a defined value. cbSize stays 0, meaning that no extra bytes
  // follow.
  f.bytes.assign(sizeof(WAVEFORMATEX), 0);
  WAVEFORMATEX* wfx = f.Wfx();
  wfx->wFormatTag = wFormatTag;
  wfx->nChannels = nChannels;
  wfx->nSamplesPerSec = nSamplesPerSec;
  // Integer division comes first: 16 bits in stereo give 2 * 2 = 4, but 12 bits give 1 * 2 = 2 and
  // 4 bits give 0. Callers with such widths must set the block align themselves if it matters.
  wfx->nBlockAlign = static_cast<uint16_t>(wBitsPerSample / 8 * nChannels);
  wfx->nAvgBytesPerSec = nSamplesPerSec * wfx->nBlockAlign;
  wfx->wBitsPerSample = wBitsPerSample;
  return f;
}

FormatRecord Pcm16For(const WAVEFORMATEX& coded) {
  return MakeFormat(WAVE_FORMAT_PCM, coded.nChannels, coded.nSamplesPerSec, 16);
}

FormatRecord MakeExtensible(uint16_t wSubFormat, uint16_t nChannels, uint32_t nSamplesPerSec,
                            uint16_t wBitsPerSample, uint16_t wValidBits) {
  // The base is built with the container width, so block align and byte rate follow the container
  // and not the valid bits.
  FormatRecord f = MakeFormat(WAVE_FORMAT_EXTENSIBLE, nChannels, nSamplesPerSec, wBitsPerSample);
  f.bytes.resize(sizeof(WAVEFORMATEXTENSIBLE), 0);
  WAVEFORMATEXTENSIBLE wfxe;
  std::memcpy(&wfxe, f.bytes.data(), sizeof wfxe);
  // The extension is 2 bytes of valid bits, 4 of channel mask and 16 of SubFormat, 22 in all.
  wfxe.Format.cbSize = 22;
  wfxe.wValidBitsPerSample = wValidBits;
  wfxe.dwChannelMask = 0;
  // The format code goes in low byte first. Together with the fixed tail from byte 2 on, it forms
  // the SubFormat GUID.
  wfxe.SubFormat[0] = static_cast<uint8_t>(wSubFormat);
  wfxe.SubFormat[1] = static_cast<uint8_t>(wSubFormat >> 8);
  std::memcpy(wfxe.SubFormat + 2, kKsDataFormatTail, sizeof kKsDataFormatTail);
  std::memcpy(f.bytes.data(), &wfxe, sizeof wfxe);
  return f;
}

FormatRecord WavFormat(const std::string& sPath) {
  FormatRecord f{WavChunk(sPath, "fmt ")};
  // This failure is not fatal. The caller still gets a zeroed record that can be read through
  // Wfx().
  if (f.bytes.empty()) ADD_FAILURE() << "no fmt chunk in " << sPath;
  // A plain PCM fmt chunk may be 16 bytes and end before cbSize. Padding makes the whole struct
  // readable and cbSize 0; longer chunks keep their extra bytes.
  if (f.bytes.size() < sizeof(WAVEFORMATEX)) f.bytes.resize(sizeof(WAVEFORMATEX), 0);
  return f;
}

namespace {

// One acmStreamConvert over the given buffers, header prepared around it.
MMRESULT ConvertOnce(HACMSTREAM has, uint8_t* pbSrc, uint32_t cbSrc, uint8_t* pbDst, uint32_t cbDst,
                     uint32_t fdwConvert, uint32_t& cbSrcUsed, uint32_t& cbDstUsed) {
  ACMSTREAMHEADER header;
  header.pbSrc = pbSrc;
  header.cbSrcLength = cbSrc;
  header.pbDst = pbDst;
  header.cbDstLength = cbDst;
  MMRESULT r = acmStreamPrepareHeader(has, &header);
  // The two used counts are not written on this path, so callers set them to 0 first.
  if (r != MMSYSERR_NOERROR) return r;
  r = acmStreamConvert(has, &header, fdwConvert);
  cbSrcUsed = header.cbSrcLengthUsed;
  cbDstUsed = header.cbDstLengthUsed;
  const MMRESULT u = acmStreamUnprepareHeader(has, &header);
  // Unprepare has run even if the conversion failed, but the conversion error is the one reported.
  return r != MMSYSERR_NOERROR ? r : u;
}

} // namespace

ConvertRun ConvertLikeReader(const FormatRecord& src, const FormatRecord& dst, const Bytes& data,
                             uint32_t cbOutputBlock) {
  ConvertRun run;
  HACMSTREAM has = nullptr;
  run.result = acmStreamOpen(&has, src.Wfx(), dst.Wfx());
  if (run.result != MMSYSERR_NOERROR) return run;
  AcmStreamPtr stream(has);
  run.result = acmStreamSize(has, cbOutputBlock, &run.cbSourceBlock, ACM_STREAMSIZEF_DESTINATION);
  if (run.result != MMSYSERR_NOERROR) return run;

  Bytes source(run.cbSourceBlock), output(cbOutputBlock);
  size_t next = 0;
  uint32_t cbHeld = 0;
  bool bFirst = true, bEnded = false;
  while (!bEnded) {
    // The block is topped up behind the carried bytes: with 3 held in a 4000-byte block, at most
    // 3997 new ones are taken.
    const size_t cbTake = std::min<size_t>(run.cbSourceBlock - cbHeld, data.size() - next);
    std::copy_n(data.begin() + static_cast<ptrdiff_t>(next), cbTake, source.begin() + cbHeld);
    next += cbTake;
    cbHeld += static_cast<uint32_t>(cbTake);
    // END goes with the call that holds the last bytes, even if that block is full. Empty data
    // gives a single call with both START and END.
    bEnded = next == data.size();
    uint32_t flags = ACM_STREAMCONVERTF_BLOCKALIGN;
    if (bFirst) flags |= ACM_STREAMCONVERTF_START;
    if (bEnded) flags |= ACM_STREAMCONVERTF_END;
    bFirst = false;
    uint32_t cbUsed = 0, cbProduced = 0;
    run.result = ConvertOnce(has, source.data(), cbHeld, output.data(), cbOutputBlock, flags,
                             cbUsed, cbProduced);
    ++run.nCalls;
    if (run.result != MMSYSERR_NOERROR) return run;
    EXPECT_LE(cbProduced, cbOutputBlock);
    EXPECT_LE(cbUsed, cbHeld);
    run.output.insert(run.output.end(), output.begin(), output.begin() + cbProduced);
    // The untaken tail may overlap its new place at the front, hence memmove.
    std::memmove(source.data(), source.data() + cbUsed, cbHeld - cbUsed);
    cbHeld -= cbUsed;
    if (bEnded) {
      EXPECT_EQ(cbHeld, 0u) << "the END call left source bytes";
    }
  }
  // The sizing promised that the END call's output fits: nothing may be left.
  uint32_t cbUsed = 0, cbProduced = 0;
  EXPECT_EQ(ConvertOnce(has, source.data(), 0, output.data(), cbOutputBlock,
                        ACM_STREAMCONVERTF_BLOCKALIGN | ACM_STREAMCONVERTF_END, cbUsed, cbProduced),
            MMSYSERR_NOERROR);
  EXPECT_EQ(cbProduced, 0u) << "output was left after the END call";
  return run;
}

ConvertRun ConvertLikeWriter(const FormatRecord& src, const FormatRecord& dst, const Bytes& data,
                             uint32_t cbSourceBlock) {
  ConvertRun run;
  HACMSTREAM has = nullptr;
  run.result = acmStreamOpen(&has, src.Wfx(), dst.Wfx());
  if (run.result != MMSYSERR_NOERROR) return run;
  AcmStreamPtr stream(has);
  uint32_t cbLargest = 0;
  run.result = acmStreamSize(has, cbSourceBlock, &cbLargest, ACM_STREAMSIZEF_SOURCE);
  if (run.result != MMSYSERR_NOERROR) return run;
  run.cbSourceBlock = cbSourceBlock;

  // Room for a block and what an earlier call left: a coded target takes
  // whole codec frames only, and the writer carries the rest.
  Bytes source, output(cbLargest);
  // Counts the untaken bytes at the front of source. The lambda updates it after each call, and
  // the next block is written behind them.
  uint32_t cbCarry = 0;
  auto convert = [&](uint32_t cbSource, uint32_t flags, uint32_t& cbUsed, uint32_t& cbProduced) {
    run.result = ConvertOnce(has, source.data(), cbSource, output.data(), cbLargest, flags, cbUsed,
                             cbProduced);
    ++run.nCalls;
    EXPECT_LE(cbProduced, cbLargest);
    EXPECT_LE(cbUsed, cbSource);
    run.output.insert(run.output.end(), output.begin(), output.begin() + cbProduced);
    // The EXPECT above does not stop the run, so min keeps this unsigned subtraction from
    // wrapping. With 4003 bytes offered and 4000 used, 3 are carried.
    cbCarry = cbSource - std::min(cbUsed, cbSource);
    std::memmove(source.data(), source.data() + (cbSource - cbCarry), cbCarry);
    return run.result == MMSYSERR_NOERROR;
  };
  const bool bPcmTarget = PcmFormat::IsUncompressed(*dst.Wfx());
  for (size_t pos = 0; pos < data.size(); pos += cbSourceBlock) {
    const auto cb = static_cast<uint32_t>(std::min<size_t>(cbSourceBlock, data.size() - pos));
    // The buffer only grows, and resizing keeps the carried bytes at its front. The lambda asks
    // for source.data() on each call, so a reallocation does no harm.
    source.resize(std::max<size_t>(source.size(), size_t{cbCarry} + cb));
    std::copy_n(data.begin() + static_cast<ptrdiff_t>(pos), cb, source.begin() + cbCarry);
    const uint32_t cbHeld = cbCarry + cb;
    uint32_t cbUsed = 0, cbProduced = 0;
    if (!convert(cbHeld, ACM_STREAMCONVERTF_BLOCKALIGN | (pos == 0 ? ACM_STREAMCONVERTF_START : 0),
                 cbUsed, cbProduced))
      return run;
    // The PCM converter takes every whole frame.
    if (bPcmTarget) {
      // With 4-byte frames and 4003 bytes held, exactly 4000 must be taken. Coded targets are
      // exempt because they may leave more behind.
      EXPECT_EQ(cbUsed, cbHeld - cbHeld % src.Wfx()->nBlockAlign);
    }
  }
  // END is repeated because one output buffer may not hold all that remains. The limit of 16
  // rounds stops a stream that keeps producing from hanging the test.
  for (int round = 0; round < 16; ++round) {
    uint32_t cbUsed = 0, cbProduced = 0;
    if (!convert(cbCarry, ACM_STREAMCONVERTF_BLOCKALIGN | ACM_STREAMCONVERTF_END, cbUsed,
                 cbProduced))
      return run;
    if (cbProduced == 0 && cbCarry == 0) break;
  }
  return run;
}

} // namespace trackfuse::test
