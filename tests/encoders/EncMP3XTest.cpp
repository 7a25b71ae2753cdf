// The MP3 writer over LAME: files read back by mp3val, ffprobe and ffmpeg,
// its settings as the library applies them, and its failures.

#include "Control/encoders/EncMP3X.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "Control/stream/cDLL.h"
#include "tests/support/MediaTools.h"
#include "tests/support/Mp3Files.h"
#include "tests/support/PcmSamples.h"
#include "tests/support/Shell.h"
#include "tests/support/TestFiles.h"

namespace trackfuse {
namespace {

using test::Bytes;

// Feeds pcm in the blocks the encoder asks for; the first failing result.
int32_t EncodeAll(EncMP3X& enc, const std::string& path, const Bytes& pcm, int32_t rate,
                  int16_t channels) {
  // A failed Init or Encode returns at once, without DeInit: ending the run is then up to whoever
  // owns enc.
  int32_t cbBlock = 0;
  int32_t r = enc.Init(path, rate, channels, 16, cbBlock);
  if (r != 0) return r;
  EXPECT_EQ(cbBlock, 20000);
  for (size_t pos = 0; pos < pcm.size(); pos += static_cast<size_t>(cbBlock)) {
    const size_t n = std::min(static_cast<size_t>(cbBlock), pcm.size() - pos);
    r = enc.Encode(pcm.data() + pos, static_cast<int32_t>(n));
    if (r != 0) return r;
  }
  // Buffered audio and the tags are written here, so some failures first show in this result.
  return enc.DeInit();
}

// What every MP3 we write must show: a clean stream whose header frame
// counts its frames, the length of the input, and the input's sound.
void ExpectSoundMp3(const std::string& path, const Bytes& pcm, uint32_t rate, uint16_t channels,
                    bool bHeaderFrame = true) {
  EXPECT_EQ(test::Mp3valProblems(path), "");
  const test::Mp3Frames frames = test::ScanMp3Frames(path);
  // Stops the checks here for a file without audio frames, as the frame count less one and the
  // division by the sample rate below need them. The return leaves only this function, not the
  // calling test.
  ASSERT_GT(frames.nFrames, 1u);
  if (bHeaderFrame) {
    EXPECT_TRUE(frames.headerTag == "Xing" || frames.headerTag == "Info") << frames.headerTag;
    // The header frame itself is not among those it counts.
    EXPECT_EQ(frames.nHeaderFrames, frames.nFrames - 1);
  } else {
    EXPECT_EQ(frames.headerTag, "");
  }

  const test::ProbedStream probed = test::Ffprobe(path);
  EXPECT_EQ(probed.codec, "mp3");
  EXPECT_EQ(probed.channels, channels);
  // 16-bit samples: 120000 bytes of 44.1 kHz stereo make 120000 / (2 * 2 * 44100) = 0.68 s.
  const double seconds = static_cast<double>(pcm.size()) / (2.0 * channels * rate);
  // One frame, plus the encoder's delay and padding when no header says them.
  const double tolerance = (frames.nSamplesPerFrame + 2 * 1152.0) / frames.nSampleRate;
  // With 1152 samples a frame at 44.1 kHz the tolerance is 3456 / 44100 = 0.078 s; with 576 at
  // 22.05 kHz it is 2880 / 22050 = 0.131 s.
  EXPECT_NEAR(probed.durationSeconds, seconds, tolerance);

  // Decoded back to the input's rate and channels, so that a file written at another rate can
  // still be compared with the input.
  const auto decoded = test::Samples16(test::FfmpegDecode(path, "s16le", rate, channels));
  // The header frame tells decoders the delay and padding: every sample
  // comes back, the last ones too.
  if (bHeaderFrame && frames.nSampleRate == rate) {
    EXPECT_EQ(decoded.size(), pcm.size() / 2);
  }
  // Without a header frame the decoder keeps the encoder's delay in front.
  const auto input = test::Samples16(pcm);
  // The lag search covers two frames of interleaved samples, 4608 for stereo. MP3 is lossy, so a
  // correlation above 0.9 is asked for, not equal samples.
  EXPECT_GT(bHeaderFrame ? test::Correlation(input, decoded)
                         : test::BestLagCorrelation(input, decoded, 2 * 1152 * channels),
            0.9);
}

class EncMP3XRates : public testing::TestWithParam<test::PcmLayout> {};

TEST_P(EncMP3XRates, DefaultSettingsGiveACleanMp3OfTheInput) {
  const test::PcmLayout in = GetParam();
  test::TempDir dir;
  const std::string out = dir.File("out.mp3");
  // Short, but enough frames at the low rates for mp3val to call it MPEG audio.
  const Bytes pcm = test::SinePcm16(in.rate, in.channels, std::max(in.rate * 6 / 10, 8000u));
  EncMP3X enc;
  ASSERT_EQ(EncodeAll(enc, out, pcm, static_cast<int32_t>(in.rate), in.channels), 0);
  ExpectSoundMp3(out, pcm, in.rate, in.channels);
  EXPECT_EQ(test::ScanMp3Frames(out).nSampleRate, in.rate);
}

INSTANTIATE_TEST_SUITE_P(MonoAndStereo, EncMP3XRates,
                         testing::ValuesIn(test::CommonRatesMonoAndStereo()),
                         [](const auto& info) { return test::NameOf(info.param); });

// One row: settings applied to a new encoder before Init, and what the finished file has to show
// for them.
struct SettingsCase {
  const char* name;
  std::function<void(EncMP3X&)> configure;
  const char* headerTag; // of the first frame; "" for none
  uint32_t outRate;
  uint32_t constantKbps; // every frame's bit rate; 0: not constant
};

class EncMP3XSettings : public testing::TestWithParam<SettingsCase> {};

TEST_P(EncMP3XSettings, ReachTheLibrary) {
  const SettingsCase& c = GetParam();
  test::TempDir dir;
  const std::string out = dir.File("out.mp3");
  const Bytes pcm = test::SinePcm16(44100, 2, 30000);
  EncMP3X enc;
  c.configure(enc);
  // Set in each mode, to show that the tags do not depend on how the audio is encoded.
  enc.Title("still tagged");
  ASSERT_EQ(EncodeAll(enc, out, pcm, 44100, 2), 0);
  // An empty headerTag turns the checks of the header frame into a check that there is none.
  ExpectSoundMp3(out, pcm, 44100, 2, *c.headerTag != '\0');

  const test::Mp3Frames frames = test::ScanMp3Frames(out);
  EXPECT_EQ(frames.headerTag, c.headerTag);
  EXPECT_EQ(test::Ffprobe(out).sampleRate, c.outRate);
  if (c.constantKbps) {
    for (uint32_t kbps : frames.bitrates)
      EXPECT_EQ(kbps, c.constantKbps);
  }
  EXPECT_EQ(test::FfprobeTag(out, "title"), "still tagged");
  const Bytes file = test::ReadFileBytes(out);
  EXPECT_TRUE(std::equal(file.end() - 128, file.end() - 125, "TAG"));
}

INSTANTIATE_TEST_SUITE_P(
    Modes, EncMP3XSettings,
    testing::Values(SettingsCase{"Defaults", [](EncMP3X&) {}, "Xing", 44100, 0},
                    SettingsCase{"ConstantBitrate",
                                 [](EncMP3X& e) {
                                   e.VBR(OFF_VBR);
                                   e.Bitrate(192);
                                 },
                                 "Info", 44100, 192},
                    SettingsCase{"VbrV0",
                                 [](EncMP3X& e) {
                                   e.VBR(MTRH_VBR);
                                   e.VBRQuality(0);
                                   e.VBRMinBitrate(32);
                                   e.VBRMaxBitrate(320);
                                 },
                                 "Xing", 44100, 0},
                    SettingsCase{"AverageBitrate",
                                 [](EncMP3X& e) {
                                   // An average bit rate still varies from frame to frame, hence
                                   // Xing and no constant rate to check.
                                   e.VBR(ABR_VBR);
                                   e.ABRBitrate(160);
                                   e.VBRMaxBitrate(320);
                                 },
                                 "Xing", 44100, 0},
                    SettingsCase{"OutSamplerate", [](EncMP3X& e) { e.OutSamplerate(22050); },
                                 "Xing", 22050, 0},
                    // Constant: without a header frame mp3val rightly warns of a VBR stream.
                    SettingsCase{"NoVbrHeaderFrame",
                                 [](EncMP3X& e) {
                                   e.WriteVBRTag(false);
                                   // No Bitrate is set, so the 128 expected here is the encoder's
                                   // default.
                                   e.VBR(OFF_VBR);
                                 },
                                 "", 44100, 128}),
    [](const testing::TestParamInfo<SettingsCase>& info) { return info.param.name; });

TEST(EncMP3X, DefaultsAreTheLibrarysOnceItLoads) {
  EncMP3X enc;
  EXPECT_EQ(enc.Bitrate(), 128);
  EXPECT_EQ(enc.Quality(), 5);
  EXPECT_EQ(enc.VBRMaxBitrate(), 128);
  EXPECT_EQ(enc.ABRBitrate(), 128);
  EXPECT_EQ(enc.VBRMinBitrate(), 64);
  EXPECT_EQ(enc.VBRQuality(), 5);
  EXPECT_TRUE(enc.WriteVBRTag());
  EXPECT_FALSE(enc.CopyrightBit() || enc.ErrorProtection() || enc.OriginalBit() ||
               enc.StrictISO() || enc.VBRForceMinBitrate());
  EXPECT_EQ(enc.Mode(), STEREO_MODE);
  // Variable bit rate by default, which is why the plain case above expects a Xing header.
  EXPECT_EQ(enc.VBR(), RH_VBR);
  EXPECT_EQ(enc.OutSamplerate(), 0);
  EXPECT_EQ(enc.Extension(), "mp3");
}

TEST(EncMP3X, WithoutTheLibraryInitFailsAndNoFileIsMade) {
  cDLL::ScopedRedirect redirect("lame_enc.dll", {"libno-such.so"});
  test::TempDir dir;
  const std::string out = dir.File("out.mp3");
  EncMP3X enc;
  // The settings need no library: it is bound by Init.
  EXPECT_EQ(enc.Bitrate(), kMP3Defaults.Bitrate);
  int32_t cbBlock = -1;
  // 3 is the missing library; the block size is not touched, so a caller must look at the result
  // first.
  EXPECT_EQ(enc.Init(out, 44100, 2, 16, cbBlock), 3);
  EXPECT_EQ(cbBlock, -1);
  EXPECT_FALSE(test::PathExists(out));
  const Bytes pcm(400, 0);
  // Without a run in progress Encode and DeInit both answer 2, so a DeInit after a failed Init is
  // not a success.
  EXPECT_EQ(enc.Encode(pcm.data(), 400), 2);
  EXPECT_EQ(enc.DeInit(), 2);
}

TEST(EncMP3X, RefusedInputOrSettingsLeaveAnExistingDestinationAlone) {
  test::TempDir dir;
  const std::string out = dir.File("out.mp3");
  const Bytes before = {'k', 'e', 'e', 'p'};
  test::WriteFileBytes(out, before);
  EncMP3X enc;
  int32_t cbBlock = 0;
  // Refused input and refused settings share the code 7, and must be found before the destination
  // is opened, which would empty it.
  EXPECT_EQ(enc.Init(out, 0, 2, 16, cbBlock), 7);
  EXPECT_EQ(enc.Init(out, 44100, 0, 16, cbBlock), 7);
  EXPECT_EQ(enc.Init(out, 44100, 3, 16, cbBlock), 7);
  {
    // LAME 3.100 accepts whatever it is given; a stand-in refuses.
    const std::string fake = test::BuildSharedLibrary(
        dir.Path(), "refusing-lame", "int lame_init_params(void* gfp) { return -1; }\n");
    // The fake is searched first and real LAME second, so lame_init_params alone is replaced and
    // the other calls work.
    cDLL::ScopedRedirect redirect("lame_enc.dll", {fake, "libmp3lame.so.0"});
    // A new encoder, so that its library is bound while the redirect holds.
    EncMP3X refusing;
    EXPECT_EQ(refusing.Init(out, 44100, 2, 16, cbBlock), 7);
  }
  EXPECT_EQ(test::ReadFileBytes(out), before);
  EXPECT_EQ(enc.Encode(before.data(), 4), 2);
  EXPECT_EQ(enc.DeInit(), 2);

  // The folder is missing, so the file cannot be created: again 2, the code that Encode gives
  // without a run.
  EXPECT_EQ(enc.Init(dir.File("no/such/folder.mp3"), 44100, 2, 16, cbBlock), 2);
}

TEST(EncMP3X, ReplacesAnExistingFileAndIsReusable) {
  test::TempDir dir;
  const std::string out = dir.File("out.mp3");
  // Longer than the new file, so that an old tail left behind would show in the size.
  test::WriteFileBytes(out, Bytes(300000, 0x55));
  EncMP3X enc;
  const Bytes first = test::SinePcm16(22050, 1, 20000);
  ASSERT_EQ(EncodeAll(enc, out, first, 22050, 1), 0);
  ExpectSoundMp3(out, first, 22050, 1);
  EXPECT_LT(test::FileSizeOf(out), 300000);

  const Bytes second = test::SinePcm16(44100, 2, 30000, 660);
  ASSERT_EQ(EncodeAll(enc, out, second, 44100, 2), 0);
  ExpectSoundMp3(out, second, 44100, 2);
  // The count outlives DeInit. It covers audio at most, not the two tags.
  EXPECT_GT(enc.BytesProcessed(), 0);
  EXPECT_LE(enc.BytesProcessed(), static_cast<double>(test::ScanMp3Frames(out).cbAudio));
}

TEST(EncMP3X, StereoInputToMonoModeLeavesTheCallersBlockAlone) {
  test::TempDir dir;
  const std::string out = dir.File("out.mp3");
  const Bytes pcm = test::SinePcm16(44100, 2, 30000);
  const Bytes copy = pcm;
  EncMP3X enc;
  enc.Mode(MONO_MODE);
  ASSERT_EQ(EncodeAll(enc, out, pcm, 44100, 2), 0);
  EXPECT_EQ(pcm, copy);
  EXPECT_EQ(test::Ffprobe(out).channels, 1);
}

TEST(EncMP3X, APartialSampleFrameAtTheEndOfABlockIsNotRead) {
  test::TempDir dir;
  EncMP3X enc;
  int32_t cbBlock = 0;
  ASSERT_EQ(enc.Init(dir.File("out.mp3"), 8000, 2, 16, cbBlock), 0);
  // Exactly sized, so that a read past the last whole frame shows under the
  // address sanitizer: 7 bytes hold one stereo frame and three bytes more.
  const auto block = std::make_unique<uint8_t[]>(7);
  std::fill_n(block.get(), 7, 0);
  // 7 / 4 = 1 whole stereo frame is encoded. In the next call 3 / 4 = 0, which is a success with
  // nothing to do, not an error.
  EXPECT_EQ(enc.Encode(block.get(), 7), 0);
  EXPECT_EQ(enc.Encode(block.get(), 3), 0); // not one whole frame
  EXPECT_EQ(enc.DeInit(), 0);
}

// A library that fails every encode and flush call, in front of LAME for
// everything else.
std::string FailingLame(const test::TempDir& dir) {
  // Both encode calls are replaced, since mono and stereo need not go through the same one;
  // negative results are how LAME reports errors.
  return test::BuildSharedLibrary(dir.Path(), "failing-lame", R"(
int lame_encode_buffer_interleaved(void* g, short* p, int n, unsigned char* b, int s) { return -1; }
int lame_encode_buffer(void* g, const short* l, const short* r, int n, unsigned char* b, int s) {
  return -2;
}
int lame_encode_flush(void* g, unsigned char* b, int s) { return -1; }
)");
}

TEST(EncMP3X, AFailedLibraryEncodeOrFlushIsAFailure) {
  test::TempDir dir;
  const std::string fake = FailingLame(dir);
  // Without the fake the redirect would reach real LAME and the failures below would not come.
  ASSERT_FALSE(fake.empty());
  cDLL::ScopedRedirect redirect("lame_enc.dll", {fake, "libmp3lame.so.0"});
  for (int16_t channels : {1, 2}) {
    EncMP3X enc;
    int32_t cbBlock = 0;
    ASSERT_EQ(enc.Init(dir.File("out.mp3"), 44100, channels, 16, cbBlock), 0);
    const Bytes pcm = test::SinePcm16(44100, static_cast<uint16_t>(channels), 5000);
    EXPECT_EQ(enc.Encode(pcm.data(), static_cast<int32_t>(pcm.size())), 8);
    EXPECT_EQ(enc.BytesProcessed(), 0);
    // DeInit must report the failure as well: a caller that ignored Encode's result still learns
    // that the file is not whole.
    EXPECT_EQ(enc.DeInit(), 8);
  }
}

TEST(EncMP3X, FailedWritesOfTheAudioOrOfTheTagsAreReportedAndKeepWhatWasWritten) {
  test::TempDir dir;
  const Bytes pcm = test::SinePcm16(44100, 2, 60000);
  // LAME is deterministic: an unhindered run shows what the audio is.
  const std::string reference = dir.File("reference.mp3");
  {
    EncMP3X enc;
    ASSERT_EQ(EncodeAll(enc, reference, pcm, 44100, 2), 0);
  }
  const Bytes file = test::ReadFileBytes(reference);
  // Cuts off the 2058 bytes of ID3v2 in front and the 128 of ID3v1 behind; the next check confirms
  // that audio alone remains.
  const Bytes audio = test::Slice(file, 2058, file.size() - 2058 - 128);
  ASSERT_EQ(test::ScanMp3Frames(reference).cbAudio, audio.size());

  {
    // Room for the audio and its header frame, not for the tags.
    const std::string out = dir.File("no-room-for-tags.mp3");
    // The two tags need 2058 + 128 bytes and find room for 100. Declared before enc, the limit
    // also holds while enc is destroyed.
    test::ScopedFileSizeLimit limit(audio.size() + 100);
    EncMP3X enc;
    EXPECT_EQ(EncodeAll(enc, out, pcm, 44100, 2), 9);
    // The audio starts at the first byte of the file: the tag in front is added only after the
    // audio is complete, and failing there leaves the audio as it was.
    EXPECT_EQ(test::ReadFileBytes(out), audio);
  }
  {
    // Not even room for the audio: the held writes fail at the flush or close.
    const std::string out = dir.File("no-room-for-audio.mp3");
    test::ScopedFileSizeLimit limit(audio.size() / 2);
    EncMP3X enc;
    EXPECT_EQ(EncodeAll(enc, out, pcm, 44100, 2), 9);
    EXPECT_LE(test::FileSizeOf(out), static_cast<int64_t>(audio.size() / 2));
  }
}

TEST(EncMP3X, TheFirstSevenTextsReachTheTagsAndNoTextsStillGiveBothTags) {
  test::TempDir dir;
  const Bytes pcm = test::SinePcm16(44100, 2, 20000);
  const std::string empty = dir.File("empty.mp3");
  EncMP3X enc;
  ASSERT_EQ(EncodeAll(enc, empty, pcm, 44100, 2), 0);
  const Bytes file = test::ReadFileBytes(empty);
  // ID3v2.3. The size is stored in four 7-bit bytes: 0x10 * 128 = 2048, and with the 10 header
  // bytes the audio starts at 2058.
  EXPECT_EQ(test::Slice(file, 0, 10), (Bytes{'I', 'D', '3', 3, 0, 0, 0, 0, 0x10, 0}));
  EXPECT_EQ(test::ScanMp3Frames(empty).lFirstFrame, 2058u);
  EXPECT_EQ(test::Slice(file, file.size() - 128, 3), (Bytes{'T', 'A', 'G'}));
  // The last byte of ID3v1 is the genre; 255 stands for none.
  EXPECT_EQ(file.back(), 255);

  const std::string tagged = dir.File("tagged.mp3");
  // Letters beyond Latin-1 have to survive in the ID3v2 tag, as ID3v1 cannot hold them.
  enc.Title("Ŝtelo 日本");
  enc.Album("Café");
  enc.Artist("Artist");
  enc.SongYear("1999");
  // Matched without regard to case: it comes back as Jazz and as genre number 8 in ID3v1.
  enc.Genre("jazz");
  enc.Comment("Comment");
  enc.TrackNr("3");
  // These three are accepted by the encoder and dropped; the empty values below hold that.
  enc.EncodedBy("not written");
  enc.Composer("not written");
  enc.Copyright("not written");
  ASSERT_EQ(EncodeAll(enc, tagged, pcm, 44100, 2), 0);
  ExpectSoundMp3(tagged, pcm, 44100, 2);
  for (const auto& [key, value] :
       std::vector<std::pair<std::string, std::string>>{{"title", "Ŝtelo 日本"},
                                                        {"album", "Café"},
                                                        {"artist", "Artist"},
                                                        {"date", "1999"},
                                                        {"genre", "Jazz"},
                                                        {"comment", "Comment"},
                                                        {"track", "3"},
                                                        {"encoded_by", ""},
                                                        {"composer", ""},
                                                        {"copyright", ""}})
    EXPECT_EQ(test::FfprobeTag(tagged, key), value) << key;
  const Bytes taggedFile = test::ReadFileBytes(tagged);
  // ID3v1.1 keeps the track number in the byte before the genre.
  EXPECT_EQ(taggedFile[taggedFile.size() - 2], 3);
  EXPECT_EQ(taggedFile.back(), 8);
}

} // namespace
} // namespace trackfuse
