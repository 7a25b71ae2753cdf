// The component joining arbitrary WAV contents through its public interface,
// as a host drives it: the list, the WAV decoder, the converter, the WAV
// encoder and the events.
//
// The input's last byte holds the host's choices (JoinChoices); the bytes
// before it are the source file. A well-formed reference WAV in the list
// makes the converter meet the source on both sides of a format change.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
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
  std::fprintf(stderr, "fuzz_join: %s (%lld, %lld)\n", sWhat, a, b);
  std::abort();
}

// In milliseconds: whole seconds and a start inside a second.
struct Window {
  int32_t msFrom;
  int32_t msLen;
};

// What a host may vary around the same file, packed into one byte.
struct JoinChoices {
  enum class List { SourceTwice, SourceThenReference, ReferenceThenSource, SourceAroundReference };
  // At the first entry's rate: the encoder's own rate change is exercised
  // with a ratio of two, the converter's with the reference file.
  enum class Target { FirstEntry, Mono8, Surround16, HalfRate };

  List list;
  Target target;
  Window window; // for every entry that is the fuzzed source
  bool bHeader;
  bool bCancelAtOnce;

  static JoinChoices From(uint8_t b) {
    static constexpr Window kWindows[] = {{-1, -1}, {0, 1000}, {1500, 250}, {2000000000, 5000}};
    return {static_cast<List>(b & 3), static_cast<Target>((b >> 2) & 3), kWindows[(b >> 4) & 3],
            (b & 0x40) == 0, (b & 0x80) != 0};
  }
};

struct PcmTarget {
  int32_t lSampleRate = 0;
  int16_t nChannels = 0;
  int16_t nBitsPerSample = 0;
};

// A join ends once, with Done, Aborted (only after Cancel) or an Error, and
// no Progress names another entry or more than 100 percent (there is no
// lower bound). Long joins (a tiny rate makes a few bytes last for hours)
// are cancelled after a few blocks.
class CheckedEvents final : public IAudioJoinEvents {
public:
  static constexpr int kMaxBlocks = 48;

  CheckedEvents(int32_t nEntries, bool bCancelAtOnce)
      : nEntries_(nEntries), bCancelAtOnce_(bCancelAtOnce) {}
  void Watch(IAudioJoin* pJoin) {
    pJoin_ = pJoin;
    nEnds_ = nErrors_ = nProgress_ = 0;
    bCancelled_ = false;
  }

  void Progress(int32_t lTrack, int32_t lPercent) override {
    if (lTrack < 1 || lTrack > nEntries_) Fail("Progress names no entry", lTrack, lPercent);
    if (lPercent > 100) Fail("Progress beyond 100", lTrack, lPercent);
    if ((bCancelAtOnce_ || ++nProgress_ >= kMaxBlocks) && pJoin_) {
      pJoin_->Cancel();
      bCancelled_ = true;
    }
  }
  void Done() override { ++nEnds_; }
  void Aborted() override {
    if (!bCancelled_) Fail("Aborted without Cancel");
    ++nEnds_;
  }
  void Error(int32_t, const std::string&) override { ++nErrors_; }

  // True when the join ended with Done or Aborted.
  bool CheckEnded() const {
    if (nEnds_ > 1) Fail("the join ended more than once", nEnds_);
    if (nEnds_ == 0 && nErrors_ == 0) Fail("the join ended without an event");
    return nEnds_ == 1;
  }

private:
  int32_t nEntries_;
  bool bCancelAtOnce_;
  IAudioJoin* pJoin_ = nullptr;
  bool bCancelled_ = false;
  int nEnds_ = 0;
  int nErrors_ = 0;
  int nProgress_ = 0;
};

// A finished WAV states its own length and format, and holds whole frames.
void CheckOutput(const std::string& sPath, const PcmTarget& target, bool bHeader) {
  FILE* f = std::fopen(sPath.c_str(), "rb");
  if (!f) Fail("the output is missing");
  std::vector<uint8_t> bytes;
  uint8_t chunk[65536];
  for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;)
    bytes.insert(bytes.end(), chunk, chunk + n);
  std::fclose(f);

  const uint32_t cbFrame = static_cast<uint32_t>(target.nBitsPerSample / 8 * target.nChannels);
  size_t cbData = bytes.size();
  if (bHeader) {
    using namespace endian;
    constexpr size_t kHeaderSize = 46; // RIFF form, an 18-byte fmt record, data header
    if (bytes.size() < kHeaderSize) Fail("the output is shorter than its header", bytes.size());
    const uint8_t* p = bytes.data();
    if (!IsFourCC(p, "RIFF") || !IsFourCC(p + 8, "WAVE") || !IsFourCC(p + 12, "fmt ") ||
        GetLE32(p + 16) != 18 || !IsFourCC(p + 38, "data"))
      Fail("the output's header is not RIFF/WAVE, fmt, data");
    if (GetLE32(p + 4) != bytes.size() - 8) Fail("RIFF size", GetLE32(p + 4), bytes.size());
    cbData = bytes.size() - kHeaderSize;
    if (GetLE32(p + 42) != cbData) Fail("data size", GetLE32(p + 42), cbData);
    if (GetLE16(p + 20) != 1 || GetLE16(p + 22) != target.nChannels ||
        GetLE32(p + 24) != static_cast<uint32_t>(target.lSampleRate) ||
        GetLE16(p + 32) != cbFrame || GetLE16(p + 34) != target.nBitsPerSample)
      Fail("the output's format is not the target", GetLE32(p + 24), GetLE16(p + 22));
  }
  if (cbFrame && cbData % cbFrame != 0) Fail("the output holds part of a frame", cbData, cbFrame);
}

// 20 ms of 44.1 kHz stereo 16-bit, written once per process.
const std::string& ReferenceWav() {
  static const std::string sPath = [] {
    const WAVEFORMATEX fmt = MakePCMFormat(44100, 2, 16);
    const auto* pFmt = reinterpret_cast<const uint8_t*>(&fmt);
    constexpr uint32_t nFrames = 882;
    std::vector<uint8_t> data(nFrames * 4);
    for (uint32_t i = 0; i < nFrames; ++i) {
      endian::PutLE16(&data[i * 4], static_cast<uint16_t>((i * 1499) & 0xFFFF));
      endian::PutLE16(&data[i * 4 + 2], static_cast<uint16_t>(i * 37));
    }
    std::vector<uint8_t> file = WavHeader::Render(std::vector<uint8_t>(pFmt, pFmt + sizeof fmt),
                                                  WavHeader::SizeFor(sizeof fmt) + data.size());
    file.insert(file.end(), data.begin(), data.end());
    const std::string path = fuzz::ScratchDir::Get().File("reference.wav");
    if (!fuzz::WriteWholeFile(path, file.data(), file.size())) Fail("cannot write the reference");
    return path;
  }();
  return sPath;
}

std::vector<std::pair<std::string, Window>> ListFor(const JoinChoices& c,
                                                    const std::string& sSource) {
  const std::pair<std::string, Window> source{sSource, c.window};
  const std::pair<std::string, Window> reference{ReferenceWav(), {-1, -1}};
  switch (c.list) {
  case JoinChoices::List::SourceTwice:
    return {source, source};
  case JoinChoices::List::SourceThenReference:
    return {source, reference};
  case JoinChoices::List::ReferenceThenSource:
    return {reference, source};
  case JoinChoices::List::SourceAroundReference:
    break;
  }
  return {source, reference, source};
}

// The target, worked out from the first entry as the command line does.
PcmTarget TargetFor(IAudioJoin& join, const std::string& sFirst, JoinChoices::Target eTarget) {
  PcmTarget first{44100, 2, 16};
  try {
    if (join.OpenFile(sFirst) == 0) {
      first = {join.Info_Samplerate(), join.Info_Channels(),
               static_cast<int16_t>(join.Info_BitsPerSample() == 8 ? 8 : 16)};
      join.CloseFile();
    }
  } catch (const ComponentError&) {
  }
  switch (eTarget) {
  case JoinChoices::Target::FirstEntry:
    return first;
  case JoinChoices::Target::Mono8:
    return {first.lSampleRate, 1, 8};
  case JoinChoices::Target::Surround16:
    return {first.lSampleRate, 6, 16};
  case JoinChoices::Target::HalfRate:
    break;
  }
  return {first.lSampleRate > 1 ? first.lSampleRate / 2 : 1, first.nChannels, 16};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const JoinChoices choices = JoinChoices::From(data[size - 1]);
  static const std::string sSource = fuzz::ScratchDir::Get().File("source.wav");
  static const std::string sOutput = fuzz::ScratchDir::Get().File("joined.wav");
  if (!fuzz::WriteWholeFile(sSource, data, size - 1)) return 0;
  const auto list = ListFor(choices, sSource);

  ImmediateSite site;
  CheckedEvents events(static_cast<int32_t>(list.size()), choices.bCancelAtOnce);
  AudioJoinPtr join = CreateAudioJoin();
  join->SetHost(&site, &events);
  if (join->Init() != 0) Fail("Init failed");
  for (const auto& [sPath, window] : list)
    join->AudioFilesAddMs(sPath, window.msFrom, window.msLen);
  const PcmTarget target = TargetFor(*join, list.front().first, choices.target);
  join->WriteWAVHeader(choices.bHeader ? VB_TRUE : VB_FALSE);
  join->SetWAVVals(target.lSampleRate, target.nChannels, target.nBitsPerSample);
  join->Destination(sOutput);
  join->JoinTo(JOIN_TO_WAV);

  std::remove(sOutput.c_str());
  events.Watch(join.get());
  join->JoinAudioFiles();
  site.RunPending();
  if (events.CheckEnded()) CheckOutput(sOutput, target, choices.bHeader);
  return 0;
}
