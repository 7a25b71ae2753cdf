// The WAV writer on its own: header layout, header switch, conversion, carry
// of partial frames and its refusals.

#include "Control/encoders/EncWAV.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/acm/PcmDriver.h"
#include "platform/common/Endian.h"
#include "tests/acm/ScriptedAcmDriver.h"
#include "tests/support/TestSupport.h"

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
  EXPECT_EQ(enc.Encode(block.data(), 8), EncWAV::kErrNotStarted);

  int32_t cbWanted = 0;
  EXPECT_EQ(enc.Init(dir.File("missing/out.wav"), 44100, 2, 16, cbWanted), EncWAV::kErrCreateFile);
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
