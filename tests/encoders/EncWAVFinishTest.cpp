// How the WAV writer leaves its file: finished to what reached the disk when
// a write fails, RF64 past the RIFF limit (lowered here so that a few MiB
// reach it), stopped at the limit for a coded target, and on disk within a
// second of audio while the run is open. The files are read back by ffmpeg,
// sox and DecWAV.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <functional>

#include "Control/decoders/DecWAV.h"
#include "Control/encoders/EncWAV.h"
#include "platform/common/Endian.h"
#include "platform/wave/CodedFormatRecord.h"
#include "tests/support/MediaTools.h"
#include "tests/support/PcmSamples.h"
#include "tests/support/Shell.h"
#include "tests/support/TestFiles.h"
#include "tests/support/WavFiles.h"

namespace trackfuse {
namespace {

using test::Bytes;
using test::FfmpegComplaints;
using test::Quote;

std::vector<uint8_t> RecordOf(const WAVEFORMATEX& wfx) {
  const auto* p = reinterpret_cast<const uint8_t*>(&wfx);
  return {p, p + sizeof wfx};
}

struct Source {
  uint32_t nRate;
  uint16_t nChannels;
  uint16_t nBits;
};

// Hands pcm over in the join's 8000-byte blocks until a block is refused;
// the code of the first refusal, 0 when every block was taken.
int32_t EncodeBlocks(EncWAV& enc, const Bytes& pcm) {
  for (size_t pos = 0; pos < pcm.size(); pos += EncWAV::kBlockSize) {
    const auto cb = static_cast<int32_t>(std::min<size_t>(EncWAV::kBlockSize, pcm.size() - pos));
    if (const int32_t r = enc.Encode(pcm.data() + pos, cb)) return r;
  }
  return 0;
}

int32_t InitFor(EncWAV& enc, const std::string& out, const Source& s) {
  int32_t cbWanted = 0;
  return enc.Init(out, static_cast<int32_t>(s.nRate), static_cast<int16_t>(s.nChannels),
                  static_cast<int16_t>(s.nBits), cbWanted);
}

// The sizes a RIFF or RF64 header declares, read with a parser of its own.
struct DeclaredSizes {
  std::string form;
  uint64_t cbRiff = 0;
  uint64_t cbData = 0;
  uint64_t nSamples = 0; // RF64 only
  size_t lData = 0;      // where the data starts
};

DeclaredSizes ReadDeclaredSizes(const Bytes& file) {
  using namespace endian;
  DeclaredSizes d;
  if (file.size() < 12) return d;
  d.form.assign(file.begin(), file.begin() + 4);
  d.cbRiff = GetLE32(&file[4]);
  for (size_t pos = 12; pos + 8 <= file.size();) {
    const std::string id(file.begin() + static_cast<long>(pos),
                         file.begin() + static_cast<long>(pos + 4));
    const uint32_t cb = GetLE32(&file[pos + 4]);
    if (id == "ds64" && pos + 8 + 24 <= file.size()) {
      d.cbRiff = GetLE64(&file[pos + 8]);
      d.nSamples = GetLE64(&file[pos + 24]);
    }
    if (id == "data") {
      d.lData = pos + 8;
      d.cbData = d.form == "RF64" && cb == 0xFFFFFFFF ? GetLE64(&file[12 + 8 + 8]) : cb;
      return d;
    }
    pos += 8 + size_t{cb} + (cb & 1);
  }
  return d;
}

uint64_t SoxSamples(const std::string& sPath) {
  return std::stoull(test::RunOrFail("sox --i -s " + Quote(sPath)));
}

struct FaultCase {
  const char* sName;
  std::function<std::vector<uint8_t>()> record;
  Source source;
  double dSeconds;
  // The file cannot grow past this: not a whole number of blocks after the
  // header, and short of the whole join.
  uint64_t cbLimit;
};

class EncWAVWriteFault : public ::testing::TestWithParam<FaultCase> {};

// The file a failed write leaves holds the first whole blocks of the file a
// clean run makes, and its header says so.
TEST_P(EncWAVWriteFault, LeavesTheWholeBlocksThatReachedTheFileDescribed) {
  const FaultCase& c = GetParam();
  ASSERT_TRUE(test::HaveTool("sox") && test::HaveTool("ffmpeg"));
  test::TempDir dir;
  const std::string in = dir.File("in.wav"), clean = dir.File("clean.wav"),
                    out = dir.File("out.wav");
  test::SoxTone(in, c.source.nRate, c.source.nChannels, c.source.nBits, c.dSeconds);
  const Bytes pcm = test::WavDataChunk(in);
  const std::vector<uint8_t> record = c.record();
  const auto& wfx = *reinterpret_cast<const WAVEFORMATEX*>(record.data());

  EncWAV enc;
  enc.SetFormat(record.data(), static_cast<int32_t>(record.size()), "", "");
  ASSERT_EQ(InitFor(enc, clean, c.source), 0);
  ASSERT_EQ(EncodeBlocks(enc, pcm), 0);
  ASSERT_EQ(enc.DeInit(), 0);
  const Bytes cleanData = test::WavDataChunk(clean);
  ASSERT_GT(cleanData.size() + record.size() + 28, c.cbLimit);

  {
    test::ScopedFileSizeLimit limit(c.cbLimit);
    ASSERT_EQ(InitFor(enc, out, c.source), 0);
    const int32_t lEncoded = EncodeBlocks(enc, pcm);
    EXPECT_TRUE(lEncoded == 0 || lEncoded == EncWAV::kErrWriteFailed) << lEncoded;
    if (lEncoded != 0) {
      // A failed run takes no more blocks.
      const int64_t cbBefore = test::FileSizeOf(out);
      EXPECT_EQ(enc.Encode(pcm.data(), EncWAV::kBlockSize), EncWAV::kErrWriteFailed);
      EXPECT_EQ(test::FileSizeOf(out), cbBefore);
    }
    EXPECT_EQ(enc.DeInit(), EncWAV::kErrWriteFailed);
  }
  EXPECT_EQ(enc.Fault().lCode, EncWAV::kErrWriteFailed);
  EXPECT_EQ(enc.Fault().iErrno, EFBIG);

  const Bytes file = test::ReadFileBytes(out);
  const DeclaredSizes d = ReadDeclaredSizes(file);
  EXPECT_EQ(d.form, "RIFF");
  EXPECT_EQ(d.lData, record.size() + 28);
  EXPECT_EQ(d.cbRiff, file.size() - 8);
  EXPECT_EQ(d.lData + d.cbData, file.size());
  EXPECT_EQ(d.cbData % wfx.nBlockAlign, 0u);
  EXPECT_GT(d.cbData, 0u);
  EXPECT_LE(file.size(), c.cbLimit);
  EXPECT_EQ(enc.BytesProcessed(), static_cast<double>(d.cbData));
  EXPECT_TRUE(std::equal(file.begin() + static_cast<long>(d.lData), file.end(), cleanData.begin()));

  EXPECT_EQ(FfmpegComplaints(out), "");
  const uint64_t nDecoded = test::FfmpegDecode(out).size() / (2 * wfx.nChannels);
  EXPECT_EQ(SoxSamples(out), nDecoded);
  if (wfx.wFormatTag == WAVE_FORMAT_PCM) {
    EXPECT_EQ(nDecoded, d.cbData / wfx.nBlockAlign);
  }
}

const FaultCase kFaultCases[] = {
    {"pcm16_stereo",
     [] { return RecordOf(MakePCMFormat(44100, 2, 16)); },
     {44100, 2, 16},
     3,
     60001},
    {"pcm24_stereo",
     [] { return RecordOf(MakePCMFormat(48000, 2, 24)); },
     {48000, 2, 24},
     3,
     60001},
    {"ima_adpcm_2048", [] { return ImaAdpcmRecord(44100, 2, 2048); }, {44100, 2, 16}, 6, 60001},
    {"ulaw_stereo_from_44k",
     [] { return G711Record(WAVE_FORMAT_MULAW, 8000, 2); },
     {44100, 2, 16},
     6,
     60001},
    // Less than a second and less than the write buffer: the blocks are all
    // held back, and the failure shows only when DeInit writes them.
    {"ulaw_failing_at_the_finish",
     [] { return G711Record(WAVE_FORMAT_MULAW, 8000, 2); },
     {8000, 2, 16},
     0.5,
     3001},
};

INSTANTIATE_TEST_SUITE_P(Targets, EncWAVWriteFault, ::testing::ValuesIn(kFaultCases),
                         [](const auto& info) { return std::string(info.param.sName); });

class EncWAVRf64 : public ::testing::Test {
protected:
  static constexpr uint64_t kLimit = (1u << 20) + 2; // 46 bytes of header, then whole frames
  const Source source_{44100, 2, 16};

  int32_t Join(EncWAV& enc, const std::string& out, const Bytes& pcm) {
    if (const int32_t r = InitFor(enc, out, source_)) return r;
    if (const int32_t r = EncodeBlocks(enc, pcm)) return r;
    return enc.DeInit();
  }

  test::TempDir dir_;
};

TEST_F(EncWAVRf64, AFileAtTheLimitStaysRiffAsItWas) {
  const Bytes pcm = test::SinePcm16(44100, 2, static_cast<uint32_t>((kLimit - 46) / 4));
  EncWAV lowered, usual;
  lowered.RiffLimit(kLimit);
  ASSERT_EQ(Join(lowered, dir_.File("lowered.wav"), pcm), 0);
  ASSERT_EQ(Join(usual, dir_.File("usual.wav"), pcm), 0);
  EXPECT_EQ(test::FileSizeOf(dir_.File("lowered.wav")), static_cast<int64_t>(kLimit));
  EXPECT_TRUE(test::ReadFileBytes(dir_.File("lowered.wav")) ==
              test::ReadFileBytes(dir_.File("usual.wav")));
}

TEST_F(EncWAVRf64, AFilePastTheLimitIsRf64TheToolsAndDecWAVRead) {
  ASSERT_TRUE(test::HaveTool("sox") && test::HaveTool("ffmpeg"));
  // One frame past the limit, and well past it.
  for (uint32_t nFrames : {static_cast<uint32_t>((kLimit - 46) / 4 + 1), 44100u * 8}) {
    SCOPED_TRACE(nFrames);
    const Bytes pcm = test::SinePcm16(44100, 2, nFrames);
    const std::string out = dir_.File("out.wav");
    EncWAV enc;
    enc.RiffLimit(kLimit);
    ASSERT_EQ(Join(enc, out, pcm), 0);
    EXPECT_EQ(enc.BytesProcessed(), static_cast<double>(pcm.size()));

    const Bytes file = test::ReadFileBytes(out);
    using namespace endian;
    ASSERT_EQ(file.size(), 18 + 64 + pcm.size());
    EXPECT_TRUE(IsFourCC(&file[0], "RF64"));
    EXPECT_EQ(GetLE32(&file[4]), 0xFFFFFFFFu);
    EXPECT_TRUE(IsFourCC(&file[12], "ds64"));
    EXPECT_EQ(GetLE32(&file[16]), 28u);
    EXPECT_EQ(GetLE32(&file[44]), 0u); // no table
    EXPECT_TRUE(IsFourCC(&file[48], "fmt "));
    EXPECT_EQ(GetLE32(&file[78]), 0xFFFFFFFFu);
    const DeclaredSizes d = ReadDeclaredSizes(file);
    EXPECT_EQ(d.form, "RF64");
    EXPECT_EQ(d.cbRiff, file.size() - 8);
    EXPECT_EQ(d.lData, 82u);
    EXPECT_EQ(d.cbData, pcm.size());
    EXPECT_EQ(d.nSamples, nFrames);
    EXPECT_TRUE(std::equal(pcm.begin(), pcm.end(), file.begin() + 82));

    EXPECT_EQ(test::Ffprobe(out).codec, "pcm_s16le");
    EXPECT_EQ(FfmpegComplaints(out), "");
    EXPECT_TRUE(test::FfmpegDecode(out) == pcm);
    EXPECT_EQ(SoxSamples(out), nFrames);
    EXPECT_TRUE(test::SoxDecode16(out) == pcm);

    DecWAV dec;
    ASSERT_EQ(dec.OpenSource(out), STRM_OK);
    EXPECT_EQ(dec.Duration(), static_cast<int32_t>(std::lround(nFrames * 1000.0 / 44100)));
    Bytes read(pcm.size() + 100);
    int32_t cbRead = 0;
    EXPECT_EQ(dec.Read(read.data(), static_cast<int32_t>(read.size()), cbRead), STRM_END);
    read.resize(static_cast<size_t>(cbRead));
    EXPECT_TRUE(read == pcm);
  }
}

// A write that fails past the limit leaves the provisional header, sizes
// unknown, which readers take to the end of the file; the file ends on a
// whole frame.
TEST_F(EncWAVRf64, AFailedWritePastTheLimitKeepsTheProvisionalHeader) {
  ASSERT_TRUE(test::HaveTool("ffmpeg"));
  const Bytes pcm = test::SinePcm16(44100, 2, 44100 * 16);
  const std::string out = dir_.File("out.wav");
  EncWAV enc;
  enc.RiffLimit(kLimit);
  {
    test::ScopedFileSizeLimit limit(2 * kLimit + 1);
    EXPECT_EQ(Join(enc, out, pcm), EncWAV::kErrWriteFailed);
    EXPECT_EQ(enc.DeInit(), EncWAV::kErrWriteFailed);
  }
  const Bytes file = test::ReadFileBytes(out);
  const DeclaredSizes d = ReadDeclaredSizes(file);
  EXPECT_EQ(d.form, "RIFF");
  EXPECT_EQ(d.cbRiff, 0xFFFFFFFFu);
  EXPECT_EQ(d.cbData, 0xFFFFFFFFu);
  EXPECT_GT(file.size(), kLimit);
  EXPECT_EQ((file.size() - 46) % 4, 0u);
  EXPECT_EQ(FfmpegComplaints(out), "");
  const Bytes decoded = test::FfmpegDecode(out);
  EXPECT_EQ(decoded.size(), file.size() - 46);
  EXPECT_TRUE(std::equal(decoded.begin(), decoded.end(), pcm.begin()));
}

// A coded file cannot become RF64: it takes the whole blocks that fit and
// the run fails there, once, with the file finished.
TEST(EncWAVRiffLimit, ACodedTargetStopsAtTheLimitWithItsFileFinished) {
  ASSERT_TRUE(test::HaveTool("ffmpeg"));
  test::TempDir dir;
  const uint64_t kLimit = 200000;
  const std::vector<uint8_t> record = ImaAdpcmRecord(22050, 2, 1024);
  const auto& wfx = *reinterpret_cast<const WAVEFORMATEX*>(record.data());
  const Bytes pcm = test::SinePcm16(22050, 2, 22050 * 12);
  const std::string out = dir.File("out.wav");
  EncWAV enc;
  enc.SetFormat(record.data(), static_cast<int32_t>(record.size()), "", "");
  enc.RiffLimit(kLimit);
  const EncoderInput input{22050, 2, 16};
  EXPECT_EQ(enc.MostMilliseconds(input),
            static_cast<int64_t>((kLimit - record.size() - 28) * 1000 / wfx.nAvgBytesPerSec));

  ASSERT_EQ(InitFor(enc, out, {22050, 2, 16}), 0);
  EXPECT_EQ(EncodeBlocks(enc, pcm), EncWAV::kErrRiffLimit);
  EXPECT_EQ(enc.Encode(pcm.data(), EncWAV::kBlockSize), EncWAV::kErrRiffLimit);
  EXPECT_EQ(enc.DeInit(), EncWAV::kErrRiffLimit);
  EXPECT_EQ(enc.Fault().lCode, EncWAV::kErrRiffLimit);
  EXPECT_EQ(enc.Fault().iErrno, 0);

  const Bytes file = test::ReadFileBytes(out);
  const DeclaredSizes d = ReadDeclaredSizes(file);
  EXPECT_EQ(d.form, "RIFF");
  EXPECT_EQ(d.cbRiff, file.size() - 8);
  EXPECT_EQ(d.lData + d.cbData, file.size());
  EXPECT_EQ(d.cbData % wfx.nBlockAlign, 0u);
  EXPECT_LE(file.size(), kLimit);
  EXPECT_GT(file.size() + wfx.nBlockAlign, kLimit);
  EXPECT_EQ(FfmpegComplaints(out), "");

  // Only a coded file with a header has a limit.
  enc.WriteWAVHeader(false);
  EXPECT_EQ(enc.MostMilliseconds(input), -1);
  enc.WriteWAVHeader(true);
  enc.SetFormatX(22050, 2, 16);
  EXPECT_EQ(enc.MostMilliseconds(input), -1);
}

struct CadenceCase {
  const char* sName;
  std::function<std::vector<uint8_t>()> record;
  Source source;
};

class EncWAVFlushCadence : public ::testing::TestWithParam<CadenceCase> {};

// While the run is open the file holds all but the last second of audio at
// most, so that a join killed at any moment keeps the rest.
TEST_P(EncWAVFlushCadence, TheFileIsNeverMoreThanASecondBehind) {
  const CadenceCase& c = GetParam();
  test::TempDir dir;
  const std::string out = dir.File("out.wav");
  const std::vector<uint8_t> record = c.record();
  const auto& wfx = *reinterpret_cast<const WAVEFORMATEX*>(record.data());
  const Bytes pcm = test::SinePcm16(c.source.nRate, c.source.nChannels, c.source.nRate * 6);
  EncWAV enc;
  enc.SetFormat(record.data(), static_cast<int32_t>(record.size()), "", "");
  ASSERT_EQ(InitFor(enc, out, c.source), 0);
  const auto cbHeader = static_cast<int64_t>(record.size() + 28);
  for (size_t pos = 0; pos < pcm.size(); pos += EncWAV::kBlockSize) {
    const auto cb = static_cast<int32_t>(std::min<size_t>(EncWAV::kBlockSize, pcm.size() - pos));
    ASSERT_EQ(enc.Encode(pcm.data() + pos, cb), 0);
    const int64_t cbOnDisk = test::FileSizeOf(out) - cbHeader;
    ASSERT_GE(cbOnDisk + static_cast<int64_t>(wfx.nAvgBytesPerSec),
              static_cast<int64_t>(enc.BytesProcessed()))
        << "after " << pos + static_cast<size_t>(cb) << " bytes";
  }
  EXPECT_GT(test::FileSizeOf(out), cbHeader + static_cast<int64_t>(4 * wfx.nAvgBytesPerSec));
  EXPECT_EQ(enc.DeInit(), 0);
}

const CadenceCase kCadenceCases[] = {
    {"pcm_8k_mono_8bit", [] { return RecordOf(MakePCMFormat(8000, 1, 8)); }, {8000, 1, 16}},
    {"pcm_44k_stereo_16bit", [] { return RecordOf(MakePCMFormat(44100, 2, 16)); }, {44100, 2, 16}},
    {"ulaw_8k_mono", [] { return G711Record(WAVE_FORMAT_MULAW, 8000, 1); }, {8000, 1, 16}},
};

INSTANTIATE_TEST_SUITE_P(Targets, EncWAVFlushCadence, ::testing::ValuesIn(kCadenceCases),
                         [](const auto& info) { return std::string(info.param.sName); });

} // namespace
} // namespace trackfuse
