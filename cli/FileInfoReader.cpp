#include "FileInfoReader.h"

#include <cstdint>
#include <stdexcept>

namespace trackfuse::cli {

FileInfoReader::FileInfoReader() : join_(CreateAudioJoin()) {
  join_->SetHost(&loop_, &events_);
  events_.ExplainWith(join_.get());
  int32_t lResult = join_->Init();
  // The Error event has given the reason.
  if (lResult != 0) throw std::runtime_error("the component could not be set up");
}

std::optional<FileInfo> FileInfoReader::Read(const std::string& sPath) {
  if (join_->OpenFile(sPath) != 0) return std::nullopt;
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

} // namespace trackfuse::cli
