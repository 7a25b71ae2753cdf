// The WAV writer on its own: header layout, header switch, conversion, carry
// of partial frames and its refusals.

#include "Control/encoders/EncWAV.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>

#include "platform/acm/PcmDriver.h"
#include "platform/common/Endian.h"
#include "platform/wave/CodedFormatRecord.h"
#include "tests/acm/ScriptedAcmDriver.h"
#include "tests/support/MediaTools.h"
#include "tests/support/PcmSamples.h"
#include "tests/support/TestFiles.h"
#include "tests/support/WavFiles.h"

namespace trackfuse {
namespace {

using test::Bytes;

// Feeds pcm in blocks of cbBlock and finishes the file.
int32_t EncodeAll(EncWAV& enc, const std::string& path, const Bytes& pcm, int32_t rate,
                  int16_t channels, int16_t bits, size_t cbBlock) {
  int32_t cbWanted = 0;
  int32_t r = enc.Init(path, rate, channels, bits, cbWanted);
  if (r != 0) return r;
  EXPECT_EQ(cbWanted, 8000);
  for (size_t pos = 0; pos < pcm.size(); pos += cbBlock) {
    const size_t n = std::min(cbBlock, pcm.size() - pos);
    r = enc.Encode(pcm.data() + pos, static_cast<int32_t>(n));
    if (r != 0) return r;
  }
  return enc.DeInit();
}

TEST(EncWAV, HeaderDescribesTheFileExactly) {
  test::TempDir dir;
  const std::string out = dir.File("out.wav");
  const Bytes pcm = test::SinePcm16(44100, 2, 44100);
  EncWAV enc;
  ASSERT_EQ(EncodeAll(enc, out, pcm, 44100, 2, 16, 8000), 0);
  EXPECT_EQ(enc.BytesProcessed(), 176400.0);

  const Bytes file = test::ReadFileBytes(out);
  ASSERT_EQ(file.size(), 176446u);
  using namespace endian;
  EXPECT_TRUE(IsFourCC(&file[0], "RIFF"));
  EXPECT_EQ(GetLE32(&file[4]), 176438u);
  EXPECT_TRUE(IsFourCC(&file[8], "WAVE"));
  EXPECT_TRUE(IsFourCC(&file[12], "fmt "));
  EXPECT_EQ(GetLE32(&file[16]), 18u);
  EXPECT_EQ(GetLE16(&file[20]), 1);      // PCM
  EXPECT_EQ(GetLE16(&file[22]), 2);      // channels
  EXPECT_EQ(GetLE32(&file[24]), 44100u); // rate
  EXPECT_EQ(GetLE32(&file[28]), 176400u);
  EXPECT_EQ(GetLE16(&file[32]), 4);
  EXPECT_EQ(GetLE16(&file[34]), 16);
  EXPECT_EQ(GetLE16(&file[36]), 0);
  EXPECT_TRUE(IsFourCC(&file[38], "data"));
  EXPECT_EQ(GetLE32(&file[42]), 176400u);
  EXPECT_TRUE(std::equal(pcm.begin(), pcm.end(), file.begin() + 46));
}

TEST(EncWAV, WithoutHeaderTheFileIsTheDataAlone) {
  test::TempDir dir;
  const std::string out = dir.File("out.raw");
  const Bytes pcm = test::SinePcm16(8000, 1, 5000);
  EncWAV enc;
  enc.WriteWAVHeader(false);
  enc.SetFormatX(8000, 1, 16);
  ASSERT_EQ(EncodeAll(enc, out, pcm, 8000, 1, 16, 8000), 0);
  EXPECT_EQ(test::ReadFileBytes(out), pcm);
}

TEST(EncWAV, ConvertsToItsTargetKeepingPartialFramesForTheNextBlock) {
  test::TempDir dir;
  const std::string out = dir.File("out.wav");
  const Bytes pcm = test::SinePcm16(44100, 2, 44100);
  EncWAV enc;
  enc.SetFormatX(22050, 1, 8);
  // 4001-byte blocks split frames; the carried bytes keep every frame.
  ASSERT_EQ(EncodeAll(enc, out, pcm, 44100, 2, 16, 4001), 0);
  const test::ProbedStream s = test::Ffprobe(out);
  EXPECT_EQ(s.codec, "pcm_u8");
  EXPECT_EQ(s.sampleRate, 22050u);
  EXPECT_EQ(s.channels, 1);
  EXPECT_NEAR(static_cast<double>(test::WavDataChunk(out).size()), 22050.0, 2);

  // Width and channels only: every frame is accounted for exactly.
  EncWAV mono;
  mono.SetFormatX(44100, 1, 16);
  ASSERT_EQ(EncodeAll(mono, out, pcm, 44100, 2, 16, 4001), 0);
  EXPECT_EQ(test::WavDataChunk(out).size(), 44100u * 2);
}

TEST(EncWAV, BlocksBuiltWhereItLendsRoomMakeTheSameFile) {
  test::TempDir dir;
  // Six 16-bit channels make 12-byte frames: the 8000-byte blocks leave
  // carries, which are put together elsewhere.
  for (int16_t nChannels : {2, 6}) {
    SCOPED_TRACE(nChannels);
    const Bytes pcm = test::SinePcm16(44100, static_cast<uint16_t>(nChannels), 100000);
    EncWAV copied;
    copied.SetFormatX(44100, nChannels, 16);
    ASSERT_EQ(EncodeAll(copied, dir.File("copied.wav"), pcm, 44100, nChannels, 16, 8000), 0);
    EXPECT_TRUE(test::WavDataChunk(dir.File("copied.wav")) == pcm);

    EncWAV lending;
    lending.SetFormatX(44100, nChannels, 16);
    int32_t cbWanted = 0;
    EXPECT_EQ(lending.BlockArea(8000), nullptr) << "before Init";
    ASSERT_EQ(lending.Init(dir.File("lent.wav"), 44100, nChannels, 16, cbWanted), 0);
    int nLent = 0;
    for (size_t pos = 0; pos < pcm.size(); pos += 8000) {
      const auto cb = static_cast<int32_t>(std::min<size_t>(8000, pcm.size() - pos));
      const uint8_t* pBlock = pcm.data() + pos;
      if (void* pArea = lending.BlockArea(cb)) {
        std::memcpy(pArea, pBlock, static_cast<size_t>(cb));
        pBlock = static_cast<const uint8_t*>(pArea);
        ++nLent;
      }
      ASSERT_EQ(lending.Encode(pBlock, cb), 0);
    }
    ASSERT_EQ(lending.DeInit(), 0);
    EXPECT_GT(nLent, 0);
    EXPECT_TRUE(test::ReadFileBytes(dir.File("lent.wav")) ==
                test::ReadFileBytes(dir.File("copied.wav")));
    EXPECT_EQ(lending.BytesProcessed(), copied.BytesProcessed());
  }

  // A target that converts needs the block as it comes.
  EncWAV converting;
  converting.SetFormatX(22050, 1, 8);
  int32_t cbWanted = 0;
  ASSERT_EQ(converting.Init(dir.File("c.wav"), 44100, 2, 16, cbWanted), 0);
  EXPECT_EQ(converting.BlockArea(8000), nullptr);
  EXPECT_EQ(converting.DeInit(), 0);
}

TEST(EncWAV, Refusals) {
  test::TempDir dir;
  EncWAV enc;
  Bytes block(8);
  EXPECT_EQ(enc.Encode(block.data(), 8), 2); // not started, as on every encoder

  int32_t cbWanted = 0;
  EXPECT_EQ(enc.Init(dir.File("missing/out.wav"), 44100, 2, 16, cbWanted), EncWAV::kErrCreateFile);
  EXPECT_EQ(enc.Fault().lCode, EncWAV::kErrCreateFile);
  EXPECT_EQ(enc.Fault().iErrno, ENOENT);
  EXPECT_EQ(enc.Encode(block.data(), 8), 2);
  EXPECT_EQ(enc.Init(dir.File("out.wav"), 44100, 0, 16, cbWanted), EncWAV::kErrConversion);

  ASSERT_EQ(enc.Init(dir.File("out.wav"), 44100, 2, 16, cbWanted), 0);
  Bytes huge(EncWAV::kMaxBlockBytes + 1);
  EXPECT_EQ(enc.Encode(huge.data(), static_cast<int32_t>(huge.size())), EncWAV::kErrBlockTooLarge);
  EXPECT_EQ(enc.Encode(huge.data(), -1), EncWAV::kErrBlockTooLarge);
  EXPECT_EQ(enc.DeInit(), 0);
  EXPECT_EQ(test::FileSizeOf(dir.File("out.wav")), 46);

  // Formats that cannot be set leave the target as it was.
  const Bytes before = enc.TargetFormat();
  enc.SetFormat(nullptr, 18, "", "");
  enc.SetFormat(block.data(), 8, "", "");
  EXPECT_EQ(enc.TargetFormat(), before);
}

// A full disk at the header: a file the run made goes again, one that was
// there stays with its mode.
TEST(EncWAV, AHeaderThatCannotBeWrittenLeavesNoFileOfItsOwn) {
  test::TempDir dir;
  const std::string made = dir.File("made.wav"), there = dir.File("there.wav");
  test::WriteFileBytes(there, Bytes(100, 7));
  ASSERT_EQ(::chmod(there.c_str(), 0640), 0);
  EncWAV enc;
  int32_t cbWanted = 0;
  test::ScopedFileSizeLimit limit(20);
  for (const std::string& out : {made, there}) {
    EXPECT_EQ(enc.Init(out, 44100, 2, 16, cbWanted), EncWAV::kErrCreateFile) << out;
    EXPECT_EQ(enc.Fault().iErrno, EFBIG) << out;
  }
  EXPECT_FALSE(test::PathExists(made));
  struct stat st;
  ASSERT_EQ(::stat(there.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

struct WavRefusalCase {
  const char* sWhat;
  std::function<Bytes()> target;
  EncoderInput input;
  std::string sRefusal;
};

Bytes PcmTargetRecord(int32_t lRate, int16_t nChannels, int16_t nBits) {
  const WAVEFORMATEX wfx = MakePCMFormat(lRate, nChannels, nBits);
  const auto* p = reinterpret_cast<const uint8_t*>(&wfx);
  return Bytes(p, p + sizeof wfx);
}

// What Refusal names is what Init refuses, without making a file: the PCM
// converter reads 8 to 32-bit integer samples, 1 to 256 channels, and
// resamples between rates up to 1024 times apart within 1 Hz to 1 MHz.
TEST(EncWAV, RefusesWhatTheConversionCannotTakeAndNamesTheLimit) {
  const WavRefusalCase cases[] = {
      {"CD audio", [] { return PcmTargetRecord(44100, 2, 16); }, {44100, 2, 16}, ""},
      {"lowest rate for 44.1 kHz", [] { return PcmTargetRecord(44100, 2, 16); }, {44, 2, 16}, ""},
      {"below it",
       [] { return PcmTargetRecord(44100, 2, 16); },
       {43, 2, 16},
       "wav takes 44 to 1000000 Hz; the first input has 43 Hz"},
      {"past 1 MHz",
       [] { return PcmTargetRecord(44100, 2, 16); },
       {1000001, 2, 16},
       "wav takes 44 to 1000000 Hz; the first input has 1000001 Hz"},
      {"a 1 Hz target",
       [] { return PcmTargetRecord(1, 1, 16); },
       {44100, 2, 16},
       "wav takes 1 to 1024 Hz; the first input has 44100 Hz"},
      {"a 1 Hz target at its highest input",
       [] { return PcmTargetRecord(1, 1, 16); },
       {1024, 1, 16},
       ""},
      {"256 channels", [] { return PcmTargetRecord(8000, 2, 16); }, {8000, 256, 16}, ""},
      {"257 channels",
       [] { return PcmTargetRecord(8000, 2, 16); },
       {8000, 257, 16},
       "wav takes 1 to 256 channels; the first input has 257"},
      {"no channels",
       [] { return PcmTargetRecord(8000, 2, 16); },
       {8000, 0, 16},
       "wav takes 1 to 256 channels; the first input has 0"},
      {"32-bit input", [] { return PcmTargetRecord(8000, 2, 16); }, {8000, 2, 32}, ""},
      {"12-bit input",
       [] { return PcmTargetRecord(8000, 2, 16); },
       {8000, 2, 12},
       "wav takes 8, 16, 24 or 32-bit samples; the first input has 12 bits"},
      {"a codec at its own rate", [] { return ImaAdpcmRecord(22050, 2, 1024); }, {8000, 1, 16}, ""},
      {"a codec's rate bound",
       [] { return G711Record(WAVE_FORMAT_MULAW, 8000, 1); },
       {8192001, 1, 16},
       "acm takes 8 to 1000000 Hz; the first input has 8192001 Hz"},
      {"a codec below it",
       [] { return G711Record(WAVE_FORMAT_MULAW, 44100, 1); },
       {43, 1, 16},
       "acm takes 44 to 1000000 Hz; the first input has 43 Hz"},
  };
  test::TempDir dir;
  for (const WavRefusalCase& c : cases) {
    SCOPED_TRACE(c.sWhat);
    const Bytes target = c.target();
    EncWAV enc;
    enc.SetFormat(target.data(), static_cast<int32_t>(target.size()), "", "");
    EXPECT_EQ(enc.Refusal(c.input), c.sRefusal);
    const std::string out = dir.File("out.wav");
    int32_t cbWanted = 0;
    const int32_t lInit =
        enc.Init(out, c.input.lSampleRate, c.input.nChannels, c.input.nBitsPerSample, cbWanted);
    EXPECT_EQ(lInit, c.sRefusal.empty() ? 0 : EncWAV::kErrConversion);
    EXPECT_EQ(test::PathExists(out), c.sRefusal.empty());
    if (lInit == 0) {
      EXPECT_EQ(enc.Encode(Bytes(static_cast<size_t>(cbWanted)).data(), cbWanted), 0);
    }
    EXPECT_EQ(enc.DeInit(), 0);
    std::remove(out.c_str());
  }
}

TEST(EncWAV, TargetsItCannotUseAreRefusedWithoutWritingAFile) {
  test::TempDir dir;
  const AcmDriverRegistry registry = test::RegistryOf(std::make_unique<PcmDriver>());
  mdlACM catalogue(registry);
  EncWAV enc;
  int32_t cbWanted = 0;
  // A pair nothing matches leaves an empty target.
  EXPECT_EQ(enc.SetFormatACM("PCM", "96.000 kHz", catalogue), 0);
  EXPECT_TRUE(enc.TargetFormat().empty());
  EXPECT_EQ(enc.Init(dir.File("empty.wav"), 44100, 2, 16, cbWanted), EncWAV::kErrConversion);
  EXPECT_FALSE(test::PathExists(dir.File("empty.wav")));

  // A record whose cbSize claims bytes it does not hold.
  WAVEFORMATEX claiming = MakePCMFormat(44100, 2, 16);
  claiming.cbSize = 2;
  enc.SetFormat(&claiming, sizeof claiming, "", "");
  EXPECT_EQ(enc.Init(dir.File("claiming.wav"), 44100, 2, 16, cbWanted), EncWAV::kErrConversion);
  EXPECT_FALSE(test::PathExists(dir.File("claiming.wav")));

  // A pair the catalogue matches is the target, record and length.
  EXPECT_EQ(enc.SetFormatACM("PCM", "22.050 kHz, 8 Bit, Mono", catalogue), 0);
  const WAVEFORMATEX wanted = MakePCMFormat(22050, 1, 8);
  const auto* p = reinterpret_cast<const uint8_t*>(&wanted);
  EXPECT_EQ(enc.TargetFormat(), Bytes(p, p + sizeof wanted));
  EXPECT_EQ(enc.Init(dir.File("ok.wav"), 44100, 2, 16, cbWanted), 0);
  EXPECT_EQ(enc.DeInit(), 0);
}

TEST(EncWAV, OnlyARecordFoundUnderAnOggVorbisTagIsPatched) {
  auto ogg = std::make_unique<test::ScriptedAcmDriver>("Scripted Vorbis Codec");
  ogg->Tag(0x674F, "Ogg Vorbis (mode 1)", 40).Format(0x674F, "48 kHz, Stereo", 48000, 2, 16, 22);
  auto gsm = std::make_unique<test::ScriptedAcmDriver>("Scripted GSM Codec");
  gsm->Tag(WAVE_FORMAT_GSM610, "GSM 6.10", 20).Format(WAVE_FORMAT_GSM610, "8 kHz", 8000, 1, 0, 2);
  const AcmDriverRegistry registry = test::RegistryOf(std::move(ogg), std::move(gsm));
  mdlACM catalogue(registry);
  EncWAV enc;

  ASSERT_EQ(enc.SetFormatACM("Vorbis", "48 kHz", catalogue), 0);
  const Bytes& patched = enc.TargetFormat();
  ASSERT_EQ(patched.size(), 2822u);
  EXPECT_EQ(patched[4], 68);
  EXPECT_EQ(patched[5], 172);
  EXPECT_EQ(endian::GetLE32(&patched[4]), 44100u);
  EXPECT_EQ(endian::GetLE16(&patched[2]), 2);
  EXPECT_EQ(patched[39], 0xAB); // the listed extra bytes kept, zeros after them
  EXPECT_EQ(patched[40], 0);

  // Other codecs' records stay as they are, also when a lookup in Ogg
  // Vorbis' name found nothing and the record found last comes back.
  ASSERT_EQ(enc.SetFormatACM("GSM", "8 kHz", catalogue), 0);
  const Bytes gsmRecord = enc.TargetFormat();
  EXPECT_EQ(gsmRecord.size(), 20u);
  ASSERT_EQ(enc.SetFormatACM("Ogg Vorbis", "no such format", catalogue), 0);
  EXPECT_EQ(enc.TargetFormat(), gsmRecord);
}

} // namespace
} // namespace trackfuse
