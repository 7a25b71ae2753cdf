#include "Control/encoders/OggFileRun.h"

#include <algorithm>

#include "Control/encoders/OggStreamSeal.h"

namespace trackfuse {

int32_t OggFileRun::RefuseInit(int iErrno, int32_t lFault) {
  FailRun(lFault, iErrno);
  EndRun();
  return kErrInit;
}

bool OggFileRun::CreateFile(const std::string& sPath) {
  // O_TRUNC keeps an existing file's mode and owner.
  file_ = FileCreateDestination(sPath);
  return file_.IsOpen();
}

int32_t OggFileRun::RefuseHeaders(int iErrno) {
  SealFile();
  FileClose(file_);
  return RefuseInit(iErrno, kErrWriteFailed);
}

void OggFileRun::StartRun(int32_t lSampleRate, int16_t nChannels, int32_t& cbPCMData) {
  frames_.Start(kBytesPerSample * static_cast<size_t>(nChannels));
  flushCadence_ = FlushCadence(lSampleRate);
  dBytesProcessed_ = 0;
  cbPCMData = kBlockSize;
  BeginRun();
}

bool OggFileRun::WriteToFile(const void* p, int32_t cb) {
  if (FileWrite(file_, p, cb) != cb) return false;
  dBytesProcessed_ += static_cast<double>(cb);
  return true;
}

int32_t OggFileRun::TakeBlock(const void* ptr, int32_t bytes, WholeFrames::Frames& frames) {
  frames = {};
  if (const int32_t lGate = Gate(); lGate != 0) return lGate;
  if (bytes <= 0 || !ptr) return kErrEmptyBlock;
  frames = frames_.Take(static_cast<const uint8_t*>(ptr),
                        static_cast<size_t>(std::min(bytes, kBlockSize)));
  return 0;
}

int32_t OggFileRun::FlushFile() {
  return FileFlush(file_) == 0 ? 0 : FailWrite(LastFileError().iErrno);
}

int32_t OggFileRun::EndFile() {
  frames_.Start(1);
  // Pages after a lost one would make a stream with a hole: a failed run
  // ends on what reached the disk whole.
  if (!Running()) SealFile();
  if (FileClose(file_) != 0) FailWrite(LastFileError().iErrno);
  EndRun();
  return Fault().lCode;
}

void OggFileRun::SealFile() {
  // A pipe's pages cannot be read back or cut: its stream ends where the
  // writes stopped. Without libogg the pages on disk stay as they are.
  if (!FileIsSeekable(file_) || !ogg_.Available()) return;
  bool bWritten = true;
  OggStreamSeal::Seal(file_, ogg_, bWritten);
  if (!bWritten) FailWrite(LastFileError().iErrno);
}

} // namespace trackfuse
