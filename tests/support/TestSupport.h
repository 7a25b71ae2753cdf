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
// The lines of a text, without their line ends.
std::vector<std::string> Lines(const std::string& sText);
// sCommand with {in} and {out} replaced by the quoted paths.
std::string ExpandCommand(std::string sCommand, const std::string& in, const std::string& out);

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

// A sample rate and channel count for the suites that run an encoder at
// every common rate, mono and stereo (8 to 48 kHz).
struct PcmLayout {
  uint32_t rate;
  uint16_t channels;
};
std::vector<PcmLayout> CommonRatesMonoAndStereo();
// "44100Stereo": a test name for the layout.
std::string NameOf(const PcmLayout& layout);

// Interleaved 16-bit white noise, the same for the same seed: input that
// keeps a lossy encoder busy (amplitude 0.5).
Bytes NoisePcm16(uint16_t nChannels, uint32_t nFrames, uint32_t nSeed = 1);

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

// What ffmpeg complains of while decoding the whole file; empty when clean.
std::string FfmpegComplaints(const std::string& sPath);

// As FfmpegDecode, the nth audio stream of the file (0 the first).
Bytes FfmpegDecodeAudioStream(const std::string& sPath, int nAudioStream,
                              const std::string& sFormat = "s16le");

// Decodes an Ogg Vorbis file with oggdec (libvorbisfile) to raw signed
// 16-bit little-endian PCM, trimmed to the stream's last granule position.
Bytes OggdecDecode(const std::string& sPath);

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

// One value ffprobe reports, by its -show_entries name ("format=bit_rate",
// "stream=bit_rate"); empty when it has none.
std::string FfprobeValue(const std::string& sPath, const std::string& sEntry);

// An Ogg page as an independent little parser reads it from a file.
struct OggPage {
  size_t offset = 0;
  size_t size = 0;   // header and body
  uint8_t flags = 0; // 1 continued, 2 first, 4 last page of its stream
  int64_t granule = 0;
  uint32_t serial = 0;
  uint32_t sequence = 0;
  int packetsEnded = 0; // packets whose last segment is on this page
};
// The pages one after the other from the start of the file; stops at the
// first bytes that are not a whole page.
std::vector<OggPage> OggPages(const Bytes& file);
// The bytes of the pages that carry the first nPackets packets.
size_t OggBytesThroughPacket(const std::vector<OggPage>& pages, int nPackets);

// Correlation (as above) of b shifted by the lag in 0..nMaxLag frames that
// matches a best: for decoders that keep a codec's delay in front.
double BestLagCorrelation(const std::vector<int16_t>& a, const std::vector<int16_t>& b,
                          size_t nMaxLag);
// The lag in 0..nMaxLag samples that BestLagCorrelation finds, with its correlation.
struct LagMatch {
  size_t lag;
  double correlation;
};
LagMatch BestLag(const std::vector<int16_t>& a, const std::vector<int16_t>& b, size_t nMaxLag);

// The value of one tag as ffprobe reads it, from the container (MP3's ID3)
// or else the stream (Ogg's comments); lower-case keys ("title",
// "comment"), line breaks and all; empty when there is none.
std::string FfprobeTag(const std::string& sPath, const std::string& sKey);

// What mp3val says of an MP3 file: its WARNING and ERROR lines, empty when clean.
std::string Mp3valProblems(const std::string& sPath);
// What ogginfo says of an Ogg file when it warns or fails, empty when clean.
std::string OgginfoProblems(const std::string& sPath);

// The MPEG audio frames of an MP3 file, walked with an independent little
// parser: after an ID3v2 tag, up to an ID3v1 tag or the first bytes that are
// not a frame.
struct Mp3Frames {
  size_t lFirstFrame = 0;     // offset of the first frame
  size_t cbAudio = 0;         // bytes of the frames walked
  size_t nFrames = 0;         // frames walked, a VBR header frame included
  std::string headerTag;      // "Xing" or "Info" when the first frame is one, else empty
  uint32_t nHeaderFrames = 0; // the frame count that header gives
  uint32_t nSampleRate = 0;
  uint32_t nSamplesPerFrame = 0;
  std::vector<uint32_t> bitrates; // kbit/s of every frame
};
Mp3Frames ScanMp3Frames(const std::string& sPath);

// Compiles a C source into a shared library in sDir; its path, empty (and a
// failure) when the compiler refused. For stand-ins of a bound library that
// fail on purpose.
std::string BuildSharedLibrary(const std::string& sDir, const std::string& sName,
                               const std::string& sSource);

// One value of a section ("General", "Audio") of what
// `mediainfo --Output=JSON` prints for a file; empty when it has none.
std::string MediainfoValue(const std::string& sPath, const std::string& sSection,
                           const std::string& sKey);

// A top-level object of an ASF header, read with an independent little
// parser: its GUID as text ("75B22633-668E-11CF-A6D9-00AA0062CE6C"), where
// it starts in the file and its size.
struct AsfObject {
  std::string guid;
  size_t offset = 0;
  uint64_t size = 0;
};
// The Header Object's children in file order, then the objects after the
// header; stops at the first bytes that are not a whole object.
std::vector<AsfObject> AsfObjects(const Bytes& file);
// The Header Object's own size and child count (0 when not ASF).
uint64_t AsfHeaderSize(const Bytes& file);
uint32_t AsfHeaderChildCount(const Bytes& file);
// The GUIDs of the ASF objects the suites look at.
inline constexpr const char* kAsfFileProperties = "8CABDCA1-A947-11CF-8EE4-00C00C205365";
inline constexpr const char* kAsfContentDescription = "75B22633-668E-11CF-A6D9-00AA0062CE6C";
inline constexpr const char* kAsfExtendedContentDescription =
    "D2D0A440-E307-11D2-97F0-00A0C95EA850";
inline constexpr const char* kAsfData = "75B22636-668E-11CF-A6D9-00AA0062CE6C";

// jmac, the Java Monkey's Audio codec, as an oracle. It exits 0 whatever
// happens, so a run fails when it printed an exception (or made no file);
// what it printed then goes to the test log.
// nLevel 1 (fast) to 5 (insane).
bool JmacCompress(const std::string& sWav, const std::string& sApe, int nLevel);
bool JmacDecompress(const std::string& sApe, const std::string& sWav);
// Checks the file's checksums by decoding it.
bool JmacVerify(const std::string& sApe);

// A Monkey's Audio file (3980 and later) as its readers find it, read back
// with an independent little parser of its descriptor and header, with jmac
// and with ffmpeg. Fails the current test (ADD_FAILURE) unless jmac's check
// passes, both decode it without a message to the blocks the header counts,
// and both give the same PCM; what they decode is in sScratch.wav and .raw.
struct ApeReadBack {
  uint32_t nFrames = 0;
  uint64_t nBlocks = 0;
  // The lengths the descriptor gives, and an APE tag at the end, make up the
  // whole file.
  bool bSizesMatchFile = false;
  Bytes pcm;
};
ApeReadBack ReadBackApe(const std::string& sApe, const std::string& sScratch);

// While it lives, files this process writes cannot grow past cbLimit bytes:
// writes beyond fail (EFBIG) as on a full disk.
class ScopedFileSizeLimit {
public:
  explicit ScopedFileSizeLimit(uint64_t cbLimit);
  ~ScopedFileSizeLimit();
  ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
  ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;

private:
  uint64_t cbOldSoft_ = 0;
  void (*oldHandler_)(int) = nullptr;
};

} // namespace trackfuse::test
