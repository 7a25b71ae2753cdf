// The writer: its input formats and conversion, the order of its calls,
// files it cannot make, destinations it must not remove, failing writes and
// a killed run, each file read back by ffprobe and ffmpeg.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "platform/common/Unicode.h"
#include "tests/support/MediaTools.h"
#include "tests/support/PcmSamples.h"
#include "tests/support/TestFiles.h"
#include "tests/support/WavFiles.h"
#include "tests/wm/WriterAsfReading.h"
#include "tests/wm/WriterHarness.h"

namespace trackfuse::wm::test {
namespace {

using namespace trackfuse::test;

// Takes the writer through complete, refused, failed and interrupted runs and judges each by its
// result codes, by errno and by the file left on disk. Formats are found by encoder and
// description with Listed, most writers come from PreparedWriter, and the test then calls
// BeginWriting, writes blocks and calls EndWriting, or leaves a step out on purpose. The failure
// tests put a file size limit around just the calls that should fail and read the file after the
// limit is lifted. Durations are compared with a tolerance, since the encoder works in whole
// frames.
const ListedFormat& Listed(const std::string& encoder, const std::string& description) {
  // Built on the first call and kept until the process ends, so the references handed out, such as
  // the fixture's cd_, stay valid from test to test.
  static const auto all = AllListedFormats();
  for (const ListedFormat& f : all)
    if (f.encoder == encoder && f.description == description) return f;
  throw std::runtime_error("not listed: " + description);
}

// A PCM media type laid out as the props calls hand it over: the record,
// then its format block.
struct PcmMediaTypeBuffer {
  PcmMediaTypeBuffer(uint32_t rate, uint16_t channels, uint16_t bits) {
    // The leading 1 is the PCM format tag. The byte rate is left at 0 and filled in on the next
    // line because it needs nBlockAlign: 44100 Hz, 2 channels and 16 bits give 4 bytes a frame and
    // 176400 bytes a second.
    WAVEFORMATEX wfx{1, channels, rate, 0, static_cast<uint16_t>(channels * bits / 8), bits, 0};
    wfx.nAvgBytesPerSec = rate * wfx.nBlockAlign;
    WM_MEDIA_TYPE& type = *Type();
    // pbFormat points just behind the record, inside this same object. A copy of the buffer
    // therefore still refers to the format block of its source, which has to outlive the copy's
    // use.
    type = {WMMEDIATYPE_Audio,
            WMMEDIASUBTYPE_PCM,
            1,
            0,
            wfx.nBlockAlign,
            WMFORMAT_WaveFormatEx,
            nullptr,
            sizeof wfx,
            reinterpret_cast<uint8_t*>(Type() + 1)};
    // Copied as bytes because the place behind the record is raw storage and no WAVEFORMATEX
    // object.
    std::memcpy(type.pbFormat, &wfx, sizeof wfx);
  }
  WM_MEDIA_TYPE* Type() { return reinterpret_cast<WM_MEDIA_TYPE*>(words); }
  // Words of 64 bits give the record the alignment its pointers need. The size is rounded up to
  // whole words with one to spare: with a record of 88 bytes and a format block of 18, (106 + 7) /
  // 8 + 1 is 15 words.
  uint64_t words[(sizeof(WM_MEDIA_TYPE) + sizeof(WAVEFORMATEX) + 7) / 8 + 1] = {};
};

class WriterTest : public ::testing::Test {
protected:
  const ListedFormat& cd_ = Listed("wmav2", "128 kbps, 44 kHz, stereo");
  TempDir dir_;
  std::string wma_ = dir_.File("out.wma");
};

// Input in another rate, width and channel count than the format's: the
// decoded file follows the input as ffmpeg converts it.
struct Conversion {
  // Encoder and description are resolved by Listed inside the test, so a format that is not listed
  // fails its own case and not the registration of the suite.
  const char* encoder;
  const char* description;
  PcmInput input;
};
class WriterConversionTest : public ::testing::TestWithParam<Conversion> {};

TEST_P(WriterConversionTest, DecodedFileFollowsTheInput) {
  const Conversion& c = GetParam();
  const ListedFormat& format = Listed(c.encoder, c.description);
  TempDir dir;
  const std::string wav = dir.File("in.wav");
  SoxTone(wav, c.input.rate, c.input.channels, c.input.bits, 0.6);
  // The writer gets the bare samples without the WAV header; their layout is told only by c.input.
  const Bytes pcm = WavDataChunk(wav);
  ASSERT_TRUE(
      WriteWma(dir.File("out.wma"), format.codecIndex, format.formatIndex, c.input, pcm).Ok());
  const ProbedStream probed = Ffprobe(dir.File("out.wma"));
  // The file must have the listed format's rate and channel count, not those of the input.
  EXPECT_EQ(probed.sampleRate, format.sampleRate);
  EXPECT_EQ(probed.channels, format.channels);
  // ffmpeg converts the same WAV to the format's rate and channels, so both sides have one layout.
  // They are compared by correlation, because a lossy codec does not return equal samples.
  const auto reference = Samples16(FfmpegDecode(wav, "s16le", format.sampleRate, format.channels));
  EXPECT_GT(Correlation(reference, Samples16(FfmpegDecode(dir.File("out.wma")))), 0.9);
}

// The cases go up and down in rate, from stereo to mono and back, and from 8 bits, for both
// encoders. The 48 kHz stereo case needs no conversion and shows that the direct path works too.
INSTANTIATE_TEST_SUITE_P(
    Inputs, WriterConversionTest,
    ::testing::Values(Conversion{"wmav2", "32 kbps, 22 kHz, mono", {44100, 2, 16}},
                      Conversion{"wmav2", "32 kbps, 22 kHz, mono", {22050, 1, 8}},
                      Conversion{"wmav2", "128 kbps, 44 kHz, stereo", {11025, 1, 8}},
                      Conversion{"wmav2", "192 kbps, 48 kHz, stereo", {48000, 2, 16}},
                      Conversion{"wmav1", "48 kbps, 32 kHz, stereo", {32000, 1, 16}},
                      Conversion{"wmav1", "24 kbps, 8 kHz, mono", {12000, 2, 8}},
                      Conversion{"wmav2", "64 kbps, 48 kHz, mono", {24000, 2, 16}},
                      // A rate and channel count the writer does not list.
                      Conversion{"wmav2", "128 kbps, 44 kHz, stereo", {37800, 4, 16}}));

TEST_F(WriterTest, InputFormatsAreTheCommonAndHighRatesUpTo8Channels8And16Bits) {
  auto writer = PreparedWriter(wma_, cd_.codecIndex, cd_.formatIndex, {});
  ASSERT_TRUE(writer);
  uint32_t nInputs = 0, nFormats = 0;
  EXPECT_EQ(writer->GetInputCount(&nInputs), S_OK);
  EXPECT_EQ(nInputs, 1u);
  ASSERT_EQ(writer->GetInputFormatCount(0, &nFormats), S_OK);
  // 9 common and 5 high rates, 1 to 8 channels, 8 and 16 bits; the common
  // rates in mono and stereo come first.
  EXPECT_EQ(nFormats, 14u * 8 * 2);
  // Input numbers start at 0 and there is one input, so 1 is already out of range.
  EXPECT_EQ(writer->GetInputFormatCount(1, &nFormats), E_INVALIDARG);
  std::set<std::tuple<uint32_t, uint16_t, uint16_t>> seen;
  for (uint32_t i = 0; i < nFormats; ++i) {
    WmPtr<IWMInputMediaProps> props;
    ASSERT_EQ(writer->GetInputFormat(0, i, props.put()), S_OK);
    // Serves only as room for the answer; the zeros are overwritten by GetMediaType.
    PcmMediaTypeBuffer buffer(0, 0, 0);
    // Passed in as the room available, and set afresh each round because the call takes it by
    // pointer.
    uint32_t cb = sizeof buffer.words;
    ASSERT_EQ(props->GetMediaType(buffer.Type(), &cb), S_OK);
    ASSERT_TRUE(buffer.Type()->subtype == WMMEDIASUBTYPE_PCM);
    WAVEFORMATEX wfx;
    std::memcpy(&wfx, buffer.Type()->pbFormat, sizeof wfx);
    EXPECT_EQ(wfx.nBlockAlign, wfx.nChannels * wfx.wBitsPerSample / 8);
    seen.insert({wfx.nSamplesPerSec, wfx.nChannels, wfx.wBitsPerSample});
    // 9 common rates x 2 channel counts x 2 widths = 36 formats at the head of the list.
    if (i < 36) {
      EXPECT_LE(wfx.nChannels, 2) << i;
    }
  }
  // These loops ask for 14 x 8 x 2 = 224 different combinations, the same number as the formats
  // listed, so finding them all also proves that the list has no duplicates and no extras.
  for (uint32_t rate : {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000, 64000, 88200,
                        96000, 176400, 192000})
    for (uint16_t ch = 1; ch <= 8; ++ch)
      for (uint16_t bits : {8, 16})
        EXPECT_TRUE(seen.count({rate, ch, bits})) << rate << " " << ch << " " << bits;
  WmPtr<IWMInputMediaProps> props;
  EXPECT_EQ(writer->GetInputFormat(0, nFormats, props.put()), E_INVALIDARG);
}

TEST_F(WriterTest, InputBeyondTheListedRatesChannelsAndWidthsIsRefused) {
  auto writer = PreparedWriter(wma_, cd_.codecIndex, cd_.formatIndex, {});
  ASSERT_TRUE(writer);
  WmPtr<IWMInputMediaProps> props;
  // Any listed format will do: the object only carries the media types set on it below.
  ASSERT_EQ(writer->GetInputFormat(0, 0, props.put()), S_OK);
  // Each buffer breaks one limit and keeps within the others: width, lowest rate, highest rate,
  // channel count. The loop variable is a copy whose format pointer leads into the list, which
  // lives as long as the loop.
  for (PcmMediaTypeBuffer buffer :
       {PcmMediaTypeBuffer(44100, 2, 24), PcmMediaTypeBuffer(7999, 2, 16),
        PcmMediaTypeBuffer(192001, 2, 16), PcmMediaTypeBuffer(44100, 9, 16)}) {
    // The properties object takes even a type the writer will refuse; the verdict falls in
    // SetInputProps.
    ASSERT_EQ(props->SetMediaType(buffer.Type()), S_OK);
    EXPECT_EQ(writer->SetInputProps(0, props.get()), NS_E_INVALID_INPUT_FORMAT);
  }
  // Both ends of the range are accepted, and so is 37800 Hz with 3 channels, a rate that is not
  // enumerated. The list is thus a selection of what is accepted, not its limit.
  for (PcmMediaTypeBuffer buffer :
       {PcmMediaTypeBuffer(8000, 1, 8), PcmMediaTypeBuffer(192000, 8, 16),
        PcmMediaTypeBuffer(37800, 3, 16)}) {
    ASSERT_EQ(props->SetMediaType(buffer.Type()), S_OK);
    EXPECT_EQ(writer->SetInputProps(0, props.get()), S_OK);
  }
}

TEST_F(WriterTest, CallsOutOfOrder) {
  WmPtr<IWMWriter> writer;
  ASSERT_EQ(WMCreateWriter(nullptr, writer.put()), S_OK);
  // Starts at a value other than 0, so that the check proves the call stored its answer.
  uint32_t n = 9;
  EXPECT_EQ(writer->GetInputCount(&n), S_OK);
  EXPECT_EQ(n, 0u); // no profile yet
  EXPECT_EQ(writer->BeginWriting(), NS_E_INVALID_REQUEST);
  EXPECT_EQ(writer->EndWriting(), NS_E_INVALID_REQUEST);
  WmPtr<INSSBuffer> sample;
  // Four bytes are one whole 16-bit stereo frame, so the refusal after EndWriting further down
  // cannot be put down to the sample's size.
  ASSERT_EQ(writer->AllocateSample(4, sample.put()), S_OK);
  EXPECT_EQ(writer->WriteSample(0, 0, 0, sample.get()), E_INVALIDARG); // no input 0 yet

  WmPtr<IWMProfileManager> manager;
  WmPtr<IWMProfile> empty;
  ASSERT_EQ(WMCreateProfileManager(manager.put()), S_OK);
  ASSERT_EQ(manager->CreateEmptyProfile(WMT_VER_9_0, empty.put()), S_OK);
  EXPECT_NE(writer->SetProfile(empty.get()), S_OK);

  // Profile and file name, no input format.
  auto prepared = PreparedWriter(wma_, cd_.codecIndex, cd_.formatIndex, {});
  ASSERT_TRUE(prepared);
  WmPtr<IWMWriter> noInput;
  ASSERT_EQ(WMCreateWriter(nullptr, noInput.put()), S_OK);
  EXPECT_EQ(noInput->SetOutputFilename(Utf16FromUtf8(wma_).c_str()), S_OK);
  EXPECT_EQ(noInput->BeginWriting(), NS_E_INVALID_REQUEST);
  // The refused call made no file, and neither did preparing the other writer on the same path:
  // the file first appears in a successful BeginWriting.
  EXPECT_FALSE(PathExists(wma_));

  ASSERT_EQ(prepared->BeginWriting(), S_OK);
  EXPECT_EQ(prepared->BeginWriting(), NS_E_INVALID_REQUEST);
  // The name is fixed once writing has begun; after a failed BeginWriting it may still be changed,
  // as a later test does.
  EXPECT_EQ(prepared->SetOutputFilename(u"/tmp/elsewhere.wma"), NS_E_INVALID_REQUEST);
  ASSERT_EQ(prepared->EndWriting(), S_OK);
  EXPECT_EQ(prepared->EndWriting(), NS_E_INVALID_REQUEST);
  EXPECT_EQ(prepared->WriteSample(0, 0, 0, sample.get()), NS_E_INVALID_REQUEST);
  EXPECT_EQ(Ffprobe(wma_).codec, "wmav2"); // nothing written: still a whole file
}

TEST_F(WriterTest, SamplesThatAreNotWholeFramesAreRefused) {
  auto writer = PreparedWriter(wma_, cd_.codecIndex, cd_.formatIndex, {});
  ASSERT_TRUE(writer);
  ASSERT_EQ(writer->BeginWriting(), S_OK);
  // A frame is 4 bytes here. The first three sizes are less than one frame, and 4097 is 1024
  // frames and one byte over.
  for (uint32_t cb : {1u, 2u, 3u, 4097u}) {
    WmPtr<INSSBuffer> sample;
    ASSERT_EQ(writer->AllocateSample(cb, sample.put()), S_OK);
    EXPECT_EQ(writer->WriteSample(0, 0, 0, sample.get()), E_INVALIDARG) << cb;
  }
  // A refused sample does not spoil the file.
  EXPECT_EQ(WriteBlocks(*writer.get(), SinePcm16(44100, 2, 8820)), S_OK);
  EXPECT_EQ(writer->EndWriting(), S_OK);
  EXPECT_NEAR(Ffprobe(wma_).durationSeconds, 0.2, 0.1);
}

TEST_F(WriterTest, FilesThatCannotBeMadeFailBeginWritingWithTheSystemsReasonAndLeaveNothing) {
  mkdir(dir_.File("folder").c_str(), 0755);
  struct Case {
    std::string path;
    int iErrno;
  };
  // /sys refuses even root.
  for (const Case& c : {Case{dir_.File("folder"), EISDIR},
                        Case{dir_.File("missing/out.wma"), ENOENT}, Case{"/sys/out.wma", EACCES}}) {
    // Preparing succeeds even for these paths, because the destination is first opened in
    // BeginWriting.
    auto writer = PreparedWriter(c.path, cd_.codecIndex, cd_.formatIndex, {});
    ASSERT_TRUE(writer);
    // Cleared so that a value left by an earlier call cannot pass for the reason of this one.
    errno = 0;
    EXPECT_EQ(writer->BeginWriting(), NS_E_FILE_OPEN_FAILED) << c.path;
    EXPECT_EQ(errno, c.iErrno) << c.path;
    // A failed BeginWriting leaves the writer not started, so there is nothing to end.
    EXPECT_EQ(writer->EndWriting(), NS_E_INVALID_REQUEST);
  }
  // The missing parent folder is not created along the way.
  EXPECT_FALSE(PathExists(dir_.File("missing")));
}

// Destinations that were there before the run: whatever happens, they are
// not removed, and an existing file keeps its mode.
TEST_F(WriterTest, WhatWasThereBeforeIsNeverRemovedAndKeepsItsMode) {
  const std::string existing = dir_.File("existing.wma"), node = dir_.File("full.wma");
  WriteFileBytes(existing, Bytes(50000, 'x'));
  ASSERT_EQ(chmod(existing.c_str(), 0640), 0);
  // Making a device node needs privileges that the test may not have. Without them the node's
  // checks are left out and the rest still runs.
  const bool bNode = mknod(node.c_str(), S_IFCHR | 0600, makedev(1, 7)) == 0; // /dev/full
  // Checks with EXPECT and not ASSERT, since ASSERT returns without a value and cannot be used in
  // a lambda that returns the writer.
  auto begin = [&](const std::string& path) {
    auto writer = PreparedWriter(path, cd_.codecIndex, cd_.formatIndex, {});
    EXPECT_TRUE(writer);
    return writer;
  };
  {
    // The header does not fit: the existing file is emptied, not removed,
    // and a file the run created is gone again.
    ScopedFileSizeLimit limit(100);
    for (const std::string& path : {existing, dir_.File("new.wma")}) {
      auto writer = begin(path);
      errno = 0;
      EXPECT_EQ(writer->BeginWriting(), NS_E_FILE_WRITE) << path;
      EXPECT_EQ(errno, EFBIG) << path;
    }
  }
  // The 50000 bytes are gone because the file had been emptied before the header failed to fit.
  EXPECT_EQ(FileSizeOf(existing), 0);
  EXPECT_FALSE(PathExists(dir_.File("new.wma")));
  if (bNode) {
    auto writer = begin(node);
    errno = 0;
    EXPECT_EQ(writer->BeginWriting(), NS_E_FILE_WRITE);
    // The full device gives a different reason from the size limit, which shows that errno comes
    // from the failing write itself.
    EXPECT_EQ(errno, ENOSPC);
  }

  auto writer = begin(existing);
  ASSERT_EQ(writer->BeginWriting(), S_OK);
  ASSERT_EQ(WriteBlocks(*writer.get(), SinePcm16(44100, 2, 22050)), S_OK);
  ASSERT_EQ(writer->EndWriting(), S_OK);
  EXPECT_NEAR(Ffprobe(existing).durationSeconds, 0.5, 0.1);
  struct stat st {};
  ASSERT_EQ(stat(existing.c_str(), &st), 0);
  // The mask drops the file type bits and keeps the permissions.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  // The skip returns from the test at once, so everything that does not need the node has to be
  // checked above it.
  if (!bNode) GTEST_SKIP() << "mknod refused: the device node is not tried";
  ASSERT_EQ(stat(node.c_str(), &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
}

// The encoder's user retries BeginWriting with its attributes added again.
TEST_F(WriterTest, BeginWritingAgainAfterAFailure) {
  // The path is the directory itself, which makes the first BeginWriting fail.
  auto writer = PreparedWriter(dir_.Path(), cd_.codecIndex, cd_.formatIndex, {});
  ASSERT_TRUE(writer);
  ASSERT_EQ(AddText(*writer.get(), u"Title", u"Take"), S_OK);
  ASSERT_NE(writer->BeginWriting(), S_OK);
  ASSERT_EQ(writer->SetOutputFilename(Utf16FromUtf8(wma_).c_str()), S_OK);
  // Adding the title a second time must succeed after the failure, and the file must still read
  // back with that title.
  ASSERT_EQ(AddText(*writer.get(), u"Title", u"Take"), S_OK);
  ASSERT_EQ(writer->BeginWriting(), S_OK);
  ASSERT_EQ(WriteBlocks(*writer.get(), SinePcm16(44100, 2, 4410)), S_OK);
  ASSERT_EQ(writer->EndWriting(), S_OK);
  EXPECT_EQ(FfprobeTag(wma_, "title"), "Take");
}

// A disk that fills up part-way: the write that meets it fails with the
// system's reason, and so does every later call; EndWriting leaves the whole
// packets that reached the file, with a header that tells just them.
struct FullDisk {
  const char* szName;
  uint64_t cbLimit;
  double dLeastSeconds; // decoded at least
};
void PrintTo(const FullDisk& c, std::ostream* os) { *os << c.szName; }
class WriterFullDiskTest : public ::testing::TestWithParam<FullDisk> {};

TEST_P(WriterFullDiskTest, TheFileIsFinishedToItsWholePackets) {
  const FullDisk& c = GetParam();
  const ListedFormat& format = Listed("wmav2", "128 kbps, 44 kHz, stereo");
  TempDir dir;
  const std::string wma = dir.File("full.wma");
  auto writer = PreparedWriter(wma, format.codecIndex, format.formatIndex, {});
  ASSERT_TRUE(writer);
  for (const auto& [name, text] : SevenTexts())
    ASSERT_EQ(AddText(*writer.get(), name, text), S_OK);
  // Called before the limit applies, so the header gets written and the failure falls on the audio
  // that follows.
  ASSERT_EQ(writer->BeginWriting(), S_OK);
  // Four seconds at 128 kbit/s, 16000 bytes a second, come to about 64000 bytes, more than the
  // largest limit of 50000, so every case runs into its limit.
  const Bytes pcm = NoisePcm16(2, 44100 * 4);
  {
    // The disk stays full to the end.
    ScopedFileSizeLimit limit(c.cbLimit);
    errno = 0;
    EXPECT_EQ(WriteBlocks(*writer.get(), pcm), NS_E_FILE_WRITE);
    EXPECT_EQ(errno, EFBIG);
    // A single further block is refused as well: the failure sticks to the writer.
    EXPECT_EQ(WriteBlocks(*writer.get(), Slice(pcm, 0, 8192)), NS_E_FILE_WRITE);
    // Cleared again, so EndWriting has to set the reason itself.
    errno = 0;
    EXPECT_EQ(writer->EndWriting(), NS_E_FILE_WRITE);
    EXPECT_EQ(errno, EFBIG);
  }
  const Bytes file = ReadFileBytes(wma);
  EXPECT_LE(file.size(), c.cbLimit);
  ExpectDataAddsUp(file);
  // The least durations stay below what the limits could hold: 20000 bytes are at most 1.25 s
  // against 0.8, and 50000 about 3.1 s against 2.5.
  EXPECT_GE(ExpectDecodesAsProbed(wma), c.dLeastSeconds);
  EXPECT_EQ(Ffprobe(wma).codec, "wmav2");
}

// 128 kbit/s: a 3200-byte packet holds about 0.2 s.
INSTANTIATE_TEST_SUITE_P(Limits, WriterFullDiskTest,
                         ::testing::Values(FullDisk{"InTheFirstPacket", 1500, 0},
                                           FullDisk{"AfterAFewPackets", 20000, 0.8},
                                           FullDisk{"AfterSeconds", 50000, 2.5}),
                         [](const auto& info) { return std::string(info.param.szName); });

TEST_F(WriterTest, AFullDiskWhileEndingIsReported) {
  auto writer = PreparedWriter(wma_, cd_.codecIndex, cd_.formatIndex, {});
  ASSERT_TRUE(writer);
  for (const auto& [name, text] : SevenTexts())
    ASSERT_EQ(AddText(*writer.get(), name, text), S_OK);
  ASSERT_EQ(writer->BeginWriting(), S_OK);
  ASSERT_EQ(WriteBlocks(*writer.get(), SinePcm16(44100, 2, 44100)), S_OK);
  {
    // What the muxer holds back and the header's growth no longer fit.
    ScopedFileSizeLimit limit(FileSizeOf(wma_));
    errno = 0;
    EXPECT_EQ(writer->EndWriting(), NS_E_FILE_WRITE);
    EXPECT_EQ(errno, EFBIG);
  }
  ExpectDataAddsUp(ReadFileBytes(wma_));
  EXPECT_GT(ExpectDecodesAsProbed(wma_), 0.8);
}

// Killed while writing: the header, set once a second of audio, tells the
// packets written up to then, and the file reads that far.
TEST_F(WriterTest, AKilledRunLeavesAFileThatReadsToItsLastSecond) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  // The writer runs in a child process because a kill is the one ending that runs no destructors;
  // a writer merely released would finish its file.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(ready[0]);
    auto writer = PreparedWriter(wma_, cd_.codecIndex, cd_.formatIndex, {});
    // The child reports by exit code and leaves through _exit. A gtest assertion would return into
    // the test runner's copy in the child, and a normal return would destroy the fixture and its
    // directory.
    if (!writer || writer->BeginWriting() != S_OK ||
        WriteBlocks(*writer.get(), NoisePcm16(2, 44100 * 30)) != S_OK)
      _exit(1);
    if (write(ready[1], "w", 1) != 1) _exit(1);
    // Waits inside the block where the writer lives, so it is still open when the kill arrives.
    pause(); // mid-run, the file not ended
    _exit(0);
  }
  // The parent has to close its own write end, or the read below would wait forever if the child
  // died without writing.
  close(ready[1]);
  char c = 0;
  const bool bWritten = read(ready[0], &c, 1) == 1;
  close(ready[0]);
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  // Asserted only after the child has been killed and reaped, so a failure leaves no process
  // behind.
  ASSERT_TRUE(bWritten) << "the child could not write";

  const Bytes file = ReadFileBytes(wma_);
  const DataTally tally = ReadDataTally(file);
  EXPECT_EQ(tally.nFilePackets, tally.nDataPackets);
  // 50 bytes is the fixed head of the ASF data object, and the packets follow it.
  EXPECT_EQ(tally.cbData, 50 + tally.nDataPackets * tally.cbPacket);
  // What came after the last refresh: under a second, which at 128 kbit/s
  // is under six packets.
  ASSERT_LE(tally.dataOffset + tally.cbData, file.size());
  // At 16000 bytes a second and 3200 bytes a packet, one second is 5 packets, so 7 leaves some
  // room. The assertion above keeps this unsigned subtraction from wrapping.
  EXPECT_LT(file.size() - (tally.dataOffset + tally.cbData), 7u * tally.cbPacket);
  EXPECT_GE(ExpectDecodesAsProbed(wma_), 28.9);
}

TEST_F(WriterTest, ReleasedWhileWritingTheFileIsFinished) {
  {
    // No EndWriting here: the end of this block releases the writer, and the file is read only
    // after that.
    auto writer = PreparedWriter(wma_, cd_.codecIndex, cd_.formatIndex, {});
    ASSERT_TRUE(writer);
    ASSERT_EQ(AddText(*writer.get(), u"Title", u"Left open"), S_OK);
    ASSERT_EQ(writer->BeginWriting(), S_OK);
    ASSERT_EQ(WriteBlocks(*writer.get(), SinePcm16(44100, 2, 22050)), S_OK);
  }
  EXPECT_EQ(Ffprobe(wma_).codec, "wmav2");
  EXPECT_EQ(FfprobeTag(wma_, "title"), "Left open");
  EXPECT_NEAR(Ffprobe(wma_).durationSeconds, 0.5, 0.1);
}

// The file's times count the samples given, whatever the caller stamps.
TEST_F(WriterTest, TimesComeFromTheSamplesNotTheStamps) {
  auto writer = PreparedWriter(wma_, cd_.codecIndex, cd_.formatIndex, {});
  ASSERT_TRUE(writer);
  ASSERT_EQ(writer->BeginWriting(), S_OK);
  const Bytes pcm = SinePcm16(44100, 2, 44100);
  for (size_t at = 0; at < pcm.size(); at += 8192) {
    WmPtr<INSSBuffer> sample;
    // The last block is shorter: 176400 bytes are 21 blocks of 8192 and a rest of 4368, still
    // whole frames.
    const auto cb = static_cast<uint32_t>(std::min<size_t>(8192, pcm.size() - at));
    ASSERT_EQ(writer->AllocateSample(cb, sample.put()), S_OK);
    uint8_t* pb = nullptr;
    ASSERT_EQ(sample->GetBuffer(&pb), S_OK);
    std::memcpy(pb, pcm.data() + at, cb);
    // The stamps jump about, 0, 246913578, 123456789 and 0 again for the first four blocks. In
    // units of 100 ns that is up to 24.7 s, far outside the one second written.
    ASSERT_EQ(writer->WriteSample(0, (at % 3) * 123456789ull, 0, sample.get()), S_OK);
  }
  ASSERT_EQ(writer->EndWriting(), S_OK);
  // Allows two codec frames of 2048 samples, about 93 ms, plus a millisecond for rounding.
  EXPECT_NEAR(Ffprobe(wma_).durationSeconds, 1.0, 2 * 2048.0 / 44100 + 0.001);
}

TEST_F(WriterTest, AReleasedSampleIsHandedOutAgain) {
  WmPtr<IWMWriter> writer;
  ASSERT_EQ(WMCreateWriter(nullptr, writer.put()), S_OK);
  WmPtr<INSSBuffer> first, held, second;
  ASSERT_EQ(writer->AllocateSample(8192, first.put()), S_OK);
  // Kept only to compare addresses; it holds no reference and is not used to reach the buffer.
  INSSBuffer* const firstAddress = first.get();
  first.reset();
  // Asks for less than the first time: the 8192-byte buffer serves again, but its length must read
  // 4096 and not the old size.
  ASSERT_EQ(writer->AllocateSample(4096, second.put()), S_OK);
  EXPECT_EQ(second.get(), firstAddress);
  uint32_t cb = 0;
  EXPECT_EQ(second->GetLength(&cb), S_OK);
  EXPECT_EQ(cb, 4096u);
  // One still held is not handed out twice.
  ASSERT_EQ(writer->AllocateSample(4096, held.put()), S_OK);
  EXPECT_NE(held.get(), second.get());
}

} // namespace
} // namespace trackfuse::wm::test
