/*
 * Writes WAV files, well formed and broken, into a temporary folder and checks what the decoder
 * reads, times, seeks to and refuses. Many of them carry frames that hold their own index, so one
 * frame read after a seek tells where the decoder landed, and a full read can be compared byte for
 * byte with what was written. Builder or raw bytes go through Write, which gives the path to open.
 * Several tests open one file after another on the same decoder, so anything left over from the
 * previous file would show.
 */
#include "Control/decoders/DecWAV.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/common/Endian.h"
#include "tests/support/TestFiles.h"
#include "tests/support/WavFiles.h"

namespace trackfuse {
namespace {

using test::Bytes;
using test::TempDir;
using test::WavBuilder;

using endian::GetLE32;
using endian::PutLE32;

// 16-bit stereo frames whose four bytes hold the frame's own index, so a read
// shows exactly where it started; cbExtra bytes of a partial frame follow.
Bytes CountingFrames(uint32_t nFrames, uint32_t cbExtra = 0) {
  // Widening before the multiplication keeps the size from wrapping in 32 bits. The bytes of the
  // partial frame keep the 0xEE fill, since the loop writes whole frames only.
  Bytes out(size_t{nFrames} * 4 + cbExtra, 0xEE);
  for (uint32_t k = 0; k < nFrames; ++k)
    PutLE32(&out[size_t{k} * 4], k);
  return out;
}

// Reads everything that is left, in pieces of cbPiece bytes.
Bytes ReadToEnd(DecWAV& dec, int32_t cbPiece = 4099) {
  // The default piece of 4099 bytes is three more than a multiple of four, so requests keep ending
  // inside a frame.
  Bytes all, buf(static_cast<size_t>(cbPiece));
  // The guard bounds the loop should the decoder never report an end.
  for (int guard = 0; guard < 1000000; ++guard) {
    int32_t cbRead = -1;
    int32_t result = dec.Read(buf.data(), cbPiece, cbRead);
    // The bytes are taken before the result is looked at, because the last piece arrives together
    // with STRM_END.
    all.insert(all.end(), buf.begin(), buf.begin() + cbRead);
    if (result != STRM_OK) {
      EXPECT_EQ(result, STRM_END);
      break;
    }
  }
  return all;
}

// The index of the frame the next read starts at.
uint32_t NextFrame(DecWAV& dec) {
  // This is a real read and moves the decoder on by one frame, so a test that wants the same place
  // again has to seek again. It suits only files with four-byte frames from CountingFrames.
  uint8_t frame[4];
  int32_t cbRead = 0;
  dec.Read(frame, 4, cbRead);
  EXPECT_EQ(cbRead, 4);
  return GetLE32(frame);
}

// dir_ comes before dec_, so the decoder is destroyed, and its file closed, before the folder is
// removed.
class DecWAVFile : public ::testing::Test {
protected:
  TempDir dir_;
  DecWAV dec_;

  // Calls that keep the default name write to the same path; a test that needs two files at once
  // has to name them.
  std::string Write(const Bytes& file, const char* name = "in.wav") {
    std::string sPath = dir_.File(name);
    test::WriteFileBytes(sPath, file);
    return sPath;
  }
  std::string Write(const WavBuilder& wav, const char* name = "in.wav") {
    return Write(wav.Build(), name);
  }
};

TEST_F(DecWAVFile, OneSecondOfCdAudio) {
  const Bytes data = CountingFrames(44100);
  ASSERT_EQ(dec_.OpenSource(Write(WavBuilder().Fmt(1, 2, 44100, 16).Data(data))), STRM_OK);
  EXPECT_EQ(dec_.Duration(), 1000);
  // 44100 frames * 4 bytes * 8 bits.
  EXPECT_EQ(dec_.Bitrate(), 1411200);
  EXPECT_EQ(dec_.BitsPerSample(), 16);
  EXPECT_EQ(dec_.Samplerate(), 44100);
  EXPECT_EQ(dec_.Channels(), 2);
  EXPECT_EQ(dec_.Position(), 0);
  EXPECT_EQ(dec_.Extensions(), std::vector<std::string>{"wav"});
  EXPECT_EQ(dec_.Info().Tags().TagCount(), 0);
  EXPECT_EQ(dec_.Info().Tags().begin(), dec_.Info().Tags().end());
  EXPECT_TRUE(dec_.Seekable());
  EXPECT_FALSE(dec_.Force16Bit());
  // Info gives the decoder itself seen as its base class, not a copy, so what it shows follows the
  // open file.
  EXPECT_EQ(&dec_.Info(), static_cast<const cSoundInf*>(&dec_));
  // A quarter of the 176400 data bytes, hence 250 ms.
  Bytes quarter(44100);
  int32_t cbRead = 0;
  EXPECT_EQ(dec_.Read(quarter.data(), 44100, cbRead), STRM_OK);
  EXPECT_EQ(dec_.Position(), 250);
  EXPECT_FALSE(dec_.EndOfStream());
}

TEST_F(DecWAVFile, ReadsStopAtTheEndOfTheData) {
  // A LIST chunk after the data must never come out.
  const Bytes data = CountingFrames(400);
  ASSERT_EQ(dec_.OpenSource(Write(WavBuilder()
                                      .Fmt(1, 2, 8000, 16)
                                      .Data(data)
                                      .Chunk("LIST", Bytes{'I', 'N', 'F', 'O', 'x', 'y'}))),
            STRM_OK);
  // The data is 1600 bytes: the first request is filled, the second gets the 600 left along with
  // STRM_END. Those 600 must stop short of the LIST chunk that follows.
  Bytes buf(1000);
  int32_t cbRead = -1;
  EXPECT_EQ(dec_.Read(buf.data(), 1000, cbRead), STRM_OK);
  EXPECT_EQ(cbRead, 1000);
  EXPECT_EQ(dec_.Read(buf.data(), 1000, cbRead), STRM_END);
  EXPECT_EQ(cbRead, 600);
  EXPECT_TRUE(std::equal(buf.begin(), buf.begin() + 600, data.begin() + 1000));
  EXPECT_EQ(dec_.Read(buf.data(), 1000, cbRead), STRM_END);
  EXPECT_EQ(cbRead, 0);
  EXPECT_TRUE(dec_.EndOfStream());

  // A request that just fits is not yet the end; the next one is.
  ASSERT_EQ(dec_.SeekTo(0, SEEK_SECONDS), STRM_OK);
  Bytes all(1600);
  EXPECT_EQ(dec_.Read(all.data(), 1600, cbRead), STRM_OK);
  EXPECT_EQ(all, data);
  EXPECT_EQ(dec_.Read(all.data(), 1600, cbRead), STRM_END);
  EXPECT_EQ(cbRead, 0);
}

TEST_F(DecWAVFile, SeeksLandOnFramesAndRefuseOutOfRange) {
  // 2.5 s at 32000 bytes/s, with a partial frame at the end (odd size).
  ASSERT_EQ(dec_.OpenSource(Write(WavBuilder().Fmt(1, 2, 8000, 16).Data(CountingFrames(20000, 3)))),
            STRM_OK);
  // 20000 frames and 3 bytes are 80003 bytes; at 32000 bytes per second that is 2500.09 ms, so the
  // partial frame adds nothing.
  ASSERT_EQ(dec_.Duration(), 2500);
  // 80003 / 2 rounds to byte 40002, inside frame 10000.
  EXPECT_EQ(dec_.SeekTo(50, SEEK_PERCENT), STRM_OK);
  // The target was moved down to the frame's start at byte 40000, and 40000 / 32000 is 1.25 s.
  EXPECT_EQ(dec_.Position(), 1250);
  EXPECT_EQ(NextFrame(dec_), 10000u);
  EXPECT_EQ(dec_.SeekTo(2, SEEK_SECONDS), STRM_OK);
  EXPECT_EQ(dec_.Position(), 2000);

  struct Refused {
    int32_t lValue;
    int32_t lMode;
  };
  for (Refused r : {Refused{3, SEEK_SECONDS}, Refused{-1, SEEK_SECONDS}, Refused{101, SEEK_PERCENT},
                    Refused{-1, SEEK_PERCENT}}) {
    EXPECT_EQ(dec_.SeekTo(r.lValue, r.lMode), DECWAV_OUT_OF_RANGE)
        << r.lValue << " mode " << r.lMode;
    EXPECT_EQ(dec_.Position(), 2000) << "position kept";
  }
  // 2 s * 8000 frames. Besides the reported position, the place the next read starts from must
  // have survived the refused seeks.
  EXPECT_EQ(NextFrame(dec_), 16000u);

  EXPECT_EQ(dec_.SeekTo(0, SEEK_SECONDS), STRM_OK);
  EXPECT_EQ(NextFrame(dec_), 0u);
  // Moves away from the start, so that the seek to 0 % has something to undo.
  dec_.SeekTo(1, SEEK_SECONDS);
  EXPECT_EQ(dec_.SeekTo(0, SEEK_PERCENT), STRM_OK);
  EXPECT_EQ(NextFrame(dec_), 0u);
}

TEST_F(DecWAVFile, SeekToTheWholeDurationReachesTheEnd) {
  ASSERT_EQ(dec_.OpenSource(Write(WavBuilder().Fmt(1, 2, 8000, 16).Data(CountingFrames(16000)))),
            STRM_OK);
  ASSERT_EQ(dec_.Duration(), 2000);
  // The target equals the duration, which is the last one allowed; the end is known at once,
  // before a read finds nothing.
  EXPECT_EQ(dec_.SeekTo(2, SEEK_SECONDS), STRM_OK);
  EXPECT_TRUE(dec_.EndOfStream());
  EXPECT_EQ(dec_.Position(), 2000);
  uint8_t b[4];
  int32_t cbRead = -1;
  EXPECT_EQ(dec_.Read(b, 4, cbRead), STRM_END);
  EXPECT_EQ(cbRead, 0);
  EXPECT_EQ(dec_.SeekTo(3, SEEK_SECONDS), DECWAV_OUT_OF_RANGE);
}

TEST_F(DecWAVFile, ClosedDecoder) {
  uint8_t b[4];
  int32_t cbRead = -1;
  EXPECT_EQ(dec_.Read(b, 4, cbRead), DECWAV_FAILED);
  EXPECT_EQ(cbRead, 0);
  // With no file open a seek succeeds and does nothing, where DecSND reports a failure. Reads do
  // fail, and set the count to 0.
  EXPECT_EQ(dec_.SeekTo(1, SEEK_SECONDS), STRM_OK);
  EXPECT_TRUE(dec_.EndOfStream());
  EXPECT_EQ(dec_.CloseSource(), STRM_OK);
  // The format record can be reached even with no file open, so callers need not test the pointer.
  ASSERT_NE(dec_.WFXPointer(), nullptr);
  EXPECT_EQ(dec_.Duration(), 0);
}

TEST_F(DecWAVFile, ReusedForOneFileAfterAnother) {
  const Bytes first = CountingFrames(1000), second(3000, 0x42);
  const std::string sFirst = Write(WavBuilder().Fmt(1, 2, 44100, 16).Data(first), "a.wav");
  const std::string sSecond = Write(WavBuilder().Fmt(1, 1, 11025, 8).Data(second), "b.wav");
  ASSERT_EQ(dec_.OpenSource(sFirst), STRM_OK);
  // Moves the first file off its start, so that a position carried over into the second one would
  // show in its bytes.
  NextFrame(dec_);
  // Opened without closing the first file; the new format and data must replace the old ones
  // entirely.
  ASSERT_EQ(dec_.OpenSource(sSecond), STRM_OK);
  EXPECT_EQ(dec_.Channels(), 1);
  EXPECT_EQ(dec_.BitsPerSample(), 8);
  EXPECT_EQ(dec_.WFXPointer()->nSamplesPerSec, 11025u);
  EXPECT_EQ(ReadToEnd(dec_), second);
  ASSERT_EQ(dec_.CloseSource(), STRM_OK);
  ASSERT_EQ(dec_.OpenSource(sFirst), STRM_OK);
  EXPECT_EQ(ReadToEnd(dec_, 777), first);

  // A failed open leaves nothing open.
  ASSERT_EQ(dec_.OpenSource(dir_.File("missing.wav")), DECWAV_FAILED);
  // The file opened before the failed attempt must no longer be readable either.
  uint8_t b[4];
  int32_t cbRead = 0;
  EXPECT_EQ(dec_.Read(b, 4, cbRead), DECWAV_FAILED);
}

// The record WFXPointer shows never claims more extra bytes than it holds.
TEST_F(DecWAVFile, FormatRecordHoldsTheWholeChunk) {
  // cbSizeSeen is the smaller of the stored value and the bytes that really follow the first 18 of
  // the chunk: a 20-byte chunk claiming 100 shows 20 - 18 = 2. A chunk shorter than 18 bytes shows
  // 0.
  struct FormatCase {
    const char* sWhat;
    uint32_t cbChunk;
    uint16_t cbSizeStored; // written at offset 16 when the chunk has room
    uint16_t cbSizeSeen;
  };
  const FormatCase cases[] = {
      {"16 bytes, no cbSize", 16, 0, 0},
      {"odd 17 bytes", 17, 0x55, 0},
      {"18 bytes", 18, 0, 0},
      {"18 bytes claiming 100 more", 18, 100, 0},
      {"20 bytes claiming 100 more", 20, 100, 2},
      {"22 bytes with 4 extra", 22, 4, 4},
      {"50 bytes with 32 extra", 50, 32, 32},
  };
  const Bytes data = CountingFrames(100);
  for (const auto& c : cases) {
    Bytes fmt(c.cbChunk, 0);
    // In file order: tag 0x11, 2 channels, 0xAC44 = 44100 Hz, 0xB000 = 45056 bytes per second,
    // blocks of 0x0400 = 1024 bytes, 4 bits per sample.
    const uint8_t head[16] = {0x11, 0, 2, 0, 0x44, 0xAC, 0, 0, 0x00, 0xB0, 0, 0, 0x00, 4, 4, 0};
    std::copy(head, head + 16, fmt.begin());
    // A 17-byte chunk holds only the low half of cbSize. The 0x55 stored there must not be taken
    // for a size.
    if (c.cbChunk >= 17) fmt[16] = static_cast<uint8_t>(c.cbSizeStored);
    if (c.cbChunk >= 18) fmt[17] = static_cast<uint8_t>(c.cbSizeStored >> 8);
    // Each extra byte holds its own offset in the chunk, so the check below also catches bytes
    // copied from the wrong place.
    for (size_t i = 18; i < fmt.size(); ++i)
      fmt[i] = static_cast<uint8_t>(i);
    ASSERT_EQ(dec_.OpenSource(Write(WavBuilder().Chunk("fmt ", fmt).Data(data))), STRM_OK)
        << c.sWhat;
    const WAVEFORMATEX* wfx = dec_.WFXPointer();
    EXPECT_EQ(wfx->wFormatTag, WAVE_FORMAT_IMA_ADPCM) << c.sWhat;
    EXPECT_EQ(wfx->nSamplesPerSec, 44100u) << c.sWhat;
    EXPECT_EQ(wfx->nBlockAlign, 1024) << c.sWhat;
    EXPECT_EQ(wfx->wBitsPerSample, 4) << c.sWhat;
    EXPECT_EQ(dec_.BitsPerSample(), 4) << c.sWhat;
    ASSERT_EQ(wfx->cbSize, c.cbSizeSeen) << c.sWhat;
    // The extra bytes follow the fixed part of the record directly, in the same memory.
    const uint8_t* extra = reinterpret_cast<const uint8_t*>(wfx) + sizeof(WAVEFORMATEX);
    for (size_t i = 0; i < wfx->cbSize; ++i)
      EXPECT_EQ(extra[i], 18 + i) << c.sWhat;
    // The audio must come out whole in each case, which for the 17-byte chunk also means that the
    // start of the data is found after a chunk of odd size.
    EXPECT_EQ(ReadToEnd(dec_), data) << c.sWhat;
  }
}

TEST_F(DecWAVFile, BitsPerSampleZeroReadsAsSixteen) {
  ASSERT_EQ(dec_.OpenSource(
                Write(WavBuilder().Fmt(0x31, 1, 8000, 0).FmtFields(1625, 65).Data(Bytes(650, 1)))),
            STRM_OK);
  EXPECT_EQ(dec_.BitsPerSample(), 16);
  // 650 bytes at 1625 bytes per second are 0.4 s.
  EXPECT_EQ(dec_.Duration(), 400);
}

TEST_F(DecWAVFile, BadInputIsRefused) {
  const Bytes data = CountingFrames(100);
  Bytes riffx = WavBuilder().Fmt(1, 2, 8000, 16).Data(data).Build();
  // Turns the leading "RIFF" into "RIFX".
  riffx[3] = 'X';
  Bytes avi = WavBuilder().Fmt(1, 2, 8000, 16).Data(data).Build();
  // Offset 8 holds the form type, which would be "WAVE" in a file this decoder takes.
  std::copy_n("AVI ", 4, avi.begin() + 8);
  // The data chunk comes first, then a format chunk the file cuts after 10 bytes.
  Bytes cutFmt = WavBuilder().Data(data).Chunk("fmt ", Bytes(16, 1)).Build();
  // Drops 6 of the chunk's 16 bytes while its header still declares them all.
  cutFmt.resize(cutFmt.size() - 6);

  // The file is made by a function so that it is written only when its turn comes: the cases share
  // the default name, and writing them in advance would leave only the last one.
  struct BadCase {
    const char* sWhat;
    std::function<std::string()> make;
  };
  const BadCase cases[] = {
      {"missing file", [&] { return dir_.File("missing.wav"); }},
      {"folder", [&] { return dir_.Path(); }},
      {"zero bytes", [&] { return Write(Bytes{}); }},
      {"text", [&] { return Write(Bytes(200, 'a')); }},
      {"RIFX", [&] { return Write(riffx); }},
      {"other form", [&] { return Write(avi); }},
      {"no fmt", [&] { return Write(WavBuilder().Data(data)); }},
      {"no data", [&] { return Write(WavBuilder().Fmt(1, 2, 8000, 16)); }},
      {"fmt of 14 bytes",
       [&] { return Write(WavBuilder().Fmt(1, 2, 8000, 16).FmtSize(14).Data(data)); }},
      {"nBlockAlign 0",
       [&] { return Write(WavBuilder().Fmt(1, 2, 8000, 16).FmtFields(32000, 0).Data(data)); }},
      // MPEG Layer-3 has no block layout: the average is all there is to time it by.
      {"MP3 with nAvgBytesPerSec 0",
       [&] { return Write(WavBuilder().Fmt(0x55, 2, 8000, 0).FmtFields(0, 1).Data(data)); }},
      {"fmt cut by the file end", [&] { return Write(cutFmt); }},
  };
  std::vector<BadCase> hostile;
  // Fields no converter should size itself after, in PCM and in a coded record.
  struct HostileFmt {
    const char* sWhat;
    uint16_t wFormatTag;
    uint16_t nChannels;
    uint32_t nSamplesPerSec;
    uint16_t wBitsPerSample;
  };
  for (const HostileFmt& f :
       {HostileFmt{"rate 0", 1, 2, 0, 16}, HostileFmt{"rate 2^31", 1, 2, 0x80000000u, 16},
        HostileFmt{"rate 2^32-1", 1, 2, 0xFFFFFFFFu, 16},
        HostileFmt{"rate 1000001", 1, 1, 1000001, 8},
        HostileFmt{"coded at rate 2^31", 0x11, 2, 0x80000000u, 4},
        HostileFmt{"0 channels", 1, 0, 44100, 16}, HostileFmt{"257 channels", 1, 257, 8000, 8},
        HostileFmt{"65535 channels", 1, 65535, 44100, 8},
        HostileFmt{"coded with 65535 channels", 0x11, 65535, 44100, 4},
        HostileFmt{"PCM of 0 bits", 1, 2, 44100, 0},
        HostileFmt{"PCM of 65535 bits", 1, 2, 44100, 65535},
        HostileFmt{"float of 16 bits", 3, 2, 44100, 16}}) {
    // A fresh builder for each case, so no field carries over from the one before.
    WavBuilder wav;
    wav.Fmt(f.wFormatTag, f.nChannels, f.nSamplesPerSec, f.wBitsPerSample);
    // Keep the derived fields non-zero so that only the named field is wrong.
    if (f.wBitsPerSample == 0) wav.FmtFields(176400, 4);
    // For the coded records, too, the average and block size are plausible, so the refusal must
    // come from the rate or the channel count.
    if (f.wFormatTag == 0x11) wav.FmtFields(44100, 1024);
    wav.Data(data);
    // The builder is captured by value because it ends with this pass of the loop, while the
    // function runs later.
    hostile.push_back({f.sWhat, [&, wav] { return Write(wav); }});
  }
  // A name of its own, so that writing the bad files as in.wav does not touch the file the decoder
  // has open at that moment.
  const std::string sGood = Write(WavBuilder().Fmt(1, 2, 8000, 16).Data(data), "good.wav");
  std::vector<BadCase> all(std::begin(cases), std::end(cases));
  all.insert(all.end(), hostile.begin(), hostile.end());
  for (const auto& c : all) {
    // Open a good file first: a refused open must not leave it readable.
    ASSERT_EQ(dec_.OpenSource(sGood), STRM_OK);
    // A refused file must also close the good one, as the failed read after it shows.
    EXPECT_EQ(dec_.OpenSource(c.make()), DECWAV_FAILED) << c.sWhat;
    uint8_t b[4];
    int32_t cbRead = -1;
    EXPECT_EQ(dec_.Read(b, 4, cbRead), DECWAV_FAILED) << c.sWhat;
    EXPECT_EQ(cbRead, 0) << c.sWhat;
  }
}

// For PCM and float the rate and frame size fix the byte rate; an average
// field that disagrees is not believed. Coded formats have only that field.
TEST_F(DecWAVFile, UncompressedTimesFollowTheFrameSizeNotTheAverageField) {
  // Used by the extensible and ADPCM records further down: 44100 frames of four bytes, 176400
  // bytes in all.
  const Bytes data = CountingFrames(44100);
  struct AverageCase {
    const char* sWhat;
    uint16_t wFormatTag;
    uint16_t wBitsPerSample;
    uint32_t nAvgBytesPerSec;
  };
  for (const AverageCase& c :
       {AverageCase{"16-bit, average 1", 1, 16, 1}, AverageCase{"16-bit, average 0", 1, 16, 0},
        AverageCase{"16-bit, average 2^32-1", 1, 16, 0xFFFFFFFFu},
        AverageCase{"8-bit, average 3", 1, 8, 3}, AverageCase{"float, average 7", 3, 32, 7}}) {
    SCOPED_TRACE(c.sWhat);
    // Two channels: 4 bytes per frame at 16 bits, 2 at 8 bits, 8 for 32-bit float.
    const uint32_t cbFrame = c.wBitsPerSample / 8 * 2;
    // One second of audio in each width. If the field were believed, the 16-bit case with an
    // average of 1 would last 176400 s, and the one with 0 would divide by zero.
    const Bytes audio(44100 * cbFrame, 0);
    ASSERT_EQ(
        dec_.OpenSource(Write(WavBuilder()
                                  .Fmt(c.wFormatTag, 2, 44100, c.wBitsPerSample)
                                  .FmtFields(c.nAvgBytesPerSec, static_cast<uint16_t>(cbFrame))
                                  .Data(audio))),
        STRM_OK);
    EXPECT_EQ(dec_.Duration(), 1000);
    // For 16 bits, 44100 * 4 * 8 = 1411200.
    EXPECT_EQ(dec_.Bitrate(), static_cast<int32_t>(44100 * cbFrame * 8));
    Bytes quarter(audio.size() / 4);
    int32_t cbRead = 0;
    EXPECT_EQ(dec_.Read(quarter.data(), static_cast<int32_t>(quarter.size()), cbRead), STRM_OK);
    EXPECT_EQ(dec_.Position(), 250);
    EXPECT_EQ(dec_.SeekTo(1, SEEK_SECONDS), STRM_OK);
    EXPECT_TRUE(dec_.EndOfStream());
    EXPECT_EQ(dec_.SeekTo(2, SEEK_SECONDS), DECWAV_OUT_OF_RANGE);
  }

  // An extensible record counts as what its SubFormat names.
  const Bytes built = WavBuilder().Fmt(0xFFFE, 2, 44100, 16).FmtFields(5, 4).FmtSize(40).Build();
  // The chunk's body starts after the 12 bytes of the RIFF header and the 8 of its own header, and
  // is 40 bytes long.
  Bytes fmt(built.begin() + 20, built.begin() + 60);
  // The 22 bytes that follow the first 18 of the 40; without this count the SubFormat would not be
  // part of the record.
  fmt[16] = 22; // cbSize
  fmt[18] = 16; // valid bits
  fmt[20] = 3;  // front left and right
  const uint8_t kPcmGuid[16] = {1, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
  // The SubFormat takes the last 16 bytes of the chunk, from offset 24. Its first two hold the tag
  // 1, PCM, so the frame size sets the time and the average of 5 written above is ignored.
  std::copy(kPcmGuid, kPcmGuid + 16, fmt.begin() + 24);
  ASSERT_EQ(dec_.OpenSource(Write(WavBuilder().Chunk("fmt ", fmt).Data(data))), STRM_OK);
  EXPECT_EQ(dec_.Duration(), 1000);

  // An ADPCM record of a width whose block layout is unknown, and that does
  // not give its samples per block, keeps its own average; a width the PCM
  // converter cannot read does not stop it from opening: its codec decodes it.
  ASSERT_EQ(dec_.OpenSource(
                Write(WavBuilder().Fmt(0x11, 2, 44100, 65535).FmtFields(44100, 1024).Data(data))),
            STRM_OK);
  // 176400 bytes at the stated 44100 per second are 4 s, and 44100 * 8 = 352800 bits per second.
  EXPECT_EQ(dec_.Duration(), 4000);
  EXPECT_EQ(dec_.Bitrate(), 352800);
  // The cast compares the 16 bits alone, whatever sign the return type gives them.
  EXPECT_EQ(static_cast<uint16_t>(dec_.BitsPerSample()), 65535);
}

// IMA ADPCM, 22.05 kHz stereo, as ffmpeg writes it: 1024-byte blocks of 1017
// frames, and an average field of 16000 that the blocks belie (177614 bit/s).
Bytes ImaFormatChunk(uint32_t nAvgBytesPerSec) {
  Bytes fmt(20, 0);
  // 0x5622 is 22050 Hz, and 0x0400 the 1024-byte block. The last four bytes are a cbSize of 2 and
  // the frames per block, 0x03F9 = 1017. Offsets 8 to 11 stay zero for the average, which is
  // filled in below.
  const uint8_t fields[] = {0x11, 0, 2, 0, 0x22, 0x56, 0, 0, 0, 0, 0, 0, 0, 4, 4, 0, 2, 0, 0xF9, 3};
  std::copy(std::begin(fields), std::end(fields), fmt.begin());
  PutLE32(&fmt[8], nAvgBytesPerSec);
  return fmt;
}

// Body of a fact chunk: the number of frames as a little-endian 32-bit value.
Bytes Fact(uint32_t nFrames) {
  Bytes fact(4);
  PutLE32(fact.data(), nFrames);
  return fact;
}

TEST_F(DecWAVFile, BlockCodedTimeFollowsTheBlocksAndTheFactCount) {
  constexpr uint32_t kBlocks = 45, cbBlock = 1024, nFramesPerBlock = 1017;
  Bytes data(kBlocks * cbBlock);
  // Every byte holds the index of its block, so a single byte read after a seek names the block it
  // came from. 45 blocks fit in a byte.
  for (size_t i = 0; i < data.size(); ++i)
    data[i] = static_cast<uint8_t>(i / cbBlock);
  struct TimingCase {
    const char* sWhat;
    // Optional, because a file without a fact chunk and one whose chunk says 0 are separate cases.
    std::optional<uint32_t> lFact;
    int32_t msDuration;
  };
  // 45765 frames / 22050 Hz = 2075.5 ms. The average field of 16000 would give 2880 ms.
  const int32_t msBlocks = 2076; // 45 * 1017 frames
  // The fact count is believed only where it can be true: 45000 lies between the 44748 frames of
  // 44 blocks and the 45765 of 45, and gives 2041 ms. With 0, or one frame more than the blocks
  // hold, the blocks decide.
  for (const TimingCase& c :
       {TimingCase{"fact inside the last block", 45000, 2041}, TimingCase{"no fact", {}, msBlocks},
        TimingCase{"fact 0, written before the end", 0, msBlocks},
        TimingCase{"fact past the data", kBlocks * nFramesPerBlock + 1, msBlocks}}) {
    SCOPED_TRACE(c.sWhat);
    WavBuilder wav;
    wav.Chunk("fmt ", ImaFormatChunk(16000));
    if (c.lFact) wav.Chunk("fact", Fact(*c.lFact));
    ASSERT_EQ(dec_.OpenSource(Write(wav.Data(data))), STRM_OK);
    EXPECT_EQ(dec_.Duration(), c.msDuration);
    EXPECT_EQ(dec_.ClaimedDuration(), c.msDuration);
    // 1024 * 8 bits per 1017 frames, at 22050 frames per second.
    EXPECT_EQ(dec_.Bitrate(), 177614);
    // 22050 frames in: block 21 holds them.
    ASSERT_EQ(dec_.SeekTo(1, SEEK_SECONDS), STRM_OK);
    // Decoding can start only at a block, so the position is that of block 21: 21 * 1017 = 21357
    // frames, 968.6 ms. The 693 frames from there to the second asked for are reported as lead-in,
    // for the caller to drop after decoding.
    EXPECT_EQ(dec_.Position(), 969);
    EXPECT_EQ(dec_.LeadInFrames(), 22050 - 21 * 1017);
    Bytes first(1);
    int32_t cbRead = 0;
    ASSERT_EQ(dec_.Read(first.data(), 1, cbRead), STRM_OK);
    EXPECT_EQ(first[0], 21);
    ReadToEnd(dec_);
    // At the end the time is the duration, so with a fact of 45000 the padding in the last block
    // is not counted.
    EXPECT_EQ(dec_.Position(), c.msDuration);
  }

  // Cut after 35 blocks: the length is what is held, the claim the fact's.
  Bytes file = WavBuilder()
                   .Chunk("fmt ", ImaFormatChunk(16000))
                   .Chunk("fact", Fact(45000))
                   .Data(data)
                   .Build();
  // Leaves 35 blocks, 35595 frames or 1614 ms, while the headers still declare 45.
  file.resize(file.size() - 10 * cbBlock);
  ASSERT_EQ(dec_.OpenSource(Write(file)), STRM_OK);
  EXPECT_EQ(dec_.Duration(), 1614);
  EXPECT_EQ(dec_.ClaimedDuration(), 2041);

  // The blocks time it without the average.
  ASSERT_EQ(dec_.OpenSource(Write(WavBuilder().Chunk("fmt ", ImaFormatChunk(0)).Data(data))),
            STRM_OK);
  EXPECT_EQ(dec_.Duration(), msBlocks);
}

TEST_F(DecWAVFile, TruncatedFileDeliversWhatItHolds) {
  const Bytes data = CountingFrames(400);
  Bytes file = WavBuilder().Fmt(1, 2, 8000, 16).Data(data).Build();
  file.resize(file.size() - 1000); // the header still declares 1600 bytes
  ASSERT_EQ(dec_.OpenSource(Write(file)), STRM_OK);
  // 18.75 ms, rounded up.
  EXPECT_EQ(dec_.Duration(), 19); // 600 bytes at 32000 bytes/s
  Bytes buf(1000);
  int32_t cbRead = -1;
  // The missing bytes are treated as the end of the data and not as a read error.
  EXPECT_EQ(dec_.Read(buf.data(), 1000, cbRead), STRM_END);
  EXPECT_EQ(cbRead, 600);
  EXPECT_TRUE(std::equal(buf.begin(), buf.begin() + 600, data.begin()));
  EXPECT_EQ(dec_.Read(buf.data(), 1000, cbRead), STRM_END);
  EXPECT_EQ(cbRead, 0);
  EXPECT_TRUE(dec_.EndOfStream());
}

TEST_F(DecWAVFile, StreamedSizeFields) {
  const Bytes data = CountingFrames(800);
  struct SizeCase {
    const char* sWhat;
    uint32_t cbRiff;
    uint32_t cbData;
  };
  for (SizeCase c : {SizeCase{"RIFF FFFFFFFF", 0xFFFFFFFF, 3200}, SizeCase{"RIFF 0", 0, 3200},
                     SizeCase{"both FFFFFFFF", 0xFFFFFFFF, 0xFFFFFFFF}}) {
    Bytes file = WavBuilder().Fmt(1, 2, 8000, 16).Data(data).Build();
    // With the plain 16-byte fmt chunk, the RIFF size is at offset 4 and the data size at 12 + 8 +
    // 16 + 4 = 40.
    PutLE32(&file[4], c.cbRiff);
    PutLE32(&file[40], c.cbData);
    ASSERT_EQ(dec_.OpenSource(Write(file)), STRM_OK) << c.sWhat;
    // 3200 bytes at 32000 per second. With both sizes at FFFFFFFF only the length of the file can
    // bound the data.
    EXPECT_EQ(dec_.Duration(), 100) << c.sWhat;
    EXPECT_EQ(ReadToEnd(dec_), data) << c.sWhat;
  }
}

// A data chunk of 3.75 GiB, sparse on disk: sizes and positions stay
// unsigned, times do not overflow.
TEST_F(DecWAVFile, DataPastTwoGiB) {
  // 4026531840 bytes: too large for a signed 32-bit number, but within an unsigned one.
  const uint32_t cbData = 0xF0000000u;
  const std::string sPath = dir_.File("big.wav");
  Bytes head = WavBuilder().Fmt(1, 2, 44100, 16).Data({}).Build();
  // The RIFF size leaves out its own first 8 bytes, so it is the data plus 36 of the 44 header
  // bytes.
  PutLE32(&head[4], cbData + 36);
  PutLE32(&head[40], cbData);
  const int64_t lData = static_cast<int64_t>(head.size());
  const uint32_t cbHalf = cbData / 2;             // 50 %: frame aligned already
  // 4026506400, still below 2^32, so the unsigned product does not wrap.
  const uint32_t cbLastSecond = 22826u * 176400u; // Duration 22826144 ms
  const uint32_t lMagic = 0x12345678;
  Bytes markHalf(4), markLast = {9, 8, 7, 6};
  PutLE32(markHalf.data(), lMagic);
  {
    int fd = ::open(sPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_NE(fd, -1);
    ASSERT_EQ(::pwrite(fd, head.data(), head.size(), 0), static_cast<ssize_t>(head.size()));
    ASSERT_EQ(::pwrite(fd, markHalf.data(), 4, lData + cbHalf), 4);
    ASSERT_EQ(::pwrite(fd, markLast.data(), 4, lData + cbLastSecond), 4);
    // Extends the file to its full size without writing it. The gaps read as zeros, so a seek that
    // lands anywhere but on a marker cannot return the marker's bytes.
    ASSERT_EQ(::ftruncate(fd, lData + cbData), 0);
    ::close(fd);
  }
  ASSERT_EQ(dec_.OpenSource(sPath), STRM_OK);
  EXPECT_EQ(dec_.Duration(), 22826144);
  ASSERT_EQ(dec_.SeekTo(50, SEEK_PERCENT), STRM_OK);
  EXPECT_EQ(dec_.Position(), 11413072);
  EXPECT_EQ(NextFrame(dec_), lMagic);
  ASSERT_EQ(dec_.SeekTo(22826, SEEK_SECONDS), STRM_OK);
  // Larger than the 25440 bytes left after second 22826, so this one read reaches the end and
  // returns them with STRM_END.
  Bytes tail(1 << 16);
  int32_t cbRead = 0;
  EXPECT_EQ(dec_.Read(tail.data(), static_cast<int32_t>(tail.size()), cbRead), STRM_END);
  EXPECT_EQ(cbRead, static_cast<int32_t>(cbData - cbLastSecond));
  EXPECT_EQ(Bytes(tail.begin(), tail.begin() + 4), markLast);
  EXPECT_TRUE(dec_.EndOfStream());
  // The data ends 144 ms into second 22826, so the next whole second is outside.
  EXPECT_EQ(dec_.SeekTo(22827, SEEK_SECONDS), DECWAV_OUT_OF_RANGE);
}

} // namespace
} // namespace trackfuse
