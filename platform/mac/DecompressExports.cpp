// The c_APEDecompress_* exports over ApeDecompressor. Nothing thrown crosses
// into the C caller: a failed allocation is an error result.
#include <algorithm>
#include <climits>

#include "platform/mac/ApeDecompressor.h"
#include "platform/mac/apesdk.h"

using trackfuse::ape::APE_DECOMPRESS_FIELDS;
using trackfuse::ape::APE_DECOMPRESS_HANDLE;
using trackfuse::ape::ApeDecompressor;
using trackfuse::ape::ERROR_BAD_PARAMETER;
using trackfuse::ape::ERROR_UNDEFINED;

namespace {

ApeDecompressor* DecompressorOf(APE_DECOMPRESS_HANDLE h) {
  return static_cast<ApeDecompressor*>(h);
}

} // namespace

extern "C" {

APE_DECOMPRESS_HANDLE c_APEDecompress_Create(const char* pFilename, int* pErrorCode) {
  // This start value is the answer for a null filename; otherwise Open replaces it, with
  // ERROR_SUCCESS when the file is accepted.
  int error = ERROR_BAD_PARAMETER;
  ApeDecompressor* decompressor = nullptr;
  if (pFilename) {
    try {
      // release() passes ownership to the C caller, who gives it back through
      // c_APEDecompress_Destroy.
      decompressor = ApeDecompressor::Open(pFilename, error).release();
    } catch (...) {
      error = ERROR_UNDEFINED;
    }
  }
  if (pErrorCode) *pErrorCode = error;
  return decompressor;
}

void c_APEDecompress_Destroy(APE_DECOMPRESS_HANDLE hDecompress) {
  delete DecompressorOf(hDecompress);
}

int c_APEDecompress_GetData(APE_DECOMPRESS_HANDLE hDecompress, char* pBuffer, int nBlocks,
                            int* pBlocksRetrieved) {
  // Set before the handle test, so a caller that looks only at the count sees no blocks on a null
  // handle.
  if (pBlocksRetrieved) *pBlocksRetrieved = 0;
  if (!hDecompress) return ERROR_BAD_PARAMETER;
  try {
    return DecompressorOf(hDecompress)
        ->GetData(reinterpret_cast<uint8_t*>(pBuffer), nBlocks, pBlocksRetrieved);
  } catch (...) {
    if (pBlocksRetrieved) *pBlocksRetrieved = 0;
    return ERROR_UNDEFINED;
  }
}

// Needs no handler, since Seek only compares and stores. Negative offsets are refused there.
int c_APEDecompress_Seek(APE_DECOMPRESS_HANDLE hDecompress, int nBlockOffset) {
  return hDecompress ? DecompressorOf(hDecompress)->Seek(nBlockOffset) : ERROR_BAD_PARAMETER;
}

int c_APEDecompress_GetInfo(APE_DECOMPRESS_HANDLE hDecompress, APE_DECOMPRESS_FIELDS Field,
                            int /*nParam1*/, int /*nParam2*/) {
  // A null handle reads the same as an unknown field: 0, not an error code.
  if (!hDecompress) return 0;
  const int64_t value = DecompressorOf(hDecompress)->GetInfo(Field);
  // Large values saturate instead of turning negative: 3000000000 bytes of WAV data are reported
  // as 2147483647.
  return static_cast<int>(std::clamp<int64_t>(value, INT_MIN, INT_MAX));
}

} // extern "C"
