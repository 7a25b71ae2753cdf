// A process maps only the libraries its work uses: each source and target
// binds its own stack on first use, and a PCM WAV join or the information on
// a WAV maps no codec, FFmpeg or GUI library at all. Each case runs in a
// process of its own (the probe), which lists what it mapped after the work.

#include <gtest/gtest.h>

#include <ostream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "tests/support/MediaTools.h"
#include "tests/support/Shell.h"
#include "tests/support/TestFiles.h"

namespace trackfuse::test {
namespace {

// The library families a process may map, by file name.
enum Family {
  kFfmpeg,
  kLame,
  kVorbis,
  kSndfile,
  kOpus,
  kFlac,
  kGui,
  kMediaService,
  kAcmCodecs,
  kMac,
  kAspi
};

struct FamilyPattern {
  Family family;
  const char* szName;
  const char* szPattern;
};
const FamilyPattern kFamilies[] = {
    {kFfmpeg, "FFmpeg", "^lib(avcodec|avformat|avutil|avfilter|avdevice|swresample|swscale)\\.so"},
    {kLame, "LAME", "^libmp3lame\\.so"},
    {kVorbis, "Vorbis", "^lib(vorbis|vorbisenc|vorbisfile|ogg)\\.so"},
    {kSndfile, "sndfile", "^libsndfile\\.so"},
    {kOpus, "Opus", "^libopus(enc)?\\.so"},
    {kFlac, "FLAC", "^libFLAC\\.so"},
    {kGui, "X11 or GUI",
     "^lib(X11|X11-xcb|xcb|va|va-drm|va-x11|vdpau|OpenCL|drm|cairo|pango|glib|gobject|gtk|gdk|"
     "Qt6|wayland)[-.]"},
    {kMediaService, "media service", "^libtrackfuse-wmvcore\\.so"},
    {kAcmCodecs, "coded-WAV drivers", "^libtrackfuse-acmcodecs\\.so"},
    {kMac, "Monkey's Audio codec", "^libtrackfuse-mac\\.so"},
    {kAspi, "ASPI", "^libtrackfuse-aspi\\.so"},
};

// FFmpeg as Debian builds it brings codecs of its own (LAME and Vorbis among
// them, and libopus) and the video-acceleration, X11 and cairo stack.
const std::set<Family> kFfmpegStack = {kFfmpeg, kGui, kLame, kVorbis, kOpus};

struct BudgetCase {
  const char* szName;
  const char* szSource;  // a file name; made from a.wav by szMake
  const char* szMake;    // {in} a.wav, {out} the source; empty for a.wav itself
  const char* szTarget;  // a join target, or "info"
  std::set<Family> uses; // what it must map
  std::set<Family> also; // what its stack may bring besides
};

const BudgetCase kCases[] = {
    {"InfoOfWav", "a.wav", "", "info", {}, {}},
    {"WavToWav", "a.wav", "", "wav", {}, {}},
    {"WavToAcm", "a.wav", "", "acm", {kAcmCodecs, kFfmpeg}, kFfmpegStack},
    {"WavToMp3", "a.wav", "", "mp3", {kLame}, {}},
    {"WavToOgg", "a.wav", "", "ogg", {kVorbis}, {}},
    {"WavToWma", "a.wav", "", "wma", {kMediaService, kFfmpeg}, kFfmpegStack},
    {"WavToApe", "a.wav", "", "ape", {kMac}, {}},
    {"WavToOpus", "a.wav", "", "opus", {kOpus}, {}},
    // Debian's libFLAC links libogg, for Ogg FLAC.
    {"WavToFlac", "a.wav", "", "flac", {kFlac}, {kVorbis}},
    {"Mp3ToWav", "a.mp3", "lame --quiet {in} {out}", "wav", {kMediaService, kFfmpeg}, kFfmpegStack},
    {"WmaToWav",
     "a.wma",
     "ffmpeg -v error -nostdin -i {in} -c:a wmav2 {out}",
     "wav",
     {kMediaService, kFfmpeg},
     kFfmpegStack},
    {"M4aToWav",
     "a.m4a",
     "ffmpeg -v error -nostdin -i {in} -c:a aac {out}",
     "wav",
     {kMediaService, kFfmpeg},
     kFfmpegStack},
    {"OpusToWav",
     "a.opus",
     "opusenc --quiet {in} {out}",
     "wav",
     {kMediaService, kFfmpeg},
     kFfmpegStack},
    {"OggToWav", "a.ogg", "oggenc -Q {in} -o {out}", "wav", {kVorbis}, {}},
    // Debian's libsndfile links its own codecs, libFLAC, LAME, Vorbis and Opus among them.
    {"FlacToWav",
     "a.flac",
     "flac -s {in} -o {out}",
     "wav",
     {kSndfile},
     {kFlac, kVorbis, kLame, kOpus}},
    {"ApeToWav", "a.ape", "jmac c2000 {in} {out} >/dev/null", "wav", {kMac}, {}},
};

void PrintTo(const BudgetCase& c, std::ostream* os) { *os << c.szName; }

class LibraryBudget : public testing::TestWithParam<BudgetCase> {};

TEST_P(LibraryBudget, MapsItsOwnStackAndNothingElse) {
  const BudgetCase& c = GetParam();
  TempDir dir;
  SoxTone(dir.File("a.wav"), 44100, 2, 16, 0.5);
  const std::string source = dir.File(c.szSource);
  if (*c.szMake) RunOrFail(ExpandCommand(c.szMake, dir.File("a.wav"), source));
  const std::string target = c.szTarget;
  const std::string args = target == "info" ? "info " + Quote(source)
                                            : "join " + target + " " + Quote(dir.File("out")) +
                                                  " " + Quote(source) + " " + Quote(source);
  const CommandResult probe = test::Run(Quote(TRACKFUSE_MAP_PROBE) + " " + args);
  ASSERT_EQ(probe.exitCode, 0) << "the work failed";

  std::set<Family> mapped;
  for (const std::string& name : Lines(probe.stdoutText))
    for (const FamilyPattern& f : kFamilies)
      if (std::regex_search(name, std::regex(f.szPattern))) {
        mapped.insert(f.family);
        const bool bAllowed = c.uses.count(f.family) != 0 || c.also.count(f.family) != 0;
        EXPECT_TRUE(bAllowed) << f.szName << " mapped: " << name;
      }
  for (const FamilyPattern& f : kFamilies)
    if (c.uses.count(f.family) != 0) {
      EXPECT_TRUE(mapped.count(f.family) != 0) << f.szName << " not mapped";
    }
}

INSTANTIATE_TEST_SUITE_P(EverySourceAndTarget, LibraryBudget, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<BudgetCase>& info) {
                           return std::string(info.param.szName);
                         });

} // namespace
} // namespace trackfuse::test
