#pragma once
// What one coded format family is to the generic libavcodec driver: its tags
// and names, the formats it lists, which records FFmpeg decodes and encodes,
// the FFmpeg codecs, and the block geometry the stream sizes with.

#include <cstdint>
#include <vector>

#include "platform/acm/AcmDriver.h"
#include "platform/acm/mmreg.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace trackfuse {

// How coded bytes turn into samples.
struct DecodeGeometry {
  // Bytes the decoder takes at a time (nBlockAlign; 1 for a parsed stream).
  uint32_t cbBlock = 0;
  // Most samples per channel one block gives.
  uint32_t nSamplesPerBlock = 0;
  // Samples per channel that may come out on top of the blocks of a call:
  // a parsed stream's frame begun in an earlier call.
  uint32_t nCarriedSamples = 0;
  // The byte stream is split into frames by FFmpeg's parser, not by blocks.
  bool bParsed = false;
};

// How samples turn into coded bytes, once the encoder is open.
struct EncodeGeometry {
  // Samples per channel of one encoder frame for encoders that take any
  // count (0 for the others: their frame size is the encoder's).
  uint32_t nVariableFrameSamples = 0;
  // Most bytes one frame's packet holds.
  uint32_t nMaxPacketBytes = 0;
  // Frames the encoder may hold back before their packets come out.
  uint32_t nDelayFrames = 0;
  // Every packet is one block of the record: the encoder must agree with
  // the record's block align.
  bool bPacketIsBlock = false;
};

class CodedFormatDescriptor {
public:
  virtual ~CodedFormatDescriptor() = default;

  virtual AcmDriverDetails Details() const = 0;
  virtual std::vector<AcmFormatTagDetails> Tags() const = 0;
  // The listed formats of one tag (empty for a tag not its own).
  virtual std::vector<AcmFormatDetails> Formats(uint16_t wFormatTag) const = 0;

  // A record of one of its tags that FFmpeg decodes, extra bytes checked;
  // the record is complete (cbSize bytes follow).
  virtual bool Decodes(const WAVEFORMATEX& wfx) const = 0;
  // A record the encoder writes: the listed ones and well-formed ones like
  // them.
  virtual bool Encodes(const WAVEFORMATEX& wfx) const = 0;

  virtual AVCodecID DecoderId(const WAVEFORMATEX& wfx) const = 0;
  virtual const char* EncoderName(const WAVEFORMATEX& wfx) const = 0;
  virtual DecodeGeometry DecodeBlocks(const WAVEFORMATEX& wfx) const = 0;
  virtual EncodeGeometry EncodeBlocks(const WAVEFORMATEX& wfx) const = 0;
  // Encoder settings a record fixes beyond rate and channels (block size,
  // bit rate), on a context not yet opened.
  virtual void ConfigureEncoder(const WAVEFORMATEX& wfx, AVCodecContext& context,
                                AVDictionary*& options) const = 0;
};

} // namespace trackfuse
