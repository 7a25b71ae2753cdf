#pragma once
// The Monkey's Audio codec service: the C exports its users bind by name
// ("MACDll.dll"), shaped after the Monkey's Audio SDK's C interface. The
// service lives in libtrackfuse-mac.so; this header is all its users share
// with it. Paths are UTF-8. A call that fails for a reason the system gave
// (ERROR_IO_WRITE, ERROR_INVALID_OUTPUT_FILE) leaves that reason in errno.

#include <cstdint>

#include "platform/acm/mmreg.h"

namespace trackfuse::ape {

using APE_COMPRESS_HANDLE = void*;
using APE_DECOMPRESS_HANDLE = void*;

// Results and error codes.
inline constexpr int ERROR_SUCCESS = 0;
inline constexpr int ERROR_IO_READ = 1000;
inline constexpr int ERROR_IO_WRITE = 1001;
inline constexpr int ERROR_INVALID_INPUT_FILE = 1002;
inline constexpr int ERROR_INVALID_OUTPUT_FILE = 1003;
inline constexpr int ERROR_UNSUPPORTED_BIT_DEPTH = 1004;
inline constexpr int ERROR_UNSUPPORTED_CHANNEL_COUNT = 1006;
inline constexpr int ERROR_INVALID_CHECKSUM = 1009;
inline constexpr int ERROR_UNSUPPORTED_FILE_VERSION = 1011;
inline constexpr int ERROR_BAD_PARAMETER = 5000;
inline constexpr int ERROR_UNDEFINED = -1;

// Compression levels c_APECompress_Start takes.
inline constexpr int COMPRESSION_LEVEL_FAST = 1000;
inline constexpr int COMPRESSION_LEVEL_NORMAL = 2000;
inline constexpr int COMPRESSION_LEVEL_HIGH = 3000;
inline constexpr int COMPRESSION_LEVEL_EXTRA_HIGH = 4000;
inline constexpr int COMPRESSION_LEVEL_INSANE = 5000;

// c_APECompress_Start's nMaxAudioBytes when the length is not known. Any
// file holds up to MOST_AUDIO_BYTES of PCM (what a WAV's data holds); a
// length given only sizes the seek table, which grows when it is exceeded.
inline constexpr int MAX_AUDIO_BYTES_UNKNOWN = -1;
inline constexpr int64_t MOST_AUDIO_BYTES = int64_t(1) << 32;
// c_APECompress_Start's nHeaderBytes: no header given, the file describes
// the audio itself and a decoder makes the WAV header from that.
inline constexpr int CREATE_WAV_HEADER_ON_DECOMPRESSION = -1;

// Information ids of c_APEDecompress_GetInfo.
enum APE_DECOMPRESS_FIELDS : int {
  APE_INFO_FILE_VERSION = 1000,
  APE_INFO_COMPRESSION_LEVEL = 1001,
  APE_INFO_FORMAT_FLAGS = 1002,
  APE_INFO_SAMPLE_RATE = 1003,
  APE_INFO_BITS_PER_SAMPLE = 1004,
  APE_INFO_BYTES_PER_SAMPLE = 1005,
  APE_INFO_CHANNELS = 1006,
  APE_INFO_BLOCK_ALIGN = 1007,
  APE_INFO_BLOCKS_PER_FRAME = 1008,
  APE_INFO_FINAL_FRAME_BLOCKS = 1009,
  APE_INFO_TOTAL_FRAMES = 1010,
  APE_INFO_WAV_HEADER_BYTES = 1011,
  APE_INFO_WAV_TERMINATING_BYTES = 1012,
  APE_INFO_WAV_DATA_BYTES = 1013,
  APE_INFO_WAV_TOTAL_BYTES = 1014,
  APE_INFO_APE_TOTAL_BYTES = 1015,
  APE_INFO_TOTAL_BLOCKS = 1016,
  APE_INFO_LENGTH_MS = 1017,
  APE_INFO_AVERAGE_BITRATE = 1018,
  APE_DECOMPRESS_CURRENT_BLOCK = 2000,
  APE_DECOMPRESS_CURRENT_MS = 2001,
  APE_DECOMPRESS_TOTAL_BLOCKS = 2002,
  APE_DECOMPRESS_LENGTH_MS = 2003,
};

} // namespace trackfuse::ape

#define TRACKFUSE_APE_EXPORT __attribute__((visibility("default")))

extern "C" {
// Compression. Every int result is 0 for success, else an error code. The
// file holds every frame coded so far at any moment, its headers counting
// them: a run that ends early, or fails, leaves the audio written before.
TRACKFUSE_APE_EXPORT trackfuse::ape::APE_COMPRESS_HANDLE c_APECompress_Create(int* pErrorCode);
TRACKFUSE_APE_EXPORT void c_APECompress_Destroy(trackfuse::ape::APE_COMPRESS_HANDLE hCompress);
TRACKFUSE_APE_EXPORT int c_APECompress_Start(trackfuse::ape::APE_COMPRESS_HANDLE hCompress,
                                             const char* pOutputFilename,
                                             const trackfuse::WAVEFORMATEX* pwfeInput,
                                             int nMaxAudioBytes, int nCompressionLevel,
                                             const void* pHeaderData, int nHeaderBytes);
TRACKFUSE_APE_EXPORT int c_APECompress_AddData(trackfuse::ape::APE_COMPRESS_HANDLE hCompress,
                                               unsigned char* pData, int nBytes);
TRACKFUSE_APE_EXPORT int
c_APECompress_GetBufferBytesAvailable(trackfuse::ape::APE_COMPRESS_HANDLE hCompress);
TRACKFUSE_APE_EXPORT unsigned char*
c_APECompress_LockBuffer(trackfuse::ape::APE_COMPRESS_HANDLE hCompress, int* pBytesAvailable);
TRACKFUSE_APE_EXPORT int c_APECompress_UnlockBuffer(trackfuse::ape::APE_COMPRESS_HANDLE hCompress,
                                                    int nBytesAdded, int bProcess);
// Codes what is buffered and completes the file. After a failed write it
// completes the file to the frames written and gives that failure again.
TRACKFUSE_APE_EXPORT int c_APECompress_Finish(trackfuse::ape::APE_COMPRESS_HANDLE hCompress,
                                              unsigned char* pTerminatingData,
                                              int nTerminatingBytes, int nWAVTerminatingBytes);
// Ends the run without coding what is buffered; the file keeps the frames
// written so far. Nothing is removed.
TRACKFUSE_APE_EXPORT int c_APECompress_Kill(trackfuse::ape::APE_COMPRESS_HANDLE hCompress);
// The length of the file written so far (of the last one, once finished);
// -1 before a start.
TRACKFUSE_APE_EXPORT int64_t
c_APECompress_GetFileBytes(trackfuse::ape::APE_COMPRESS_HANDLE hCompress);

// Decompression.
TRACKFUSE_APE_EXPORT trackfuse::ape::APE_DECOMPRESS_HANDLE
c_APEDecompress_Create(const char* pFilename, int* pErrorCode);
TRACKFUSE_APE_EXPORT void
c_APEDecompress_Destroy(trackfuse::ape::APE_DECOMPRESS_HANDLE hDecompress);
// Whole blocks of interleaved PCM as the file holds it (8-bit unsigned,
// wider signed little-endian); *pBlocksRetrieved 0 at the end.
TRACKFUSE_APE_EXPORT int c_APEDecompress_GetData(trackfuse::ape::APE_DECOMPRESS_HANDLE hDecompress,
                                                 char* pBuffer, int nBlocks, int* pBlocksRetrieved);
TRACKFUSE_APE_EXPORT int c_APEDecompress_Seek(trackfuse::ape::APE_DECOMPRESS_HANDLE hDecompress,
                                              int nBlockOffset);
TRACKFUSE_APE_EXPORT int c_APEDecompress_GetInfo(trackfuse::ape::APE_DECOMPRESS_HANDLE hDecompress,
                                                 trackfuse::ape::APE_DECOMPRESS_FIELDS Field,
                                                 int nParam1, int nParam2);
}
