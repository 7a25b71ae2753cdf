/*
 * Compresses PCM blocks into an APE file through the handle in Compressor_, which is non-null only
 * while a run is open. Init creates the handle and starts the file, Encode feeds it, and DeInit
 * finishes the file, destroys the handle and appends the tag. Abandon destroys the handle without
 * finishing or tagging.
 */
#include "Control/encoders/EncAPE.h"

#include <system_error>
#include <vector>

#include "Control/stream/mdlFunctions.h"
#include "Control/tags/ApeTag.h"

namespace trackfuse {

EncAPE::~EncAPE() {
  // An unfinished run is abandoned; nothing to release without the library.
  try {
    // An exception leaving a destructor would end the program, hence the catch.
    Abandon();
  } catch (const ComponentError&) {
  }
}

int32_t EncAPE::Init(const std::string& dstFilename, int32_t srcSampleRate, int16_t srcChannels,
                     int16_t srcBitsPerSample, int32_t& cbPCMData) {
  if (dstFilename.empty() || srcSampleRate <= 0 || srcChannels <= 0 || srcBitsPerSample <= 0)
    return kErrInit;
  // Closes a run still open while destination_ holds its path, since DeInit tags that file.
  if (Compressor_) DeInit();
  destination_ = dstFilename;
  const WAVEFORMATEX format = MakePCMFormat(srcSampleRate, srcChannels, srcBitsPerSample);
  int iError = 0;
  Compressor_ = mac_.CompressCreate(&iError);
  if (!Compressor_ || iError != 0 ||
      mac_.CompressStart(Compressor_, dstFilename, format, CompressionLevel_) != 0) {
    // No DeInit follows a failed Init: nothing of this run may stay.
    Abandon();
    return kErrInit;
  }
  cbPCMData = kBlockSize;
  BytesProcessed_ = 0;
  return 0;
}

int32_t EncAPE::Encode(const void* ptr, int32_t bytes) {
  if (bytes > kBlockSize) return kErrBlockTooLarge;
  if (!Compressor_) return kErrRefused;
  const int iResult = mac_.CompressAddData(Compressor_, ptr, bytes);
  std::error_code ec;
  const auto size = std::filesystem::file_size(destination_, ec);
  // Progress is the output's size on disk, not the input fed in; if the size cannot be read, the
  // previous value stays.
  if (!ec) BytesProcessed_ = static_cast<double>(size);
  return iResult == 0 ? 0 : kErrRefused;
}

int32_t EncAPE::DeInit() {
  if (!Compressor_) return 0;
  const bool bFinished = mac_.CompressFinish(Compressor_) == 0;
  mac_.CompressDestroy(Compressor_);
  Compressor_ = nullptr;
  // A file the library could not finish is not whole: that is reported.
  if (!bFinished) return kErrFinish;
  // The tag is appended at the file's end, so it has to wait until the library has written its
  // last data.
  return WriteAPETag(destination_.string()) ? 0 : kErrFinish;
}

bool EncAPE::WriteAPETag(const std::string& sPath) const {
  return AppendApeTag(sPath, {{"Artist", Artist()},
                              {"Album", Album()},
                              {"Title", Title()},
                              {"Year", SongYear()},
                              {"Genre", Genre()},
                              {"TrackNumber", TrackNr()},
                              {"Comment", Comment()}});
}

void EncAPE::Abandon() {
  if (!Compressor_) return;
  mac_.CompressDestroy(Compressor_);
  Compressor_ = nullptr;
}

} // namespace trackfuse
