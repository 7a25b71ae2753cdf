// Every target joining fuzzed PCM while its file may not grow past a fuzzed
// size: the write fails somewhere in the header, the audio or the tags.
//
// Input: byte 0 picks the target and the PCM layout, bytes 1 and 2 the
// size limit (in 64-byte steps), the rest is the samples of one entry that
// is joined twice. A join ends once; after a fault the join says so once;
// a WAV target's header then states the bytes it holds, in whole frames.
#include <sys/resource.h>

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "Control/encoders/WavHeader.h"
#include "Control/stream/mdlFunctions.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/ImmediateSite.h"
#include "platform/common/Endian.h"
#include "trackfuse/Component.h"

namespace {

using namespace trackfuse;
using fuzz::ImmediateSite;

[[noreturn]] void Fail(const char* sWhat, long long a = 0, long long b = 0) {
  std::fprintf(stderr, "fuzz_output_faults: %s (%lld, %lld)\n", sWhat, a, b);
  std::abort();
}

class CountedEvents final : public IAudioJoinEvents {
public:
  void Done() override { ++nEnds; }
  void Aborted() override { Fail("Aborted without Cancel"); }
  void Error(int32_t, const std::string&) override { ++nErrors; }
  int nEnds = 0;
  int nErrors = 0;
};

// While it lives, no file of this process grows past cbLimit bytes.
class FileSizeLimit {
public:
  explicit FileSizeLimit(rlim_t cbLimit) {
    std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &old_);
    rlimit limit = old_;
    limit.rlim_cur = cbLimit;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &old_); }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
  rlimit old_{};
};

struct TargetChoice {
  eJoinTo eTarget;
  const char* szExtension;
};
constexpr TargetChoice kTargets[] = {
    {JOIN_TO_WAV, "wav"}, {JOIN_TO_ACM, "wav"}, {JOIN_TO_MP3, "mp3"},   {JOIN_TO_OGG, "ogg"},
    {JOIN_TO_WMA, "wma"}, {JOIN_TO_APE, "ape"}, {JOIN_TO_OPUS, "opus"}, {JOIN_TO_FLAC, "flac"}};
constexpr uint32_t kRates[] = {8000, 22050, 44100, 48000};

void Configure(IAudioJoin& join, eJoinTo eTarget, uint32_t nRate, uint16_t nChannels) {
  join.JoinTo(eTarget);
  join.WriteWAVHeader(VB_TRUE);
  switch (eTarget) {
  case JOIN_TO_WAV:
    join.SetWAVVals(static_cast<int32_t>(nRate), static_cast<int16_t>(nChannels), 16);
    break;
  case JOIN_TO_ACM:
    join.SetACM("IMA ADPCM", "");
    break;
  case JOIN_TO_WMA:
    join.SetWMAVals(0, 0);
    break;
  case JOIN_TO_APE:
    join.SetAPE(0);
    break;
  default:
    break;
  }
}

// A WAV target states the length it holds, in whole blocks of its format.
void CheckWavOutput(const std::string& sPath) {
  FILE* f = std::fopen(sPath.c_str(), "rb");
  if (!f) return; // refused before it was created
  std::vector<uint8_t> bytes;
  uint8_t chunk[65536];
  for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;)
    bytes.insert(bytes.end(), chunk, chunk + n);
  std::fclose(f);
  using namespace endian;
  if (bytes.size() < 20 || !IsFourCC(bytes.data(), "RIFF")) return; // nothing but a start
  const uint8_t* p = bytes.data();
  const uint32_t cbFmt = GetLE32(p + 16);
  const size_t cbHeader = 28 + size_t{cbFmt};
  if (bytes.size() < cbHeader) Fail("the output is shorter than its header", bytes.size());
  if (GetLE32(p + 4) != bytes.size() - 8) Fail("RIFF size", GetLE32(p + 4), bytes.size());
  const uint32_t cbData = GetLE32(p + 24 + cbFmt);
  if (cbData != bytes.size() - cbHeader) Fail("data size", cbData, bytes.size() - cbHeader);
  const uint16_t nBlockAlign = GetLE16(p + 32);
  if (nBlockAlign && cbData % nBlockAlign != 0) Fail("part of a block", cbData, nBlockAlign);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const uint8_t choice = data[0];
  // Three bits pick one of the eight targets.
  static_assert(std::size(kTargets) == 8);
  const TargetChoice& target = kTargets[choice & 7];
  const uint16_t nChannels = (choice & 8) ? 2 : 1;
  const uint32_t nRate = kRates[(choice >> 4) & 3];
  const rlim_t cbLimit = 64 * (rlim_t{data[1]} | rlim_t{data[2]} << 8);

  // The fuzzed samples, at least a second of them so every target writes.
  std::vector<uint8_t> pcm(data + 3, data + size);
  const size_t cbSecond = size_t{nRate} * nChannels * 2;
  while (!pcm.empty() && pcm.size() < cbSecond)
    pcm.insert(pcm.end(), pcm.begin(), pcm.begin() + std::min(pcm.size(), cbSecond - pcm.size()));
  pcm.resize(pcm.size() / (2u * nChannels) * (2u * nChannels));
  if (pcm.empty()) return 0;
  const WAVEFORMATEX fmt =
      MakePCMFormat(static_cast<int32_t>(nRate), static_cast<int16_t>(nChannels), 16);
  const auto* pFmt = reinterpret_cast<const uint8_t*>(&fmt);
  std::vector<uint8_t> file = WavHeader::Render(std::vector<uint8_t>(pFmt, pFmt + sizeof fmt),
                                                WavHeader::SizeFor(sizeof fmt) + pcm.size());
  file.insert(file.end(), pcm.begin(), pcm.end());
  const std::string sSource = fuzz::ScratchDir::Get().File("source.wav");
  if (!fuzz::WriteWholeFile(sSource, file.data(), file.size())) Fail("cannot write the source");
  const std::string sOut = fuzz::ScratchDir::Get().File(std::string("out.") + target.szExtension);
  std::remove(sOut.c_str());

  ImmediateSite site;
  CountedEvents events;
  AudioJoinPtr join = CreateAudioJoin();
  join->SetHost(&site, &events);
  if (join->Init() != 0) Fail("Init failed");
  Configure(*join, target.eTarget, nRate, nChannels);
  join->AudioFilesAdd(sSource, 0, 0);
  join->AudioFilesAdd(sSource, 0, 0);
  join->Destination(sOut);
  {
    FileSizeLimit limit(cbLimit);
    join->JoinAudioFiles();
    site.RunPending();
  }
  if (events.nEnds > 1) Fail("the join ended more than once", events.nEnds);
  if (events.nEnds == 0 && events.nErrors == 0) Fail("the join ended without an event");
  // Whatever failed, it was said once.
  if (events.nErrors > 1) Fail("one fault, many errors", events.nErrors);
  join->DeInit();
  if (target.eTarget == JOIN_TO_WAV || target.eTarget == JOIN_TO_ACM) CheckWavOutput(sOut);
  return 0;
}
