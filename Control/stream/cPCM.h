#pragma once
// Reads whatever a decoder delivers and hands it out as 8- or 16-bit PCM
// (24-bit where allowed, for sources wider than 16 bits) of the same rate
// and channels, in blocks of any size, reading ahead half a
// second at a time. Sources joined after the first can be held to the first
// one's format (FixOutputFormat), so the encoder sees one format throughout.
// A source that goes on in another layout (STRM_NEW_FORMAT) is converted to
// the same output as before.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "Control/stream/LeadInDecoder.h"
#include "Control/stream/cCallback.h"
#include "Control/stream/cSoundSTRM.h"
#include "platform/acm/acm.h"

namespace trackfuse {

class cPCM {
public:
  cPCM() = default;
  cPCM(const cPCM&) = delete;
  cPCM& operator=(const cPCM&) = delete;
  virtual ~cPCM() = default;

  virtual bool EndOfStream() const;
  virtual int32_t OutputSamplerate() const;
  virtual int16_t OutputChannels() const;
  virtual int16_t OutputBitsPerSample() const;
  virtual bool GetSamples(void* pBuffer, int32_t cBytes, int32_t& cBytesReturned);
  virtual bool CloseConverter();
  virtual bool InitConversion(cSoundSTRM* stream, cCallback* DSPCallback, bool Force16Bit);

  // A source wider than 16 bits comes out at up to nBits (16 or 24) from the
  // next InitConversion on; 16 until set.
  void WidestOutput(int16_t nBits) { nWidestBits_ = nBits; }

  const WAVEFORMATEX& OutputFormat() const { return OutputFormat_; }
  // From now on every source is converted to fmt (a PCM record), whatever
  // its own rate, channels and width.
  void FixOutputFormat(const WAVEFORMATEX& fmt) { fixedOutput_ = fmt; }
  // The result of the read that broke the source before its end (neither
  // STRM_OK nor STRM_END; STRM_NEW_FORMAT for a layout that cannot be
  // converted to the output), or 0. The stream still ends there.
  int32_t ReadFailure() const { return lReadFailure_; }

private:
  bool OpenStream();
  // What the conversion reads: the source's own record, or the decoded
  // one while the lead-in decoder runs in front.
  const WAVEFORMATEX* SourceRecord() const;
  // Reopens the conversion from SourceRecord() to the output handed out;
  // false, with the stream ended as a read failure, when it cannot be
  // converted.
  bool ReopenForSource();
  // A seek that started reading before its target: the frames up to it are
  // decoded and dropped before the conversion sees them.
  bool StartLeadIn();
  int32_t ReadSource(int32_t cbWanted, int32_t& cbRead);
  // Opens the conversion from SourceFormat_ to target, or to its 16-bit
  // form narrowed here when target is 8-bit.
  bool OpenTo(const WAVEFORMATEX& target);
  // Sizes the blocks and buffers for the open conversion and starts afresh;
  // handedOut is what GetSamples delivers.
  bool PrepareBlocks(WAVEFORMATEX handedOut);
  // Reopens the conversion for the source's new layout; see ReopenForSource.
  bool FollowSourceFormat();
  bool Refill();
  // Moves the source bytes the last conversion left to the front of the
  // source buffer, where the next read appends to them.
  void KeepRemainder();
  void ConvertBlock(uint32_t cbSource, uint32_t cbDestination);
  // Where the last conversion put its output.
  uint8_t* Output();
  // 16-bit samples of the last conversion to 8-bit ones, for a fixed 8-bit
  // output that the source reaches only at 16 bits.
  void NarrowTo8();
  // The same for a fixed 24-bit output: 16-bit samples of the last
  // conversion widened to 24 bits.
  void WidenTo24();
  void NotifySamples();
  void EmptyBuffers();

  WAVEFORMATEX SourceFormat_{};
  WAVEFORMATEX OutputFormat_{};
  std::optional<WAVEFORMATEX> fixedOutput_;
  AcmStreamPtr conversion_;
  std::unique_ptr<LeadInDecoder> leadIn_;
  std::vector<uint8_t> sourceBuffer_;
  std::vector<int16_t> outputBuffer_;
  uint32_t cbSourceBlock_ = 0;
  uint32_t cbOutputBlock_ = 0;
  uint32_t readPosition_ = 0;
  uint32_t available_ = 0;
  uint32_t remainder_ = 0;
  uint32_t remainderAt_ = 0; // where the remainder starts in sourceBuffer_
  int32_t lReadFailure_ = 0;
  bool bSourceEnded_ = false;
  bool bMoreAfterEnd_ = false;
  // The source's layout changed: once the old one is flushed out, reading
  // goes on in the new one.
  bool bNewSourceFormat_ = false;
  bool bFirstBlock_ = true;
  bool bReadStarted_ = false;  // since InitConversion
  bool bOutputFilled_ = false; // the last conversion filled the output block
  // What the handed-out width needs beyond the conversion.
  enum class WidthStep { kNone, kNarrowTo8, kWidenTo24 };
  WidthStep widthStep_ = WidthStep::kNone;
  // The conversion hands the bytes on unchanged, so it runs in place and
  // sourceBuffer_ holds the output too.
  bool bInPlace_ = false;
  int16_t nWidestBits_ = 16;
  cSoundSTRM* stream_ = nullptr;
  cCallback* hook_ = nullptr;
};

} // namespace trackfuse
