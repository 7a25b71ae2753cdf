#include "FileInfoReader.h"

#include <cstdint>
#include <stdexcept>

#include "Diagnostics.h"
#include "trackfuse/JoinErrors.h"

namespace trackfuse::cli {

FileInfoReader::FileInfoReader() : join_(CreateAudioJoin()) {
  join_->SetHost(&loop_, &events_);
  events_.ExplainWith(join_.get());
  int32_t lResult = join_->Init();
  // The Error event has given the reason.
  if (lResult != 0) throw std::runtime_error("the component could not be set up");
}

std::optional<FileInfo> FileInfoReader::Read(const std::string& sPath) {
  const int32_t nErrorsBefore = events_.ErrorCount();
  if (join_->OpenFile(sPath) != 0) {
    ReportNotOpened(sPath, nErrorsBefore);
    return std::nullopt;
  }
  FileInfo info;
  info.sPath = sPath;
  info.lSampleRate = join_->Info_Samplerate();
  // Both are 16-bit fields of the format record: unsigned, whatever the
  // component's signed properties make of the top bit.
  info.nChannels = static_cast<uint16_t>(join_->Info_Channels());
  info.nBitsPerSample = static_cast<uint16_t>(join_->Info_BitsPerSample());
  info.lBitrate = join_->Info_Bitrate();
  info.msDuration = join_->Info_Duration();
  info.sDuration = join_->SecondsAsTimeString(info.msDuration / 1000);
  info.tags = join_->Info_Tags();
  join_->CloseFile();
  return info;
}

void FileInfoReader::ReportNotOpened(const std::string& sPath, int32_t nErrorsBefore) {
  ErrorDetail detail{sPath, "not a file this program can read"};
  // The detail is the last Error event's: this file's only if it raised one.
  if (events_.ErrorCount() > nErrorsBefore) {
    const ErrorDetail raised = join_->LastErrorDetail();
    if (!raised.sReason.empty()) detail.sReason = raised.sReason;
  }
  ReportComponentError(kErrCantOpenSource.lNumber, kErrCantOpenSource.sText, detail);
}

} // namespace trackfuse::cli
