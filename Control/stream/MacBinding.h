#pragma once
// The Monkey's Audio codec's exports ("MACDll.dll"). The library is loaded by
// the first call that needs it; when it is missing that call raises the
// run time's error for a missing library, which reaches the caller. A
// compressor call that fails for a reason the system gave leaves it in
// errno.

#include <string>

#include "Control/stream/BoundLibrary.h"
#include "platform/mac/apesdk.h"

namespace trackfuse {

class MacBinding final : private BoundLibrary {
public:
  static constexpr int32_t kErrFileNotFound = 53;
  static constexpr const char* kLibraryName = "MACDll.dll";

  MacBinding() : BoundLibrary(kLibraryName) {}

  ape::APE_DECOMPRESS_HANDLE DecompressCreate(const std::string& sPath) {
    return Bound().CallAs<decltype(::c_APEDecompress_Create)>("c_APEDecompress_Create",
                                                              sPath.c_str(), nullptr);
  }
  int DecompressGetInfo(ape::APE_DECOMPRESS_HANDLE h, ape::APE_DECOMPRESS_FIELDS field) {
    // Both extra parameters are fixed at 0, so ask only for fields that need none.
    return Bound().CallAs<decltype(::c_APEDecompress_GetInfo)>("c_APEDecompress_GetInfo", h, field,
                                                               0, 0);
  }
  int DecompressGetData(ape::APE_DECOMPRESS_HANDLE h, void* pBuffer, int nBlocks,
                        int* pBlocksRetrieved) {
    // The count is in blocks, not bytes: 1000 blocks of 16-bit stereo need a buffer of 4000 bytes.
    return Bound().CallAs<decltype(::c_APEDecompress_GetData)>(
        "c_APEDecompress_GetData", h, static_cast<char*>(pBuffer), nBlocks, pBlocksRetrieved);
  }
  int DecompressSeek(ape::APE_DECOMPRESS_HANDLE h, int nBlock) {
    return Bound().CallAs<decltype(::c_APEDecompress_Seek)>("c_APEDecompress_Seek", h, nBlock);
  }
  void DecompressDestroy(ape::APE_DECOMPRESS_HANDLE h) {
    Bound().CallAs<decltype(::c_APEDecompress_Destroy)>("c_APEDecompress_Destroy", h);
  }

  ape::APE_COMPRESS_HANDLE CompressCreate(int* pErrorCode) {
    return Bound().CallAs<decltype(::c_APECompress_Create)>("c_APECompress_Create", pErrorCode);
  }
  int CompressStart(ape::APE_COMPRESS_HANDLE h, const std::string& sPath,
                    const WAVEFORMATEX& format, int nMaxAudioBytes, int nCompressionLevel) {
    return Bound().CallAs<decltype(::c_APECompress_Start)>(
        "c_APECompress_Start", h, sPath.c_str(), &format, nMaxAudioBytes, nCompressionLevel,
        nullptr, ape::CREATE_WAV_HEADER_ON_DECOMPRESSION);
  }
  int CompressAddData(ape::APE_COMPRESS_HANDLE h, const void* pData, int nBytes) {
    // The library reads the bytes only; its prototype is not const.
    return Bound().CallAs<decltype(::c_APECompress_AddData)>(
        "c_APECompress_AddData", h,
        const_cast<unsigned char*>(static_cast<const unsigned char*>(pData)), nBytes);
  }
  int CompressFinish(ape::APE_COMPRESS_HANDLE h) {
    return Bound().CallAs<decltype(::c_APECompress_Finish)>("c_APECompress_Finish", h, nullptr, 0,
                                                            0);
  }
  int64_t CompressFileBytes(ape::APE_COMPRESS_HANDLE h) {
    return Bound().CallAs<decltype(::c_APECompress_GetFileBytes)>("c_APECompress_GetFileBytes", h);
  }
  void CompressDestroy(ape::APE_COMPRESS_HANDLE h) {
    Bound().CallAs<decltype(::c_APECompress_Destroy)>("c_APECompress_Destroy", h);
  }

private:
  const BoundLibrary& Bound() {
    // A failed load is not remembered, so the next call tries again.
    if (!Loaded() && !Load())
      throw ComponentError(kErrFileNotFound, std::string("File not found: ") + kLibraryName);
    return *this;
  }
};

} // namespace trackfuse
