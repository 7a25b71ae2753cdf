#pragma once
// What the Ogg encoders share around their codec: the run's file and the
// bytes of pages it took, whole frames of input, the flush once per second
// of input, and the end of a run cut short (the stream sealed after its
// last whole packet, where the file can be read back).

#include <cstdint>
#include <string>

#include "Control/encoders/FlushCadence.h"
#include "Control/encoders/OggStreamBinding.h"
#include "Control/encoders/WholeFrames.h"
#include "Control/stream/cEncoderRun.h"
#include "Control/stream/mdlFunctions.h"

namespace trackfuse {

class OggFileRun : public cEncoderRun {
public:
  // Result codes, beside the shared ones.
  static constexpr int32_t kErrEmptyBlock = 3;
  static constexpr int32_t kErrInit = 4;

  static constexpr int32_t kBlockSize = 16384;
  // The samples taken: 16-bit little-endian.
  static constexpr size_t kBytesPerSample = 2;

  double BytesProcessed() const override { return dBytesProcessed_; }

protected:
  OggStreamBinding& Ogg() { return ogg_; }

  // Fails Init: nothing of the run is kept. Init's answer 4; the fault
  // keeps lFault (9 where a write failed).
  int32_t RefuseInit(int iErrno = 0, int32_t lFault = kErrInit);
  // Creates the destination, with read access too where it is a file: a
  // run cut short reads its pages back. False when it cannot be.
  bool CreateFile(const std::string& sPath);
  // The header pages did not reach the disk: the file is ended, Init refused.
  int32_t RefuseHeaders(int iErrno);
  // Init succeeded: the run starts with nothing counted (the header pages
  // are not), taking blocks of kBlockSize.
  void StartRun(int32_t lSampleRate, int16_t nChannels, int32_t& cbPCMData);

  // Appends bytes of a page to the file and counts them.
  bool WriteToFile(const void* p, int32_t cb);
  // Gates a block and cuts it into whole frames; a result other than 0 is
  // Encode's answer.
  int32_t TakeBlock(const void* ptr, int32_t bytes, WholeFrames::Frames& frames);
  // Counts frames encoded: true when the file is due to be flushed.
  bool FlushDue(int nFrames) { return flushCadence_.Count(nFrames); }
  // Writes what the file holds back; a failure fails the run.
  int32_t FlushFile();
  // DeInit's end: a failed run's stream sealed, the file closed, the run
  // ended; the run's fault code.
  int32_t EndFile();

private:
  // After a fault: the stream ended on its last whole packet.
  void SealFile();

  OggStreamBinding ogg_;
  FileRecord file_;
  FlushCadence flushCadence_;
  WholeFrames frames_;
  double dBytesProcessed_ = 0;
};

} // namespace trackfuse
