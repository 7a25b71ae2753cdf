// The c_APECompress_* exports over ApeCompressor. Nothing thrown crosses
// into the C caller: a failed allocation is an error result.
#include <cerrno>
#include <climits>
#include <new>

#include "platform/mac/ApeCompressor.h"
#include "platform/mac/apesdk.h"

using trackfuse::ape::APE_COMPRESS_HANDLE;
using trackfuse::ape::ApeCompressor;
using trackfuse::ape::ERROR_BAD_PARAMETER;
using trackfuse::ape::ERROR_INVALID_OUTPUT_FILE;
using trackfuse::ape::ERROR_IO_WRITE;
using trackfuse::ape::ERROR_SUCCESS;
using trackfuse::ape::ERROR_UNDEFINED;

namespace {

// The handle is the object's own address as a void pointer, so the cast is valid only for what
// c_APECompress_Create returned; null stays null.
ApeCompressor* CompressorOf(APE_COMPRESS_HANDLE h) { return static_cast<ApeCompressor*>(h); }

// Runs call on the handle's compressor before returning, so the lambdas below may capture their
// arguments by reference. A null handle never reaches call, and a throw becomes ERROR_UNDEFINED
// with errno not set here.
template <typename Call> int Guarded(APE_COMPRESS_HANDLE h, Call call) {
  if (!h) return ERROR_BAD_PARAMETER;
  try {
    const int rc = call(*CompressorOf(h));
    // Set last, so that nothing after the failure changes it.
    if (rc == ERROR_IO_WRITE || rc == ERROR_INVALID_OUTPUT_FILE)
      errno = CompressorOf(h)->SystemError();
    return rc;
  } catch (...) {
    return ERROR_UNDEFINED;
  }
}

} // namespace

extern "C" {

APE_COMPRESS_HANDLE c_APECompress_Create(int* pErrorCode) {
  // The nothrow form turns a failed allocation into null, which the next line reports as
  // ERROR_UNDEFINED if the caller passed pErrorCode.
  ApeCompressor* compressor = new (std::nothrow) ApeCompressor();
  if (pErrorCode) *pErrorCode = compressor ? ERROR_SUCCESS : ERROR_UNDEFINED;
  return compressor;
}

// Deleting through the typed pointer runs the destructor, which a void pointer could not; a null
// handle does nothing.
void c_APECompress_Destroy(APE_COMPRESS_HANDLE hCompress) { delete CompressorOf(hCompress); }

int c_APECompress_Start(APE_COMPRESS_HANDLE hCompress, const char* pOutputFilename,
                        const trackfuse::WAVEFORMATEX* pwfeInput, int nMaxAudioBytes,
                        int nCompressionLevel, const void* pHeaderData, int nHeaderBytes) {
  return Guarded(hCompress, [&](ApeCompressor& c) {
    return c.Start(pOutputFilename, pwfeInput, nMaxAudioBytes, nCompressionLevel, pHeaderData,
                   nHeaderBytes);
  });
}

int c_APECompress_AddData(APE_COMPRESS_HANDLE hCompress, unsigned char* pData, int nBytes) {
  return Guarded(hCompress, [&](ApeCompressor& c) { return c.AddData(pData, nBytes); });
}

int c_APECompress_GetBufferBytesAvailable(APE_COMPRESS_HANDLE hCompress) {
  // Bypasses Guarded because the result is a byte count: ERROR_BAD_PARAMETER would read as 5000
  // bytes free.
  return hCompress ? CompressorOf(hCompress)->BufferBytesAvailable() : 0;
}

unsigned char* c_APECompress_LockBuffer(APE_COMPRESS_HANDLE hCompress, int* pBytesAvailable) {
  // Cleared before the handle check, so a null result for a null handle comes with a count of 0.
  if (pBytesAvailable) *pBytesAvailable = 0;
  if (!hCompress) return nullptr;
  try {
    return CompressorOf(hCompress)->LockBuffer(pBytesAvailable);
  } catch (...) {
    // Cleared again, since the call may have stored a count before it threw.
    if (pBytesAvailable) *pBytesAvailable = 0;
    return nullptr;
  }
}

int c_APECompress_UnlockBuffer(APE_COMPRESS_HANDLE hCompress, int nBytesAdded, int bProcess) {
  return Guarded(hCompress,
                 [&](ApeCompressor& c) { return c.UnlockBuffer(nBytesAdded, bProcess != 0); });
}

int c_APECompress_Finish(APE_COMPRESS_HANDLE hCompress, unsigned char* pTerminatingData,
                         int nTerminatingBytes, int nWAVTerminatingBytes) {
  return Guarded(hCompress, [&](ApeCompressor& c) {
    return c.Finish(pTerminatingData, nTerminatingBytes, nWAVTerminatingBytes);
  });
}

// Ends the run but keeps the object; the handle still needs c_APECompress_Destroy.
int c_APECompress_Kill(APE_COMPRESS_HANDLE hCompress) {
  return Guarded(hCompress, [](ApeCompressor& c) { return c.Kill(); });
}

int64_t c_APECompress_GetFileBytes(APE_COMPRESS_HANDLE hCompress) {
  // A null handle gives the same -1 as a compressor not yet started.
  return hCompress ? CompressorOf(hCompress)->FileBytes() : -1;
}

} // extern "C"
