// A host of the public interface that does one piece of work, then prints the
// shared objects the process has mapped, one file name a line:
//   mapped_libraries join wav|acm|mp3|ogg|wma|ape|opus|flac OUT IN...
//   mapped_libraries info FILE
// The library-budget suite runs it once per case, in a process of its own.

#include <cstdio>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "trackfuse/Component.h"
#include "trackfuse/RunLoop.h"

namespace {

using namespace trackfuse;

struct Events : IAudioJoinEvents {
  explicit Events(RunLoop& loop) : loop(loop) {}
  void Progress(int32_t, int32_t) override {}
  void Done() override {
    bDone = true;
    loop.Quit();
  }
  void Aborted() override { loop.Quit(); }
  void Error(int32_t lErrNum, const std::string& sText) override {
    std::fprintf(stderr, "error %d: %s\n", lErrNum, sText.c_str());
    loop.Quit();
  }
  RunLoop& loop;
  bool bDone = false;
};

bool SetTarget(IAudioJoin& join, const std::string& sTarget) {
  if (sTarget == "wav") {
    join.JoinTo(JOIN_TO_WAV);
  } else if (sTarget == "acm") {
    join.JoinTo(JOIN_TO_ACM);
    join.SetACM("IMA ADPCM", "44.100 kHz, 4 Bit, Stereo");
  } else if (sTarget == "mp3") {
    join.JoinTo(JOIN_TO_MP3);
  } else if (sTarget == "ogg") {
    join.JoinTo(JOIN_TO_OGG);
  } else if (sTarget == "wma") {
    join.JoinTo(JOIN_TO_WMA);
    if (!IsTrue(join.SetWMAVals(0, 0))) return false;
  } else if (sTarget == "ape") {
    join.JoinTo(JOIN_TO_APE);
    join.SetAPE(1);
  } else if (sTarget == "opus") {
    join.JoinTo(JOIN_TO_OPUS);
  } else if (sTarget == "flac") {
    join.JoinTo(JOIN_TO_FLAC);
  } else {
    return false;
  }
  return true;
}

// The file names of the mapped shared objects.
std::set<std::string> MappedObjects() {
  std::set<std::string> names;
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);) {
    const auto slash = line.rfind('/');
    if (slash == std::string::npos) continue;
    const std::string name = line.substr(slash + 1);
    if (name.find(".so") != std::string::npos) names.insert(name);
  }
  return names;
}

// Read while the component lives: it unloads some libraries when it goes.
int Work(const std::vector<std::string>& args, std::set<std::string>& mapped) {
  RunLoop loop;
  Events events(loop);
  AudioJoinPtr join = CreateAudioJoin();
  join->SetHost(&loop, &events);
  if (join->Init() != 0) return 1;
  if (args.size() == 2 && args[0] == "info") {
    if (join->OpenFile(args[1]) != 0) return 1;
    mapped = MappedObjects();
    return 0;
  }
  if (args.size() < 4 || args[0] != "join" || !SetTarget(*join, args[1])) return 2;
  join->Destination(args[2]);
  for (size_t i = 3; i < args.size(); ++i)
    join->AudioFilesAdd(args[i], -1, -1);
  join->JoinAudioFiles();
  loop.Run();
  if (!events.bDone) return 1;
  mapped = MappedObjects();
  return 0;
}

} // namespace

int main(int argc, char** argv) {
  std::set<std::string> mapped;
  const int result = Work(std::vector<std::string>(argv + 1, argv + argc), mapped);
  if (result != 0) return result;
  for (const std::string& name : mapped)
    std::printf("%s\n", name.c_str());
  return 0;
}
