#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace trackfuse::test {

namespace {
void PutLE16(Bytes& b, uint16_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
void PutLE32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i)
    b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
uint32_t GetLE32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
} // namespace

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "trackfuse-test-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

CommandResult Run(const std::string& sCommand) {
  CommandResult result;
  FILE* pipe = popen(sCommand.c_str(), "r");
  if (!pipe) return result;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, pipe)) > 0)
    result.stdoutText.append(buf, n);
  int status = pclose(pipe);
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

std::string RunOrFail(const std::string& sCommand) {
  CommandResult r = Run(sCommand);
  if (r.exitCode != 0) ADD_FAILURE() << "command failed (" << r.exitCode << "): " << sCommand;
  return r.stdoutText;
}

std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) {
    if (c == '\'')
      q += "'\\''";
    else
      q += c;
  }
  return q + "'";
}

bool HaveTool(const std::string& sName) {
  bool found = Run("command -v " + Quote(sName) + " >/dev/null 2>&1").exitCode == 0;
  if (!found) ADD_FAILURE() << "tool not installed: " << sName << " (./build.sh test installs it)";
  return found;
}

Bytes ReadFileBytes(const std::string& sPath) {
  std::ifstream in(sPath, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), {});
}

void WriteFileBytes(const std::string& sPath, const Bytes& bytes) {
  std::ofstream out(sPath, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

bool PathExists(const std::string& sPath) {
  struct stat st;
  return stat(sPath.c_str(), &st) == 0;
}

int64_t FileSizeOf(const std::string& sPath) {
  struct stat st;
  return stat(sPath.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
}

WavBuilder& WavBuilder::Fmt(uint16_t wFormatTag, uint16_t nChannels, uint32_t nSamplesPerSec,
                            uint16_t wBitsPerSample) {
  uint16_t nBlockAlign = static_cast<uint16_t>(wBitsPerSample / 8 * nChannels);
  fmt_.clear();
  PutLE16(fmt_, wFormatTag);
  PutLE16(fmt_, nChannels);
  PutLE32(fmt_, nSamplesPerSec);
  PutLE32(fmt_, nSamplesPerSec * nBlockAlign);
  PutLE16(fmt_, nBlockAlign);
  PutLE16(fmt_, wBitsPerSample);
  chunks_.emplace_back("fmt ", Bytes{});
  return *this;
}

WavBuilder& WavBuilder::FmtFields(uint32_t nAvgBytesPerSec, uint16_t nBlockAlign) {
  for (int i = 0; i < 4; ++i)
    fmt_[8 + i] = static_cast<uint8_t>(nAvgBytesPerSec >> (8 * i));
  fmt_[12] = static_cast<uint8_t>(nBlockAlign);
  fmt_[13] = static_cast<uint8_t>(nBlockAlign >> 8);
  return *this;
}

WavBuilder& WavBuilder::FmtSize(uint32_t cbFmt) {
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
    const Bytes& c = id == "fmt " && contents.empty() ? fmt_ : contents;
    body.insert(body.end(), id.begin(), id.end());
    PutLE32(body, static_cast<uint32_t>(c.size()));
    body.insert(body.end(), c.begin(), c.end());
    if (c.size() % 2) body.push_back(0);
  }
  Bytes out{'R', 'I', 'F', 'F'};
  PutLE32(out, static_cast<uint32_t>(body.size() + 4));
  out.insert(out.end(), {'W', 'A', 'V', 'E'});
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

Bytes SinePcm16(uint32_t nSampleRate, uint16_t nChannels, uint32_t nFrames, double hz) {
  Bytes out;
  out.reserve(size_t{nFrames} * nChannels * 2);
  for (uint32_t i = 0; i < nFrames; ++i)
    for (uint16_t c = 0; c < nChannels; ++c) {
      double v = 0.5 * std::sin(2 * M_PI * hz * (c + 1) * i / nSampleRate);
      PutLE16(out, static_cast<uint16_t>(static_cast<int16_t>(std::lrint(v * 32767))));
    }
  return out;
}

Bytes WavChunk(const std::string& sPath, const std::string& id) {
  Bytes file = ReadFileBytes(sPath);
  if (file.size() < 12 || id.size() != 4) return {};
  size_t pos = 12;
  while (pos + 8 <= file.size()) {
    uint32_t size = GetLE32(&file[pos + 4]);
    if (std::equal(id.begin(), id.end(), file.begin() + static_cast<long>(pos))) {
      size_t end = std::min(file.size(), pos + 8 + size_t{size});
      return Bytes(file.begin() + static_cast<long>(pos + 8),
                   file.begin() + static_cast<long>(end));
    }
    pos += 8 + size_t{size} + (size & 1);
  }
  return {};
}

void SoxTone(const std::string& sPath, uint32_t nRate, uint16_t nChannels, uint16_t nBits,
             double seconds, const std::string& sExtra, double hz) {
  std::ostringstream cmd;
  cmd << "sox -q -n -r " << nRate << " -c " << nChannels << " -b " << nBits << " " << sExtra << " "
      << Quote(sPath) << " synth " << seconds << " sine " << hz << " sine " << hz * 1.5
      << " gain -3";
  RunOrFail(cmd.str());
}

std::vector<int16_t> Samples16(const Bytes& bytes) {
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

int MaxDifference16(const Bytes& a, const Bytes& b) {
  const auto x = Samples16(a), y = Samples16(b);
  int worst = 0;
  for (size_t i = 0; i < std::min(x.size(), y.size()); ++i)
    worst = std::max(worst, std::abs(x[i] - y[i]));
  return worst;
}

double Correlation(const std::vector<int16_t>& a, const std::vector<int16_t>& b) {
  const size_t n = std::min(a.size(), b.size());
  double ab = 0, aa = 0, bb = 0;
  for (size_t i = n / 20; i < n - n / 20; ++i) {
    ab += double(a[i]) * b[i];
    aa += double(a[i]) * a[i];
    bb += double(b[i]) * b[i];
  }
  return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts)
    out.insert(out.end(), p.begin(), p.end());
  return out;
}

Bytes Slice(const Bytes& bytes, size_t cbFrom, size_t cbLength) {
  cbFrom = std::min(cbFrom, bytes.size());
  cbLength = std::min(cbLength, bytes.size() - cbFrom);
  const auto first = bytes.begin() + static_cast<std::ptrdiff_t>(cbFrom);
  return Bytes(first, first + static_cast<std::ptrdiff_t>(cbLength));
}

Bytes FfmpegDecode(const std::string& sPath, const std::string& sFormat, uint32_t nRate,
                   uint16_t nChannels) {
  std::ostringstream cmd;
  cmd << "ffmpeg -v error -nostdin -i " << Quote(sPath) << " -f " << sFormat << " -acodec pcm_"
      << sFormat;
  if (nRate) cmd << " -ar " << nRate;
  if (nChannels) cmd << " -ac " << nChannels;
  cmd << " -";
  CommandResult r = Run(cmd.str());
  if (r.exitCode != 0) ADD_FAILURE() << "ffmpeg could not decode " << sPath;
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
    if (value == "N/A") continue;
    if (key == "sample_rate") s.sampleRate = static_cast<uint32_t>(std::stoul(value));
    if (key == "channels") s.channels = static_cast<uint16_t>(std::stoul(value));
    if (key == "bits_per_sample") s.bits = static_cast<uint16_t>(std::stoul(value));
    if (key == "duration") s.durationSeconds = std::stod(value);
  }
  return s;
}

} // namespace trackfuse::test
