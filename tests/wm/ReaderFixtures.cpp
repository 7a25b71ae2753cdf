/*
 * Builds the sample media by running sox, ffmpeg, lame and flac on generated tones, and hands out
 * their paths. Fixtures and Sweeps are the entry points: the first call of either makes its set,
 * later calls return the same record. Both write into one shared folder, so file names must differ
 * between the two sets. The tag values come from the record's own defaults, which lets tests
 * compare what they read with the same fields that were written.
 */
#include "tests/wm/ReaderFixtures.h"

#include <memory>

#include "tests/support/MediaTools.h"
#include "tests/support/Shell.h"
#include "tests/support/TestFiles.h"

namespace trackfuse::test {

namespace {

// Starts with a space so that it can follow other options directly, and has to stand before the
// output file. The values contain spaces and non-ASCII letters, hence the quoting.
std::string FfmpegTags(const ReaderFixtures& f) {
  return " -metadata title=" + Quote(f.title) + " -metadata artist=" + Quote(f.artist) +
         " -metadata album=" + Quote(f.album) + " -metadata date=" + Quote(f.year) +
         " -metadata genre=" + Quote(f.genre) + " -metadata track=" + Quote(f.track) +
         " -metadata comment=" + Quote(f.comment);
}

// The same seven values in lame's options, so one set of expectations serves the files of both
// encoders.
std::string LameTags(const ReaderFixtures& f) {
  return " --tt " + Quote(f.title) + " --ta " + Quote(f.artist) + " --tl " + Quote(f.album) +
         " --ty " + Quote(f.year) + " --tg " + Quote(f.genre) + " --tn " + Quote(f.track) +
         " --tc " + Quote(f.comment);
}

ReaderFixtures Make(const TempDir& dir) {
  ReaderFixtures f;
  const std::string stereo = dir.File("tone_stereo.wav"), mono = dir.File("tone_mono.wav");
  SoxTone(stereo, 44100, 2, 16, 2.0);
  SoxTone(mono, 22050, 1, 16, 2.0, "", 300);
  // Without -nostdin ffmpeg would read from the test's own standard input.
  const std::string ff = "ffmpeg -v error -nostdin -y ";
  f.wmaV1Stereo = dir.File("v1_stereo.wma");
  f.wmaV2Stereo = dir.File("v2_stereo.wma");
  f.wmaV2Mono = dir.File("v2_mono.wma");
  RunOrFail(ff + "-i " + Quote(stereo) + " -c:a wmav1 -b:a 128k" + FfmpegTags(f) + " " +
            Quote(f.wmaV1Stereo));
  RunOrFail(ff + "-i " + Quote(stereo) + " -c:a wmav2 -b:a 128k" + FfmpegTags(f) + " " +
            Quote(f.wmaV2Stereo));
  RunOrFail(ff + "-i " + Quote(mono) + " -c:a wmav2 -b:a 48k" + FfmpegTags(f) + " " +
            Quote(f.wmaV2Mono));
  f.mp3Cbr = dir.File("cbr.mp3");
  f.mp3Vbr = dir.File("vbr.mp3");
  RunOrFail("lame --quiet -b 128" + LameTags(f) + " " + Quote(stereo) + " " + Quote(f.mp3Cbr));
  RunOrFail("lame --quiet -V 4" + LameTags(f) + " " + Quote(stereo) + " " + Quote(f.mp3Vbr));
  f.wmv = dir.File("clip.wmv");
  RunOrFail(ff +
            "-f lavfi -i testsrc=size=160x120:rate=10:duration=2 -f lavfi -i "
            "sine=frequency=500:sample_rate=44100:duration=2 -c:v wmv2 -c:a wmav2 " +
            Quote(f.wmv));
  // The -map order fixes the stream order: stereo first, mono second. The right channel is half
  // the left, so exchanged or mixed channels show. FLAC is lossless, which allows byte-exact
  // comparisons. The single quotes keep the shell from reading the bar as a pipe.
  f.twoAudioStreams = dir.File("two.mkv");
  RunOrFail(ff +
            "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=1 -f lavfi -i "
            "sine=frequency=1000:sample_rate=22050:duration=1 -filter_complex "
            "'[0:a]pan=stereo|c0=c0|c1=0.5*c0[s]' -map '[s]' -map 1:a -c:a flac " +
            Quote(f.twoAudioStreams));
  return f;
}

SweepFixtures MakeSweeps(const TempDir& dir) {
  SweepFixtures f;
  f.wav = dir.File("sweep.wav");
  RunOrFail("sox -q -n -r 44100 -c 1 -b 16 " + Quote(f.wav) + " synth 60 sine 60-9000 gain -6");
  f.wma = dir.File("sweep.wma");
  f.mp3Cbr = dir.File("sweep_cbr.mp3");
  f.mp3Vbr = dir.File("sweep_vbr.mp3");
  f.flac = dir.File("sweep.flac");
  // The encoders run side by side.
  RunOrFail("ffmpeg -v error -nostdin -y -i " + Quote(f.wav) + " -c:a wmav2 -b:a 64k " +
            Quote(f.wma) + " & lame --quiet -b 96 " + Quote(f.wav) + " " + Quote(f.mp3Cbr) +
            " & lame --quiet -V 5 " + Quote(f.wav) + " " + Quote(f.mp3Vbr) +
            " & flac --silent -o " + Quote(f.flac) + " " + Quote(f.wav) + " & wait");
  // The command line ends in wait, so the shell returns after its four background encoders have
  // ended and no test opens a file still being written.
  return f;
}

// The folder is complete before either set is, and statics are destroyed in reverse order, so it
// outlives the records that name its files.
const TempDir& FixtureDir() {
  static const auto dir = std::make_unique<TempDir>();
  return *dir;
}

} // namespace

const ReaderFixtures& Fixtures() {
  static const ReaderFixtures fixtures = Make(FixtureDir());
  return fixtures;
}

const SweepFixtures& Sweeps() {
  static const SweepFixtures fixtures = MakeSweeps(FixtureDir());
  return fixtures;
}

} // namespace trackfuse::test
