/*
 * Gives the suites their ground truth by two routes: outside tools started through the shell, and
 * small byte-level parsers and builders that share no code with those tools. Tool calls go through
 * Run, with paths passed through Quote; a failed call usually marks the current test with
 * ADD_FAILURE and still returns what was printed, so callers carry on with possibly empty data.
 * The parsers take whole files in memory, check lengths before reading fields, and stop at the
 * first thing that does not fit. The comparison helpers work on interleaved 16-bit samples, and
 * ReadBackApe joins both routes for one format.
 */
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <random>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <span>
#include <sstream>

namespace trackfuse::test {

namespace {
// Low byte first: 0x1234 is appended as 34 12.
void PutLE16(Bytes& b, uint16_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
void PutLE32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i)
    b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
// Four bytes must be readable at p; the callers check the length first. The casts come before the
// shifts because a byte of 0x80 or more shifted by 24 would not fit in an int.
uint32_t GetBE32(const uint8_t* p) {
  return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
         (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
}
uint32_t GetLE32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
} // namespace

TempDir::TempDir() {
  // The six X's must end the text, and the buffer must be writable: mkdtemp fills in the unique
  // name in place, so path_ is taken from it after the call.
  std::string pattern = (std::filesystem::temp_directory_path() / "trackfuse-test-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code overload reports a failed removal in ec instead of throwing; an exception
  // leaving a destructor would end the process.
  std::filesystem::remove_all(path_, ec);
}

CommandResult Run(const std::string& sCommand) {
  CommandResult result;
  FILE* pipe = popen(sCommand.c_str(), "r");
  // A pipe that cannot be opened leaves the defaults, exit code -1 and no text, so callers see an
  // ordinary failed command.
  if (!pipe) return result;
  char buf[4096];
  size_t n;
  // Appending by count keeps zero bytes, which raw PCM is full of. The output is drained before
  // pclose, so the command cannot stay blocked on a full pipe while we wait for it.
  while ((n = fread(buf, 1, sizeof buf, pipe)) > 0)
    result.stdoutText.append(buf, n);
  int status = pclose(pipe);
  // An end by signal has no exit code and becomes -1. A command the shell cannot find arrives here
  // as 127.
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

std::string RunOrFail(const std::string& sCommand) {
  CommandResult r = Run(sCommand);
  // ADD_FAILURE does not leave the function, so the output gathered so far is still returned and
  // the test goes on.
  if (r.exitCode != 0) ADD_FAILURE() << "command failed (" << r.exitCode << "): " << sCommand;
  return r.stdoutText;
}

std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) {
    // Nothing can be escaped inside single quotes, so the quote is closed, an escaped one added,
    // and the quoting reopened: it's becomes 'it'\''s'.
    if (c == '\'')
      q += "'\\''";
    else
      q += c;
  }
  return q + "'";
}

bool HaveTool(const std::string& sName) {
  // "command -v" is built into the shell, which is why the lookup goes through Run; its exit code
  // alone answers the question.
  bool found = Run("command -v " + Quote(sName) + " >/dev/null 2>&1").exitCode == 0;
  if (!found) ADD_FAILURE() << "tool not installed: " << sName << " (./build.sh test installs it)";
  return found;
}

std::vector<std::string> Lines(const std::string& sText) {
  std::vector<std::string> lines;
  std::istringstream in(sText);
  // A final line end adds no empty line, but empty lines in between are kept: "a\n\nb\n" gives
  // "a", "" and "b".
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

// The paths go in already quoted, so a template must leave its placeholders bare, as in "tool {in}
// {out}"; quotes around them would cancel the ones added here.
std::string ExpandCommand(std::string sCommand, const std::string& in, const std::string& out) {
  for (const auto& [key, value] : {std::pair{"{in}", in}, std::pair{"{out}", out}})
    for (size_t at = sCommand.find(key); at != std::string::npos; at = sCommand.find(key, at + 1))
      sCommand.replace(at, std::string(key).size(), Quote(value));
  return sCommand;
}

// A file that cannot be opened reads as empty, so a caller that must tell the two apart needs
// PathExists or FileSizeOf.
Bytes ReadFileBytes(const std::string& sPath) {
  std::ifstream in(sPath, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), {});
}

void WriteFileBytes(const std::string& sPath, const Bytes& bytes) {
  std::ofstream out(sPath, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// stat follows symbolic links, so a link whose target is gone counts as absent.
bool PathExists(const std::string& sPath) {
  struct stat st;
  return stat(sPath.c_str(), &st) == 0;
}

int64_t FileSizeOf(const std::string& sPath) {
  struct stat st;
  // -1 sets a missing file apart from an empty one, which gives 0.
  return stat(sPath.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
}

WavBuilder& WavBuilder::Fmt(uint16_t wFormatTag, uint16_t nChannels, uint32_t nSamplesPerSec,
                            uint16_t wBitsPerSample) {
  // The division comes first and drops fractions: 16 bits in stereo give 4, but 4 bits in mono
  // give 0. Formats with less than a byte per sample need FmtFields to set real values.
  uint16_t nBlockAlign = static_cast<uint16_t>(wBitsPerSample / 8 * nChannels);
  fmt_.clear();
  PutLE16(fmt_, wFormatTag);
  PutLE16(fmt_, nChannels);
  PutLE32(fmt_, nSamplesPerSec);
  // The average byte rate: 44100 Hz with a block of 4 bytes gives 176400.
  PutLE32(fmt_, nSamplesPerSec * nBlockAlign);
  PutLE16(fmt_, nBlockAlign);
  PutLE16(fmt_, wBitsPerSample);
  // The empty contents only mark the place of the format chunk. Build puts fmt_ there, so
  // FmtFields and FmtSize still take effect when called after other chunks were added.
  chunks_.emplace_back("fmt ", Bytes{});
  return *this;
}

// Overwrites bytes 8 to 13 in place, so fmt_ must already hold at least 14 bytes: call Fmt before,
// and shorten with FmtSize after.
WavBuilder& WavBuilder::FmtFields(uint32_t nAvgBytesPerSec, uint16_t nBlockAlign) {
  for (int i = 0; i < 4; ++i)
    fmt_[8 + i] = static_cast<uint8_t>(nAvgBytesPerSec >> (8 * i));
  fmt_[12] = static_cast<uint8_t>(nBlockAlign);
  fmt_[13] = static_cast<uint8_t>(nBlockAlign >> 8);
  return *this;
}

WavBuilder& WavBuilder::FmtSize(uint32_t cbFmt) {
  // Fmt leaves 16 bytes; a size of 18 adds two zero bytes, and 14 cuts off the bits per sample.
  fmt_.resize(cbFmt, 0);
  return *this;
}

WavBuilder& WavBuilder::Data(const Bytes& data) { return Chunk("data", data); }

WavBuilder& WavBuilder::Chunk(const std::string& id, const Bytes& contents) {
  chunks_.emplace_back(id, contents);
  return *this;
}

Bytes WavBuilder::Build() const {
  Bytes body;
  for (const auto& [id, contents] : chunks_) {
    // An empty "fmt " entry stands for fmt_. One added through Chunk with contents of its own is
    // written as given, which allows a second or a damaged format chunk.
    const Bytes& c = id == "fmt " && contents.empty() ? fmt_ : contents;
    body.insert(body.end(), id.begin(), id.end());
    PutLE32(body, static_cast<uint32_t>(c.size()));
    body.insert(body.end(), c.begin(), c.end());
    // RIFF chunks start at even offsets. The pad byte is not part of the size written above: 3
    // bytes of contents have size 3 and take up 4.
    if (c.size() % 2) body.push_back(0);
  }
  Bytes out{'R', 'I', 'F', 'F'};
  // The RIFF size counts the "WAVE" id and the chunks but not its own first 8 bytes. A 16-byte
  // format and 4 bytes of data make a body of 24 + 12 = 36, a size of 40 and a file of 48 bytes.
  PutLE32(out, static_cast<uint32_t>(body.size() + 4));
  out.insert(out.end(), {'W', 'A', 'V', 'E'});
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

Bytes SinePcm16(uint32_t nSampleRate, uint16_t nChannels, uint32_t nFrames, double hz) {
  Bytes out;
  // Widened to size_t before multiplying, so long signals do not wrap in 32 bits.
  out.reserve(size_t{nFrames} * nChannels * 2);
  for (uint32_t i = 0; i < nFrames; ++i)
    for (uint16_t c = 0; c < nChannels; ++c) {
      double v = 0.5 * std::sin(2 * M_PI * hz * (c + 1) * i / nSampleRate);
      // Goes through int16_t first, so negative samples keep their two's complement bits: -2 is
      // stored as FE FF.
      PutLE16(out, static_cast<uint16_t>(static_cast<int16_t>(std::lrint(v * 32767))));
    }
  return out;
}

Bytes WavChunk(const std::string& sPath, const std::string& id) {
  Bytes file = ReadFileBytes(sPath);
  // Only the length is checked, not the RIFF and WAVE ids. An id that is not four characters long
  // cannot match and gives an empty result.
  if (file.size() < 12 || id.size() != 4) return {};
  size_t pos = 12;
  while (pos + 8 <= file.size()) {
    uint32_t size = GetLE32(&file[pos + 4]);
    if (std::equal(id.begin(), id.end(), file.begin() + static_cast<long>(pos))) {
      // A declared size that runs past the end of the file is cut there, so a truncated file still
      // yields the bytes it has.
      size_t end = std::min(file.size(), pos + 8 + size_t{size});
      return Bytes(file.begin() + static_cast<long>(pos + 8),
                   file.begin() + static_cast<long>(end));
    }
    // Steps over the 8-byte chunk header, the contents and the pad byte of an odd size: a size of
    // 3 moves on by 12.
    pos += 8 + size_t{size} + (size & 1);
  }
  return {};
}

// sExtra goes into the command unquoted so that it can hold several options; text with special
// characters must be quoted by the caller. A failed sox run marks the test.
void SoxTone(const std::string& sPath, uint32_t nRate, uint16_t nChannels, uint16_t nBits,
             double seconds, const std::string& sExtra, double hz) {
  std::ostringstream cmd;
  cmd << "sox -q -n -r " << nRate << " -c " << nChannels << " -b " << nBits << " " << sExtra << " "
      << Quote(sPath) << " synth " << seconds << " sine " << hz << " sine " << hz * 1.5
      << " gain -3";
  RunOrFail(cmd.str());
}

std::vector<PcmLayout> CommonRatesMonoAndStereo() {
  std::vector<PcmLayout> layouts;
  // Seven rates with two channel counts each give 14 layouts, mono before stereo at each rate.
  for (uint32_t rate : {8000u, 11025u, 16000u, 22050u, 32000u, 44100u, 48000u})
    for (uint16_t channels : {uint16_t{1}, uint16_t{2}})
      layouts.push_back({rate, channels});
  return layouts;
}

std::string NameOf(const PcmLayout& layout) {
  // Any channel count other than 1 is named Stereo, so names are only distinct for mono and stereo
  // layouts.
  return std::to_string(layout.rate) + (layout.channels == 1 ? "Mono" : "Stereo");
}

Bytes NoisePcm16(uint16_t nChannels, uint32_t nFrames, uint32_t nSeed) {
  std::mt19937 generator(nSeed);
  // The standard fixes the numbers mt19937 produces but not how this distribution maps them. The
  // same seed therefore repeats within one standard library, not necessarily across different
  // ones, so expected values should not be hard-coded.
  std::uniform_int_distribution<int> sample(-16384, 16383);
  Bytes out;
  out.reserve(size_t{nFrames} * nChannels * 2);
  for (size_t i = 0; i < size_t{nFrames} * nChannels; ++i)
    PutLE16(out, static_cast<uint16_t>(static_cast<int16_t>(sample(generator))));
  return out;
}

std::vector<int16_t> Samples16(const Bytes& bytes) {
  // An odd last byte is dropped: 5 bytes give 2 samples.
  std::vector<int16_t> samples(bytes.size() / 2);
  for (size_t i = 0; i < samples.size(); ++i)
    samples[i] = static_cast<int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
  return samples;
}

Bytes Pcm16Bytes(const std::vector<int16_t>& samples) {
  Bytes bytes;
  bytes.reserve(samples.size() * 2);
  for (int16_t v : samples) {
    bytes.push_back(static_cast<uint8_t>(v));
    bytes.push_back(static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8));
  }
  return bytes;
}

// Extra samples in the longer run are ignored, and an empty run gives 0, so a caller that cares
// must compare the lengths as well. The subtraction is done in int, where even 32767 - (-32768) =
// 65535 fits.
int MaxDifference16(const Bytes& a, const Bytes& b) {
  const auto x = Samples16(a), y = Samples16(b);
  int worst = 0;
  for (size_t i = 0; i < std::min(x.size(), y.size()); ++i)
    worst = std::max(worst, std::abs(x[i] - y[i]));
  return worst;
}

namespace {
double CorrelationOf(std::span<const int16_t> a, std::span<const int16_t> b) {
  const size_t n = std::min(a.size(), b.size());
  double ab = 0, aa = 0, bb = 0;
  // With n = 1000 the sums cover samples 50 to 949; below 20 samples nothing is left out.
  for (size_t i = n / 20; i < n - n / 20; ++i) {
    ab += double(a[i]) * b[i];
    aa += double(a[i]) * a[i];
    bb += double(b[i]) * b[i];
  }
  // Silence in either signal gives 0 instead of a division by zero. The means are not subtracted,
  // so a constant offset counts as part of the signal. Scaling one signal by a positive factor
  // does not change the result.
  return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0;
}
} // namespace

double Correlation(const std::vector<int16_t>& a, const std::vector<int16_t>& b) {
  return CorrelationOf(a, b);
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts)
    out.insert(out.end(), p.begin(), p.end());
  return out;
}

Bytes Slice(const Bytes& bytes, size_t cbFrom, size_t cbLength) {
  // cbFrom is limited first so that the subtraction below cannot wrap. Of 10 bytes, 5 from offset
  // 8 give 2, and any from offset 12 give none.
  cbFrom = std::min(cbFrom, bytes.size());
  cbLength = std::min(cbLength, bytes.size() - cbFrom);
  const auto first = bytes.begin() + static_cast<std::ptrdiff_t>(cbFrom);
  return Bytes(first, first + static_cast<std::ptrdiff_t>(cbLength));
}

Bytes FfmpegDecode(const std::string& sPath, const std::string& sFormat, uint32_t nRate,
                   uint16_t nChannels) {
  std::ostringstream cmd;
  // One name serves as both container and codec: "s16le" selects the raw format s16le and the
  // codec pcm_s16le. -nostdin keeps ffmpeg from reading the test's own input.
  cmd << "ffmpeg -v error -nostdin -i " << Quote(sPath) << " -f " << sFormat << " -acodec pcm_"
      << sFormat;
  if (nRate) cmd << " -ar " << nRate;
  if (nChannels) cmd << " -ac " << nChannels;
  cmd << " -";
  CommandResult r = Run(cmd.str());
  if (r.exitCode != 0) ADD_FAILURE() << "ffmpeg could not decode " << sPath;
  return Bytes(r.stdoutText.begin(), r.stdoutText.end());
}

std::string FfmpegComplaints(const std::string& sPath) {
  // Stderr is sent into the pipe because that is where ffmpeg writes its messages; the null output
  // discards the decoded sound. The exit code is not looked at, just the text.
  return Run("ffmpeg -nostdin -v error -i " + Quote(sPath) + " -f null - 2>&1").stdoutText;
}

Bytes FfmpegDecodeAudioStream(const std::string& sPath, int nAudioStream,
                              const std::string& sFormat) {
  CommandResult r = Run("ffmpeg -v error -nostdin -i " + Quote(sPath) +
                        " -map 0:a:" + std::to_string(nAudioStream) + " -f " + sFormat +
                        " -acodec pcm_" + sFormat + " -");
  if (r.exitCode != 0) ADD_FAILURE() << "ffmpeg could not decode " << sPath;
  return Bytes(r.stdoutText.begin(), r.stdoutText.end());
}

Bytes OggdecDecode(const std::string& sPath) {
  // -R leaves out the WAV header; -b 16, -e 0 and -s 1 ask for 16 bits, little-endian and signed,
  // the layout Samples16 expects.
  CommandResult r = Run("oggdec -Q -R -b 16 -e 0 -s 1 -o - " + Quote(sPath));
  if (r.exitCode != 0) ADD_FAILURE() << "oggdec could not decode " << sPath;
  return Bytes(r.stdoutText.begin(), r.stdoutText.end());
}

Bytes SoxDecode16(const std::string& sPath, const std::string& sInputOptions) {
  CommandResult r =
      Run("sox -q " + sInputOptions + " " + Quote(sPath) + " -t s16 -e signed-integer -L -");
  if (r.exitCode != 0) ADD_FAILURE() << "sox could not decode " << sPath;
  return Bytes(r.stdoutText.begin(), r.stdoutText.end());
}

int OpenDescriptorCount() {
  int n = 0;
  // Listing the folder itself takes a descriptor, which is counted too. The number is meant for
  // comparing two calls, where that extra one cancels out. /proc/self/fd is specific to Linux.
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
    ++n;
  return n;
}

ProbedStream Ffprobe(const std::string& sPath) {
  CommandResult r = Run("ffprobe -v error -select_streams a:0 -show_entries "
                        "stream=codec_name,sample_rate,channels,bits_per_sample,duration "
                        "-of default=noprint_wrappers=1 " +
                        Quote(sPath));
  ProbedStream s;
  if (r.exitCode != 0) {
    ADD_FAILURE() << "ffprobe could not read " << sPath;
    return s;
  }
  std::istringstream in(r.stdoutText);
  std::string line;
  while (std::getline(in, line)) {
    auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string key = line.substr(0, eq), value = line.substr(eq + 1);
    if (key == "codec_name") s.codec = value;
    // ffprobe prints N/A for a value it does not know. Skipping it leaves the default 0, where
    // stoul or stod would throw.
    if (value == "N/A") continue;
    if (key == "sample_rate") s.sampleRate = static_cast<uint32_t>(std::stoul(value));
    if (key == "channels") s.channels = static_cast<uint16_t>(std::stoul(value));
    if (key == "bits_per_sample") s.bits = static_cast<uint16_t>(std::stoul(value));
    if (key == "duration") s.durationSeconds = std::stod(value);
  }
  return s;
}

std::string FfprobeValue(const std::string& sPath, const std::string& sEntry) {
  CommandResult r = Run("ffprobe -v error -select_streams a:0 -show_entries " + Quote(sEntry) +
                        " -of default=noprint_wrappers=1:nokey=1 " + Quote(sPath));
  if (r.exitCode != 0) ADD_FAILURE() << "ffprobe could not read " << sPath;
  // Takes the first line alone, or the whole text when there is no line end.
  std::string value = r.stdoutText.substr(0, r.stdoutText.find('\n'));
  return value == "N/A" ? "" : value;
}

std::vector<OggPage> OggPages(const Bytes& file) {
  std::vector<OggPage> pages;
  size_t pos = 0;
  // A page starts with 27 fixed bytes, the last of which counts the segments; a table with one
  // length byte per segment follows, then the body.
  while (pos + 27 <= file.size() && std::equal(file.begin() + static_cast<long>(pos),
                                               file.begin() + static_cast<long>(pos) + 4, "OggS")) {
    const uint8_t* p = &file[pos];
    const size_t nSegments = p[26];
    if (pos + 27 + nSegments > file.size()) break;
    OggPage page;
    page.offset = pos;
    page.flags = p[5];
    uint64_t granule = 0;
    for (int i = 7; i >= 0; --i)
      granule = (granule << 8) | p[6 + i];
    // The eight bytes are little-endian, hence the loop from high to low. The signed type turns
    // all bits set into -1, which Ogg uses for a page on which no packet ends.
    page.granule = static_cast<int64_t>(granule);
    page.serial = GetLE32(p + 14);
    page.sequence = GetLE32(p + 18);
    size_t cbBody = 0;
    for (size_t i = 0; i < nSegments; ++i) {
      cbBody += p[27 + i];
      // A packet runs on while its segments are 255 long, and a shorter one ends it. 600 bytes are
      // stored as 255, 255, 90, and 510 as 255, 255, 0, so a length of 0 also ends a packet.
      if (p[27 + i] < 255) ++page.packetsEnded;
    }
    page.size = 27 + nSegments + cbBody;
    if (pos + page.size > file.size()) break;
    pages.push_back(page);
    pos += page.size;
  }
  return pages;
}

// Counts whole pages from the first one on. If page one ends 1 packet and page two ends 5, asking
// for 3 gives the size of both pages. With fewer packets than asked for, it is the size of all
// pages; streams are not told apart by serial.
size_t OggBytesThroughPacket(const std::vector<OggPage>& pages, int nPackets) {
  size_t cb = 0;
  int nEnded = 0;
  for (const OggPage& page : pages) {
    if (nEnded >= nPackets) break;
    cb += page.size;
    nEnded += page.packetsEnded;
  }
  return cb;
}

LagMatch BestLag(const std::vector<int16_t>& a, const std::vector<int16_t>& b, size_t nMaxLag) {
  LagMatch best{0, -1};
  const std::span<const int16_t> whole(b);
  for (size_t lag = 0; lag <= nMaxLag && lag < b.size(); ++lag) {
    const double c = CorrelationOf(a, whole.subspan(lag));
    // The strict comparison keeps the smallest lag among equals. An empty b never enters the loop
    // and leaves lag 0 with correlation -1.
    if (c > best.correlation) best = {lag, c};
  }
  return best;
}

double BestLagCorrelation(const std::vector<int16_t>& a, const std::vector<int16_t>& b,
                          size_t nMaxLag) {
  return BestLag(a, b, nMaxLag).correlation;
}

std::string FfprobeTag(const std::string& sPath, const std::string& sKey) {
  // The container's tags win; the stream is asked only when they give nothing, which includes a
  // tag that is present but empty.
  for (const char* szLevel : {"format_tags=", "stream_tags="}) {
    CommandResult r =
        Run("ffprobe -v error -select_streams a:0 -show_entries " + Quote(szLevel + sKey) +
            " -of default=noprint_wrappers=1:nokey=1 " + Quote(sPath));
    if (r.exitCode != 0) ADD_FAILURE() << "ffprobe could not read " << sPath;
    std::string value = r.stdoutText;
    // Removes just the one line end ffprobe adds, so line ends inside the tag survive.
    if (!value.empty() && value.back() == '\n') value.pop_back();
    if (!value.empty()) return value;
  }
  return "";
}

std::string Mp3valProblems(const std::string& sPath) {
  CommandResult r = Run("mp3val " + Quote(sPath) + " 2>&1");
  std::istringstream in(r.stdoutText);
  std::string line, problems;
  while (std::getline(in, line))
    if (line.find("WARNING") != std::string::npos || line.find("ERROR") != std::string::npos)
      problems += line + "\n";
  // Without this line a run that failed without a WARNING or ERROR, such as a missing tool, would
  // look like a file without problems.
  if (r.exitCode != 0) problems += "mp3val exited " + std::to_string(r.exitCode) + "\n";
  return problems;
}

std::string OgginfoProblems(const std::string& sPath) {
  const CommandResult r = Run("ogginfo " + Quote(sPath) + " 2>&1");
  std::string lower = r.stdoutText;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  // The search runs on a lower-case copy so that capitals do not matter, while the caller gets the
  // text as printed.
  const bool bClean = r.exitCode == 0 && lower.find("warning") == std::string::npos &&
                      lower.find("error") == std::string::npos;
  return bClean ? "" : r.stdoutText;
}

namespace {

// What the four header bytes say about one frame. cbFrame is the distance to the next header, so
// it includes the header itself and the padding byte.
struct MpegHeader {
  uint32_t nBitrate = 0; // kbit/s
  uint32_t nSampleRate = 0;
  uint32_t nSamplesPerFrame = 0;
  size_t cbFrame = 0;
  size_t cbSideInfo = 0;
  bool bCrc = false;
};

// A layer III frame header, or nothing.
bool ParseMpegHeader(const uint8_t* p, MpegHeader& h) {
  // The first 11 bits of a frame header are all set; four bytes must be readable at p.
  if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0) return false;
  const int version = (p[1] >> 3) & 3; // 0: 2.5, 2: 2, 3: 1
  const int layer = (p[1] >> 1) & 3;   // 1: III
  if (version == 1 || layer != 1) return false;
  const int iBitrate = p[2] >> 4, iRate = (p[2] >> 2) & 3, padding = (p[2] >> 1) & 1;
  // Bitrate index 0 means free format, whose frame length cannot be computed from the header; 15
  // and rate index 3 are not valid values.
  if (iBitrate == 0 || iBitrate == 15 || iRate == 3) return false;
  static constexpr uint32_t kMpeg1[] = {0,   32,  40,  48,  56,  64,  80, 96,
                                        112, 128, 160, 192, 224, 256, 320};
  static constexpr uint32_t kMpeg2[] = {0,  8,  16, 24,  32,  40,  48, 56,
                                        64, 80, 96, 112, 128, 144, 160};
  static constexpr uint32_t kRates[] = {44100, 48000, 32000};
  const bool bMpeg1 = version == 3;
  h.nBitrate = bMpeg1 ? kMpeg1[iBitrate] : kMpeg2[iBitrate];
  // The table holds the MPEG-1 rates. MPEG-2 halves them and 2.5 quarters them: 44100, 22050,
  // 11025.
  h.nSampleRate = kRates[iRate] / (version == 3 ? 1 : version == 2 ? 2 : 4);
  h.nSamplesPerFrame = bMpeg1 ? 1152 : 576;
  // The product is formed before the division so that just the final result is rounded down. 128
  // kbit/s at 44100 Hz gives 144 * 128000 / 44100 = 417 bytes, or 418 with padding.
  h.cbFrame = (bMpeg1 ? 144 : 72) * h.nBitrate * 1000 / h.nSampleRate + padding;
  const bool bMono = (p[3] >> 6) == 3;
  h.cbSideInfo = bMpeg1 ? (bMono ? 17 : 32) : (bMono ? 9 : 17);
  // The bit is inverted: 0 means that a CRC follows the header.
  h.bCrc = !(p[1] & 1);
  return true;
}

} // namespace

Mp3Frames ScanMp3Frames(const std::string& sPath) {
  const Bytes file = ReadFileBytes(sPath);
  Mp3Frames scan;
  size_t pos = 0;
  if (file.size() >= 10 && std::equal(file.begin(), file.begin() + 3, "ID3")) {
    uint32_t size = 0;
    // The tag size has 7 bits in each byte: 00 00 02 01 is 2 * 128 + 1 = 257. It leaves out the
    // tag's own 10-byte header, so the first frame is expected at 267.
    for (int i = 6; i < 10; ++i)
      size = (size << 7) | (file[i] & 0x7F);
    pos = 10 + size;
  }
  size_t end = file.size();
  if (end >= 128 && std::equal(file.end() - 128, file.end() - 125, "TAG")) end -= 128;
  scan.lFirstFrame = pos;
  MpegHeader h;
  // Stops at a frame that does not fit whole before end. A tag size pointing past the end also
  // stops it here, with no frames and cbAudio 0.
  while (pos + 4 <= end && ParseMpegHeader(&file[pos], h) && pos + h.cbFrame <= end) {
    if (scan.nFrames == 0) {
      scan.nSampleRate = h.nSampleRate;
      scan.nSamplesPerFrame = h.nSamplesPerFrame;
      // LAME puts the header right after the side information even when a
      // CRC follows the frame header, and mp3val reads it there.
      for (size_t cbCrc : {size_t{0}, size_t{h.bCrc ? 2u : 0u}}) {
        const size_t lTag = pos + 4 + cbCrc + h.cbSideInfo;
        // Twelve bytes are needed: the id, the flags and the frame count. Once a tag is found the
        // second position is skipped; without a CRC both positions are the same, 36 for MPEG-1
        // stereo.
        if (lTag + 12 > end || !scan.headerTag.empty()) continue;
        const std::string id(file.begin() + static_cast<long>(lTag),
                             file.begin() + static_cast<long>(lTag + 4));
        if (id == "Xing" || id == "Info") {
          scan.headerTag = id;
          // The flags are big-endian, so their lowest byte is the last of the four. Its bit 0 says
          // that the frame count comes next.
          if (file[lTag + 7] & 1) scan.nHeaderFrames = GetBE32(&file[lTag + 8]);
        }
      }
    }
    scan.bitrates.push_back(h.nBitrate);
    ++scan.nFrames;
    pos += h.cbFrame;
  }
  scan.cbAudio = pos - scan.lFirstFrame;
  return scan;
}

std::string BuildSharedLibrary(const std::string& sDir, const std::string& sName,
                               const std::string& sSource) {
  const std::string sSourcePath = sDir + "/" + sName + ".c";
  const std::string sLibrary = sDir + "/lib" + sName + ".so";
  // The source stays beside the library in sDir, which must exist already; a TempDir clears away
  // both.
  WriteFileBytes(sSourcePath, Bytes(sSource.begin(), sSource.end()));
  if (Run("cc -shared -fPIC -o " + Quote(sLibrary) + " " + Quote(sSourcePath)).exitCode != 0) {
    ADD_FAILURE() << "cc could not build " << sLibrary;
    return "";
  }
  return sLibrary;
}

// The limit holds for the whole process, other threads included, and commands started meanwhile
// inherit it.
ScopedFileSizeLimit::ScopedFileSizeLimit(uint64_t cbLimit) {
  // Without this the first write past the limit ends the process.
  oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
  rlimit limit{};
  getrlimit(RLIMIT_FSIZE, &limit);
  cbOldSoft_ = limit.rlim_cur;
  // Lowers the soft limit alone. The hard limit stays as read, because an ordinary process could
  // not raise it again afterwards.
  limit.rlim_cur = cbLimit;
  if (setrlimit(RLIMIT_FSIZE, &limit) != 0) ADD_FAILURE() << "cannot limit the file size";
}

// The limit goes back before the signal handler; the other way round, a write in between could
// still raise the signal with its old action. Nested limits must end in reverse order, as scopes
// do.
ScopedFileSizeLimit::~ScopedFileSizeLimit() {
  rlimit limit{};
  getrlimit(RLIMIT_FSIZE, &limit);
  limit.rlim_cur = cbOldSoft_;
  setrlimit(RLIMIT_FSIZE, &limit);
  std::signal(SIGXFSZ, oldHandler_);
}

namespace {

// The text of a JSON string starting at the quote at pos; escapes resolved
// for the characters mediainfo escapes (quote, backslash, slash, \uXXXX).
std::string JsonString(const std::string& json, size_t pos) {
  std::string out;
  for (size_t i = pos + 1; i < json.size() && json[i] != '"'; ++i) {
    if (json[i] != '\\' || i + 1 >= json.size()) {
      out += json[i];
      continue;
    }
    const char e = json[++i];
    if (e == 'u' && i + 4 < json.size()) {
      // The code point is written out as UTF-8: 00E9 becomes C3 A9, and 20AC becomes E2 82 AC.
      const auto cp = static_cast<uint32_t>(std::stoul(json.substr(i + 1, 4), nullptr, 16));
      i += 4;
      if (cp < 0x80) {
        out += static_cast<char>(cp);
      } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
      } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
      }
    } else {
      out += e == 'n' ? '\n' : e == 't' ? '\t' : e;
    }
  }
  return out;
}

uint64_t GetLE64(const uint8_t* p) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i)
    v = (v << 8) | p[i];
  return v;
}

// The first three fields are stored little-endian and the last eight bytes in order, so 30 26 B2
// 75 at the start reads 75B22630. The text is upper-case, and constants compared with it must be
// too. Its 36 characters and the final zero fit the buffer.
std::string GuidText(const uint8_t* p) {
  char text[40];
  std::snprintf(text, sizeof text, "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X", GetLE32(p),
                p[4] | (p[5] << 8), p[6] | (p[7] << 8), p[8], p[9], p[10], p[11], p[12], p[13],
                p[14], p[15]);
  return text;
}

constexpr const char* kAsfHeader = "75B22630-668E-11CF-A6D9-00AA0062CE6C";

} // namespace

std::string MediainfoValue(const std::string& sPath, const std::string& sSection,
                           const std::string& sKey) {
  const CommandResult r = Run("mediainfo --Output=JSON " + Quote(sPath));
  if (r.exitCode != 0) ADD_FAILURE() << "mediainfo could not read " << sPath;
  const std::string& json = r.stdoutText;
  // "@type": "General" opens a section; its keys follow until the brace.
  for (size_t at = json.find("\"@type\""); at != std::string::npos;
       at = json.find("\"@type\"", at + 1)) {
    const size_t typeQuote = json.find('"', json.find(':', at));
    if (typeQuote == std::string::npos || JsonString(json, typeQuote) != sSection) continue;
    // The section is taken to end at the first closing brace, so a key after a nested object would
    // not be found. Only the first section of the wanted type is searched; for two audio tracks
    // that is the first.
    const size_t sectionEnd = json.find('}', at);
    const size_t key = json.find("\"" + sKey + "\"", at);
    if (key == std::string::npos || key > sectionEnd) return "";
    // Starts past the key and its two quotes, then finds the colon and the quote that opens the
    // value. This relies on the value being a JSON string, not a bare number.
    const size_t quote = json.find('"', json.find(':', key + sKey.size() + 2));
    return quote == std::string::npos ? "" : JsonString(json, quote);
  }
  return "";
}

uint64_t AsfHeaderSize(const Bytes& file) {
  // The Header Object begins with a 16-byte GUID, an 8-byte size, a 4-byte child count and 2 more
  // bytes, 30 in all; its children follow.
  if (file.size() < 30 || GuidText(file.data()) != kAsfHeader) return 0;
  return GetLE64(&file[16]);
}

uint32_t AsfHeaderChildCount(const Bytes& file) {
  return AsfHeaderSize(file) ? GetLE32(&file[24]) : 0;
}

std::vector<AsfObject> AsfObjects(const Bytes& file) {
  std::vector<AsfObject> objects;
  const uint64_t cbHeader = AsfHeaderSize(file);
  if (cbHeader < 30 || cbHeader > file.size()) return objects;
  auto walk = [&](size_t from, size_t to) {
    size_t at = from;
    while (at + 24 <= to) {
      const uint64_t cb = GetLE64(&file[at + 16]);
      // A size below the 24 bytes of GUID and size cannot be right, and 0 would keep the loop in
      // place for good. Comparing with to - at avoids an overflow that at + cb could have.
      if (cb < 24 || cb > to - at) break;
      objects.push_back({GuidText(&file[at]), at, cb});
      at += static_cast<size_t>(cb);
    }
  };
  walk(30, static_cast<size_t>(cbHeader));
  // Starts from the header's own size, so a bad child that stopped the first walk does not hide
  // the objects after the header.
  walk(static_cast<size_t>(cbHeader), file.size());
  return objects;
}

} // namespace trackfuse::test

namespace trackfuse::test {
namespace {

// sOutput is empty for commands that write no file. The check is for existence alone, so a file
// left from an earlier run satisfies it too; use a fresh path.
bool JmacRun(const std::string& sCommand, const std::string& sOutput) {
  CommandResult r = Run("jmac " + sCommand + " 2>&1");
  bool bOk = r.exitCode == 0 && r.stdoutText.find("Exception") == std::string::npos &&
             (sOutput.empty() || PathExists(sOutput));
  // Into the test log, for the test that expected success.
  if (!bOk) std::cerr << "jmac " << sCommand << ":\n" << r.stdoutText;
  return bOk;
}

} // namespace

bool JmacCompress(const std::string& sWav, const std::string& sApe, int nLevel) {
  return JmacRun("c" + std::to_string(nLevel) + " " + Quote(sWav) + " " + Quote(sApe), sApe);
}

bool JmacDecompress(const std::string& sApe, const std::string& sWav) {
  return JmacRun("d " + Quote(sApe) + " " + Quote(sWav), sWav);
}

bool JmacVerify(const std::string& sApe) { return JmacRun("v " + Quote(sApe), ""); }

ApeReadBack ReadBackApe(const std::string& sApe, const std::string& sScratch) {
  ApeReadBack back;
  const Bytes file = ReadFileBytes(sApe);
  // Descriptor: "MAC ", version, padding, the lengths of the descriptor, the
  // header, the seek table and the WAV header, the frame data (low, high),
  // the WAV tail, the MD5. Header: level, flags, blocks per frame, final
  // frame blocks, total frames, bits, channels, rate.
  if (file.size() < 76 || std::string(file.begin(), file.begin() + 4) != "MAC " ||
      GetLE32(&file[8]) != 52 || GetLE32(&file[12]) != 24) {
    ADD_FAILURE() << sApe << " has no descriptor and header of the current version";
    return back;
  }
  const uint8_t* header = &file[52];
  back.nFrames = GetLE32(header + 12);
  // With no frames, nFrames - 1 would wrap round. Otherwise all frames but the last are full: 3
  // frames of 73728 blocks with 1000 in the last hold 2 * 73728 + 1000 = 148456.
  if (back.nFrames > 0)
    back.nBlocks = uint64_t(back.nFrames - 1) * GetLE32(header + 4) + GetLE32(header + 8);
  // Bytes per block over all channels: 16 bits in stereo give 16 / 8 * 2 = 4.
  const uint32_t cbBlock = (header[16] | header[17] << 8) / 8 * (header[18] | header[19] << 8);
  uint64_t cbDescribed = 52 + 24 + uint64_t(GetLE32(&file[16])) + GetLE32(&file[20]) +
                         GetLE32(&file[24]) + (uint64_t(GetLE32(&file[28])) << 32) +
                         GetLE32(&file[32]);
  if (file.size() >= cbDescribed + 32 &&
      std::string(file.end() - 32, file.end() - 24) == "APETAGEX")
    cbDescribed += GetLE32(&file[file.size() - 20]);
  back.bSizesMatchFile = cbDescribed == file.size();

  EXPECT_TRUE(JmacVerify(sApe)) << sApe;
  EXPECT_TRUE(JmacDecompress(sApe, sScratch + ".wav")) << sApe;
  back.pcm = WavDataChunk(sScratch + ".wav");
  // A block with as many bytes as channels means 8-bit samples, which WAV holds unsigned. Anything
  // else is decoded as 16-bit for the comparison with jmac's WAV.
  const std::string sFormat = cbBlock == header[18] ? "u8" : "s16le";
  const CommandResult ffmpeg = Run("ffmpeg -v error -nostdin -y -i " + Quote(sApe) + " -f " +
                                   sFormat + " " + Quote(sScratch + ".raw") + " 2>&1");
  EXPECT_EQ(ffmpeg.exitCode, 0) << sApe;
  // Stderr is part of the captured text, so even a warning from a run that exits 0 fails the test.
  EXPECT_EQ(ffmpeg.stdoutText, "") << sApe;
  EXPECT_TRUE(ReadFileBytes(sScratch + ".raw") == back.pcm) << "jmac and ffmpeg differ: " << sApe;
  EXPECT_EQ(back.pcm.size(), back.nBlocks * cbBlock) << sApe;
  return back;
}

} // namespace trackfuse::test
