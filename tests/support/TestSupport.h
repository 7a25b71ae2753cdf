#pragma once
// Fixtures for the suites: temporary folders, small WAVs written by hand,
// and the outside tools (sox, ffmpeg, ffprobe) used to make inputs and read
// outputs back.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace trackfuse::test {

using Bytes = std::vector<uint8_t>;

// A fresh folder, removed with everything in it at the end of the scope.
class TempDir {
public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
  std::string path_;
};

struct CommandResult {
  int exitCode = -1;
  std::string stdoutText;
};
// Runs sCommand through the shell; stderr goes to the test log.
CommandResult Run(const std::string& sCommand);
// Runs it and fails the current test (ADD_FAILURE) when it does not exit 0.
std::string RunOrFail(const std::string& sCommand);
// Quotes a text for the shell.
std::string Quote(const std::string& s);
// Fails the current test when a tool the suites rely on is missing.
bool HaveTool(const std::string& sName);

Bytes ReadFileBytes(const std::string& sPath);
void WriteFileBytes(const std::string& sPath, const Bytes& bytes);
bool PathExists(const std::string& sPath);
int64_t FileSizeOf(const std::string& sPath);

// A RIFF/WAVE file made chunk by chunk, so tests can build broken ones too.
class WavBuilder {
public:
  WavBuilder& Fmt(uint16_t wFormatTag, uint16_t nChannels, uint32_t nSamplesPerSec,
                  uint16_t wBitsPerSample);
  // Overrides the two derived fields after Fmt.
  WavBuilder& FmtFields(uint32_t nAvgBytesPerSec, uint16_t nBlockAlign);
  // A format chunk of exactly this many bytes (truncated or zero-padded).
  WavBuilder& FmtSize(uint32_t cbFmt);
  WavBuilder& Data(const Bytes& data);
  WavBuilder& Chunk(const std::string& id, const Bytes& contents);
  // Chunks are written in the order they were added; fmt first if added first.
  Bytes Build() const;
  void Write(const std::string& sPath) const { WriteFileBytes(sPath, Build()); }

private:
  Bytes fmt_;
  std::vector<std::pair<std::string, Bytes>> chunks_;
};

// Interleaved 16-bit stereo or mono samples: a sine of hz per channel
// (channel c at hz * (c + 1)), amplitude 0.5.
Bytes SinePcm16(uint32_t nSampleRate, uint16_t nChannels, uint32_t nFrames, double hz = 440.0);

// The contents of the first chunk called id in a RIFF/WAVE file, read with an
// independent little parser (cut at the end of the file); empty when absent.
Bytes WavChunk(const std::string& sPath, const std::string& id);
inline Bytes WavDataChunk(const std::string& sPath) { return WavChunk(sPath, "data"); }

// Makes a WAV with sox from a synthesized tone (hz and a fifth above it):
// sox -n -r RATE -c CH -b BITS EXTRA.
void SoxTone(const std::string& sPath, uint32_t nRate, uint16_t nChannels, uint16_t nBits,
             double seconds, const std::string& sExtra = "", double hz = 440);

// Interleaved little-endian 16-bit samples, and back.
std::vector<int16_t> Samples16(const Bytes& bytes);
Bytes Pcm16Bytes(const std::vector<int16_t>& samples);
// Normalised correlation of two signals over their common length, leaving
// out the first and last twentieth (resampler edges).
double Correlation(const std::vector<int16_t>& a, const std::vector<int16_t>& b);
// The largest difference between two runs of 16-bit samples over their
// common length.
int MaxDifference16(const Bytes& a, const Bytes& b);

// The parts one after the other.
Bytes Concat(std::initializer_list<Bytes> parts);
// cbLength bytes from cbFrom on, cut at the end of bytes.
Bytes Slice(const Bytes& bytes, size_t cbFrom, size_t cbLength);

// Decodes any file with ffmpeg to raw little-endian PCM of the given sample
// format ("s16le", "u8", ...), keeping rate and channels unless given.
Bytes FfmpegDecode(const std::string& sPath, const std::string& sFormat = "s16le",
                   uint32_t nRate = 0, uint16_t nChannels = 0);

// Decodes any file sox reads to raw signed 16-bit samples; sInputOptions go
// before the file (-r 8000 -c 1 for headerless VOX).
Bytes SoxDecode16(const std::string& sPath, const std::string& sInputOptions = "");

// How many file descriptors this process holds open.
int OpenDescriptorCount();

struct ProbedStream {
  std::string codec;
  uint32_t sampleRate = 0;
  uint16_t channels = 0;
  uint16_t bits = 0;
  double durationSeconds = 0;
};
// What ffprobe reads from the first audio stream.
ProbedStream Ffprobe(const std::string& sPath);

} // namespace trackfuse::test
