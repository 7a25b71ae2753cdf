#pragma once

#include <cstdint>
#include <string>

namespace trackfuse {

// The PCM a join will hand to an encoder, and how long it will last.
struct EncoderInput {
  int32_t lSampleRate = 0;
  int16_t nChannels = 0;
  int16_t nBitsPerSample = 0;
  // The host chose the rate or the channels for the whole join, rather than
  // the first input giving them.
  bool bRateOfJoin = false;
  bool bChannelsOfJoin = false;
};

// The fault that failed an encoder's run: its result code and the system's
// reason (errno), 0 when it has none.
struct EncoderFault {
  int32_t lCode = 0;
  int iErrno = 0;
};

// A writer of one output file. Order of use: tag setters, Init, Encode...,
// DeInit; the object is reused for the next run.
class IEncoder {
public:
  virtual ~IEncoder() = default;

  virtual void Title(const std::string& s) = 0;
  virtual std::string Title() const = 0;
  virtual void Album(const std::string& s) = 0;
  virtual std::string Album() const = 0;
  virtual void Artist(const std::string& s) = 0;
  virtual std::string Artist() const = 0;
  virtual void SongYear(const std::string& s) = 0;
  virtual std::string SongYear() const = 0;
  virtual void Genre(const std::string& s) = 0;
  virtual std::string Genre() const = 0;
  virtual void Comment(const std::string& s) = 0;
  virtual std::string Comment() const = 0;
  virtual void TrackNr(const std::string& s) = 0;
  virtual std::string TrackNr() const = 0;
  virtual void EncodedBy(const std::string& s) = 0;
  virtual std::string EncodedBy() const = 0;
  virtual void LinkTo(const std::string& s) = 0;
  virtual std::string LinkTo() const = 0;
  virtual void Copyright(const std::string& s) = 0;
  virtual std::string Copyright() const = 0;
  virtual void Composer(const std::string& s) = 0;
  virtual std::string Composer() const = 0;
  virtual void OrigArtist(const std::string& s) = 0;
  virtual std::string OrigArtist() const = 0;

  virtual double BytesProcessed() const = 0;
  virtual std::string Extension() const = 0;

  virtual int32_t DeInit() = 0;
  // On success returns 0 and sets cbPCMData to the bytes wanted per Encode.
  virtual int32_t Init(const std::string& dstFilename, int32_t srcSampleRate, int16_t srcChannels,
                       int16_t srcBitsPerSample, int32_t& cbPCMData) = 0;
  virtual int32_t Encode(const void* ptr, int32_t bytes) = 0;
  // Where the caller may build its next block of up to cBytes so that Encode
  // takes it from there without a copy; valid until the next call. Null:
  // use a buffer of the caller's own.
  virtual void* BlockArea(int32_t /*cBytes*/) { return nullptr; }

  // Why the target cannot take this input, naming its limit (see
  // EncoderLimits.h for the wording); empty when it can. Asked before Init;
  // touches nothing.
  virtual std::string Refusal(const EncoderInput& /*input*/) const { return {}; }
  // The longest join, in milliseconds, the target's file can hold of this
  // input; -1 when its length is not limited.
  virtual int64_t MostMilliseconds(const EncoderInput& /*input*/) const { return -1; }
  // What that length comes from, for the refusal: "a RIFF file's 4 GiB".
  virtual std::string LengthLimit() const { return {}; }
  // The join's length as its inputs' headers give it, told before Init: a
  // hint a target may size its file by, never a limit (a source may run
  // longer than its header says).
  virtual void ExpectMilliseconds(int64_t /*ms*/) {}
  // The fault that failed the last run; lCode 0 when none did.
  virtual EncoderFault Fault() const { return {}; }
};

} // namespace trackfuse
