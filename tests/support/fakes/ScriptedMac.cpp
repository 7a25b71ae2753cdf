/*
 * Plays the codec behind its C interface: the calls take their answers from the MacScript in
 * g_pScript, and most note in it what they were asked. The script is global and the handles carry
 * no state, so all decoders and encoders that use these calls share one script and its counters.
 * SetMacScript has to come before the creates, which give null without a script.
 */
#include "tests/support/fakes/ScriptedMac.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>

#include "platform/mac/apesdk.h"

using trackfuse::test::MacScript;
namespace ape = trackfuse::ape;

namespace {

MacScript* g_pScript = nullptr;
// Handles are only compared: any address that is not null will do.
int g_decompressor = 0, g_compressor = 0;

} // namespace

extern "C" {

void SetMacScript(MacScript* pScript) { g_pScript = pScript; }

// A refused create is not counted, so decompressCreates can be matched against decompressDestroys.
ape::APE_DECOMPRESS_HANDLE c_APEDecompress_Create(const char*, int* pErrorCode) {
  if (pErrorCode) *pErrorCode = 0;
  if (!g_pScript || g_pScript->createFails) {
    if (pErrorCode) *pErrorCode = ape::ERROR_INVALID_INPUT_FILE;
    return nullptr;
  }
  ++g_pScript->decompressCreates;
  return &g_decompressor;
}

void c_APEDecompress_Destroy(ape::APE_DECOMPRESS_HANDLE) {
  if (g_pScript) ++g_pScript->decompressDestroys;
}

int c_APEDecompress_GetData(ape::APE_DECOMPRESS_HANDLE, char* pBuffer, int nBlocks,
                            int* pBlocksRetrieved) {
  *pBlocksRetrieved = 0;
  if (!g_pScript) return ape::ERROR_UNDEFINED;
  g_pScript->blocksAsked.push_back(nBlocks);
  // Running out is not an error: with 1000 blocks left, a request for 4096 gets 1000 and the next
  // gets 0, both with ERROR_SUCCESS.
  const int n = std::min(nBlocks, g_pScript->blocksLeft);
  // 2 channels of 16 bits make 4 bytes a block, so 1000 blocks fill 4000 bytes of the caller's
  // buffer.
  const int cbBlock = g_pScript->channels * g_pScript->bitsPerSample / 8;
  std::memset(pBuffer, 0x5A, static_cast<size_t>(n) * cbBlock);
  g_pScript->blocksLeft -= n;
  *pBlocksRetrieved = n;
  return ape::ERROR_SUCCESS;
}

// The offset is only noted: blocksLeft stays as it is, so a seek does not change how much GetData
// still delivers.
int c_APEDecompress_Seek(ape::APE_DECOMPRESS_HANDLE, int nBlockOffset) {
  if (!g_pScript) return ape::ERROR_UNDEFINED;
  g_pScript->seeks.push_back(nBlockOffset);
  return ape::ERROR_SUCCESS;
}

int c_APEDecompress_GetInfo(ape::APE_DECOMPRESS_HANDLE, ape::APE_DECOMPRESS_FIELDS field, int,
                            int) {
  if (!g_pScript) return 0;
  switch (field) {
  case ape::APE_INFO_SAMPLE_RATE:
    return g_pScript->sampleRate;
  case ape::APE_INFO_BITS_PER_SAMPLE:
    return g_pScript->bitsPerSample;
  case ape::APE_INFO_CHANNELS:
    return g_pScript->channels;
  case ape::APE_INFO_TOTAL_BLOCKS:
    return g_pScript->totalBlocks;
  case ape::APE_INFO_LENGTH_MS:
    return g_pScript->lengthMs;
  case ape::APE_INFO_AVERAGE_BITRATE:
    return g_pScript->averageKbps;
  case ape::APE_DECOMPRESS_CURRENT_MS:
    return g_pScript->currentMs;
  default:
    return 0;
  }
}

// A createError still comes with a handle, so the caller has to look at the code and not just the
// pointer.
ape::APE_COMPRESS_HANDLE c_APECompress_Create(int* pErrorCode) {
  *pErrorCode = g_pScript ? g_pScript->createError : ape::ERROR_UNDEFINED;
  return g_pScript ? &g_compressor : nullptr;
}

void c_APECompress_Destroy(ape::APE_COMPRESS_HANDLE) {
  if (g_pScript) ++g_pScript->compressDestroys;
}

int c_APECompress_Start(ape::APE_COMPRESS_HANDLE, const char* pOutputFilename,
                        const trackfuse::WAVEFORMATEX* pwfeInput, int nMaxAudioBytes,
                        int nCompressionLevel, const void* pHeaderData, int nHeaderBytes) {
  if (!g_pScript) return ape::ERROR_UNDEFINED;
  MacScript& s = *g_pScript;
  s.startedPath = pOutputFilename;
  // The struct is copied, so a test can look at it after the call; of the header data only its
  // presence and its size are kept.
  s.startedFormat = *pwfeInput;
  s.startedLevel = nCompressionLevel;
  s.startedMaxAudioBytes = nMaxAudioBytes;
  s.startedWithHeaderData = pHeaderData != nullptr;
  s.startedHeaderBytes = nHeaderBytes;
  // The temporary stream closes at the end of this statement, so the file is complete on return.
  // errno is set after it because the file work may change errno.
  if (s.startResult == 0) std::ofstream(pOutputFilename, std::ios::binary) << s.startBytes;
  errno = s.startErrno;
  return s.startResult;
}

int c_APECompress_AddData(ape::APE_COMPRESS_HANDLE, unsigned char*, int nBytes) {
  if (!g_pScript) return ape::ERROR_UNDEFINED;
  g_pScript->addedSizes.push_back(nBytes);
  // Assigned whatever the result, so the default 0 also wipes out an earlier errno.
  errno = g_pScript->addDataErrno;
  return g_pScript->addDataResult;
}

int c_APECompress_Finish(ape::APE_COMPRESS_HANDLE, unsigned char*, int, int) {
  if (!g_pScript) return ape::ERROR_UNDEFINED;
  ++g_pScript->finishes;
  errno = g_pScript->finishErrno;
  return g_pScript->finishResult;
}

// Taken from the script, not measured: the default 8 is the length of "MAC data", so a test that
// changes startBytes must set fileBytes too if the two are to agree.
int64_t c_APECompress_GetFileBytes(ape::APE_COMPRESS_HANDLE) {
  if (!g_pScript) return -1;
  ++g_pScript->fileBytesAsked;
  return g_pScript->fileBytes;
}

// The buffer calls offer no room and no pointer, which leaves AddData as the way to hand over
// audio.
int c_APECompress_GetBufferBytesAvailable(ape::APE_COMPRESS_HANDLE) { return 0; }
unsigned char* c_APECompress_LockBuffer(ape::APE_COMPRESS_HANDLE, int* pBytesAvailable) {
  *pBytesAvailable = 0;
  return nullptr;
}
int c_APECompress_UnlockBuffer(ape::APE_COMPRESS_HANDLE, int, int) { return ape::ERROR_UNDEFINED; }
int c_APECompress_Kill(ape::APE_COMPRESS_HANDLE) { return ape::ERROR_SUCCESS; }

} // extern "C"
