// The converter between decoders and the encoder, over a scripted source.

#include "Control/stream/cPCM.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <numeric>

#include "Control/stream/mdlFunctions.h"
#include "platform/wave/CodedFormatRecord.h"

#include "tests/support/TestFiles.h"

namespace trackfuse {
namespace {

using Bytes = std::vector<uint8_t>;

// Delivers fixed bytes, at most cbPerRead a call, and ends with lastResult.
class ScriptedSource final : public cSoundSTRM, public cSoundInf {
public:
  // Turns the plain structure into a record of its own bytes, so both constructors end up with the
  // same storage.
  ScriptedSource(WAVEFORMATEX fmt, Bytes data)
      : ScriptedSource(Bytes(reinterpret_cast<const uint8_t*>(&fmt),
                             reinterpret_cast<const uint8_t*>(&fmt) + sizeof fmt),
                       std::move(data)) {}
  // record: a whole format record, extra bytes and all.
  ScriptedSource(Bytes record, Bytes data) : record_(std::move(record)), data_(std::move(data)) {
    // The record must hold at least a whole WAVEFORMATEX; anything after it stays reachable only
    // through WFXPointer.
    std::memcpy(&fmt_, record_.data(), sizeof fmt_);
  }

  int32_t cbPerRead = 1 << 30;
  // Returned by the read that delivers the last bytes, not by an empty read after it.
  int32_t lastResult = STRM_END;
  bool neverEnds = false; // a broken decoder: empty successful reads
  int64_t leadIn = 0;

  const cSoundInf& Info() const override { return *this; }
  std::vector<std::string> Extensions() const override { return {"raw"}; }
  bool EndOfStream() const override { return pos_ >= data_.size(); }
  bool Seekable() const override { return false; }
  // Points into record_, so it stays valid only as long as the source lives.
  const WAVEFORMATEX* WFXPointer() const override {
    return reinterpret_cast<const WAVEFORMATEX*>(record_.data());
  }
  int32_t OpenSource(const std::string&) override { return 0; }
  int32_t CloseSource() override { return 0; }
  // Hands out the smallest of what is asked for, what is left and the cap. Data and final result
  // arrive together: with 3000 bytes and a cap of 1000, the third call gives 1000 bytes and
  // lastResult, so a caller that drops the bytes on a result other than STRM_OK loses the tail.
  int32_t Read(void* p, int32_t cBytes, int32_t& cRead) override {
    const size_t n = std::min<size_t>(
        {static_cast<size_t>(cBytes), data_.size() - pos_, static_cast<size_t>(cbPerRead)});
    std::memcpy(p, data_.data() + pos_, n);
    pos_ += n;
    cRead = static_cast<int32_t>(n);
    if (neverEnds) return STRM_OK;
    return pos_ >= data_.size() ? lastResult : STRM_OK;
  }
  int32_t SeekTo(int32_t, int32_t) override { return 1; }
  int64_t LeadInFrames() const override { return leadIn; }

  const StrmTags& Tags() const override { return tags_; }
  bool Force16Bit() const override { return false; }
  int32_t Samplerate() const override { return static_cast<int32_t>(fmt_.nSamplesPerSec); }
  int16_t Channels() const override { return static_cast<int16_t>(fmt_.nChannels); }
  int16_t BitsPerSample() const override { return static_cast<int16_t>(fmt_.wBitsPerSample); }
  int32_t Bitrate() const override { return 0; }
  int32_t Position() const override { return 0; }
  int32_t Duration() const override { return 0; }

private:
  Bytes record_;
  WAVEFORMATEX fmt_;
  Bytes data_;
  size_t pos_ = 0;
  StrmTags tags_;
};

// Counts what passes through the hook and can alter it in place. cb is in bytes, so a block holds
// cb / 2 samples.
class CountingHook final : public cCallback {
public:
  void Samples(int16_t* s, int32_t cb, int16_t) override {
    ++calls;
    bytes += cb;
    if (invert)
      for (int32_t i = 0; i < cb / 2; ++i)
        s[i] = static_cast<int16_t>(~s[i]);
  }
  int calls = 0;
  int64_t bytes = 0;
  bool invert = false;
};

// Byte i is (7 + i) mod 256. Neighbours always differ, so a byte lost, doubled or moved by one
// shows up in a comparison, and two calls with the same length give equal data.
Bytes Ramp(size_t n) {
  Bytes b(n);
  std::iota(b.begin(), b.end(), uint8_t{7});
  return b;
}

// Collects output until the converter reports the end. An empty result does not stop the loop; the
// guard does, so a converter that never ends fails the test instead of hanging it.
Bytes Drain(cPCM& pcm, int32_t cbRequest) {
  Bytes out;
  Bytes block(static_cast<size_t>(cbRequest));
  for (int guard = 0; guard < 10000000 && !pcm.EndOfStream(); ++guard) {
    int32_t got = 0;
    pcm.GetSamples(block.data(), cbRequest, got);
    out.insert(out.end(), block.begin(), block.begin() + got);
  }
  return out;
}

TEST(cPCM, SixteenBitPassesThroughUnchangedInAnyRequestSize) {
  const Bytes data = Ramp(44100 * 4 * 2 + 12); // two seconds and three frames
  // Requests of 1 and 3 bytes cut through samples and frames, and 500000 is more than the 352812
  // bytes there are.
  for (int32_t cbRequest : {8000, 1, 3, 500000}) {
    SCOPED_TRACE(cbRequest);
    ScriptedSource src(MakePCMFormat(44100, 2, 16), data);
    src.cbPerRead = 10007; // reads need not be whole frames
    CountingHook hook;
    cPCM pcm;
    ASSERT_TRUE(pcm.InitConversion(&src, &hook, false));
    EXPECT_EQ(pcm.OutputSamplerate(), 44100);
    EXPECT_EQ(pcm.OutputChannels(), 2);
    EXPECT_EQ(pcm.OutputBitsPerSample(), 16);
    EXPECT_EQ(Drain(pcm, cbRequest), data);
    // The hook must see each byte once, however the requests are cut.
    EXPECT_EQ(hook.bytes, static_cast<int64_t>(data.size()));
  }
}

TEST(cPCM, WidthFollowsTheSource) {
  struct Case {
    uint16_t bits;
    uint16_t outBits;
    bool hookCalled;
  };
  // 8-bit output stays 8-bit and bypasses the hook, which takes 16-bit samples; wider sources come
  // down to 16 bits. Each source lasts one second, so 24000 bytes of 24-bit input give 16000
  // bytes.
  for (const Case& c :
       {Case{8, 8, false}, Case{16, 16, true}, Case{24, 16, true}, Case{32, 16, true}}) {
    SCOPED_TRACE(c.bits);
    ScriptedSource src(MakePCMFormat(8000, 1, static_cast<int16_t>(c.bits)),
                       Ramp(8000 * c.bits / 8));
    CountingHook hook;
    cPCM pcm;
    ASSERT_TRUE(pcm.InitConversion(&src, &hook, false));
    EXPECT_EQ(pcm.OutputBitsPerSample(), c.outBits);
    EXPECT_EQ(Drain(pcm, 8000).size(), 8000u * c.outBits / 8);
    EXPECT_EQ(hook.calls > 0, c.hookCalled);
  }
}

TEST(cPCM, TheLastBytesComeOutBeforeTheEnd) {
  ScriptedSource src(MakePCMFormat(8000, 1, 16), Ramp(600));
  cPCM pcm;
  CountingHook hook;
  ASSERT_TRUE(pcm.InitConversion(&src, &hook, false));
  Bytes out;
  Bytes block(250);
  int calls = 0;
  // 600 bytes come out as 250, 250 and 100. The source is used up long before the converter is, so
  // the end may be reported only after the third call, and without an extra empty one.
  while (!pcm.EndOfStream()) {
    int32_t got = 0;
    pcm.GetSamples(block.data(), 250, got);
    out.insert(out.end(), block.begin(), block.begin() + got);
    ASSERT_LT(++calls, 10);
  }
  EXPECT_EQ(out, Ramp(600));
  EXPECT_EQ(calls, 3);
}

TEST(cPCM, HookChangesWhatIsHandedOut) {
  ScriptedSource src(MakePCMFormat(8000, 1, 16), Bytes(1000, 0));
  CountingHook hook;
  hook.invert = true;
  cPCM pcm;
  ASSERT_TRUE(pcm.InitConversion(&src, &hook, false));
  // Inverting a zero sample gives 0xFFFF, so every output byte must be 0xFF.
  EXPECT_EQ(Drain(pcm, 400), Bytes(1000, 0xFF));
}

TEST(cPCM, ANewSourceStartsFromEmptyBuffers) {
  ScriptedSource first(MakePCMFormat(8000, 1, 16), Bytes(16000, 0xAA));
  ScriptedSource second(MakePCMFormat(8000, 1, 16), Bytes(300, 0x55));
  CountingHook hook;
  cPCM pcm;
  ASSERT_TRUE(pcm.InitConversion(&first, &hook, false));
  int32_t got = 0;
  Bytes block(100);
  // Takes 100 of 16000 bytes; any 0xAA in the second source's output would be left over from here.
  pcm.GetSamples(block.data(), 100, got); // cut short
  ASSERT_TRUE(pcm.InitConversion(&second, &hook, false));
  EXPECT_EQ(Drain(pcm, 64), Bytes(300, 0x55));
}

TEST(cPCM, SourcesHandedOnAsTheyAreAndConvertedOnesFollowEachOther) {
  // 16-bit sources are handed out where they were read; a 24-bit one is
  // converted through buffers of its own.
  const Bytes first = Ramp(30000), last = Ramp(9002);
  // 5000 stereo frames of three bytes a sample. With all bytes equal, each sample keeps the value
  // 0x4040 after narrowing, so the result is 20000 bytes of 0x40.
  const Bytes wide(3 * 2 * 5000, 0x40);
  ScriptedSource copyFirst(MakePCMFormat(44100, 2, 16), first);
  ScriptedSource converted(MakePCMFormat(44100, 2, 24), wide);
  ScriptedSource copyLast(MakePCMFormat(44100, 2, 16), last);
  copyLast.cbPerRead = 1001;
  CountingHook hook;
  cPCM pcm;
  ASSERT_TRUE(pcm.InitConversion(&copyFirst, &hook, false));
  EXPECT_EQ(Drain(pcm, 8000), first);
  ASSERT_TRUE(pcm.InitConversion(&converted, &hook, false));
  EXPECT_EQ(Drain(pcm, 8000), Bytes(2 * 2 * 5000, 0x40));
  ASSERT_TRUE(pcm.InitConversion(&copyLast, &hook, false));
  // 9002 bytes are 2250 whole frames of four bytes and two bytes over.
  EXPECT_EQ(Drain(pcm, 777), Bytes(last.begin(), last.begin() + 9000))
      << "the partial frame at the end gives nothing";
}

TEST(cPCM, FixedOutputFormatConvertsLaterSources) {
  const WAVEFORMATEX target = MakePCMFormat(44100, 2, 16);
  // Unsigned 8-bit samples rest at 128, which has to become 0 in 16 bits.
  ScriptedSource src(MakePCMFormat(22050, 1, 8), Bytes(22050, 128));
  CountingHook hook;
  cPCM pcm;
  pcm.FixOutputFormat(target);
  ASSERT_TRUE(pcm.InitConversion(&src, &hook, false));
  EXPECT_EQ(pcm.OutputSamplerate(), 44100);
  EXPECT_EQ(pcm.OutputChannels(), 2);
  const Bytes out = Drain(pcm, 8000);
  // One second at the target rate, with four frames of tolerance for the edges of the rate
  // conversion.
  EXPECT_NEAR(static_cast<double>(out.size()) / 4, 44100.0, 4);
  // Silence stays silence through width, channel and rate conversion.
  EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](uint8_t b) { return b == 0; }));
}

TEST(cPCM, RefusesWhatItCannotConvertAndSurvivesBrokenSources) {
  WAVEFORMATEX odd = MakePCMFormat(8000, 1, 16);
  odd.wFormatTag = 0x7777;
  ScriptedSource unknown(odd, Ramp(100));
  CountingHook hook;
  cPCM pcm;
  EXPECT_FALSE(pcm.InitConversion(&unknown, &hook, false));
  EXPECT_FALSE(pcm.InitConversion(nullptr, &hook, false));

  ScriptedSource stuck(MakePCMFormat(8000, 1, 16), Ramp(100));
  stuck.neverEnds = true;
  // The same converter has just refused two sources and must still accept this one. After its 100
  // bytes the source keeps returning success with nothing, which has to end the stream without
  // counting as a failure.
  ASSERT_TRUE(pcm.InitConversion(&stuck, &hook, false));
  EXPECT_EQ(Drain(pcm, 8000), Ramp(100));
  EXPECT_TRUE(pcm.EndOfStream());
  EXPECT_EQ(pcm.ReadFailure(), 0);
}

TEST(cPCM, AFailedReadEndsTheSourceAndIsKept) {
  CountingHook hook;
  cPCM pcm;
  ScriptedSource failing(MakePCMFormat(8000, 1, 16), Ramp(3000));
  failing.cbPerRead = 1000;
  failing.lastResult = 4; // the decoder's own failure code, not the end
  ASSERT_TRUE(pcm.InitConversion(&failing, &hook, false));
  EXPECT_EQ(Drain(pcm, 700), Ramp(3000)); // what came before the failure is all there
  EXPECT_EQ(pcm.ReadFailure(), 4);

  ScriptedSource sound(MakePCMFormat(8000, 1, 16), Ramp(10));
  ASSERT_TRUE(pcm.InitConversion(&sound, &hook, false));
  // Checked before anything is read: starting a new source must already clear the code kept from
  // the last one.
  EXPECT_EQ(pcm.ReadFailure(), 0);
  EXPECT_EQ(Drain(pcm, 700), Ramp(10));
  EXPECT_EQ(pcm.ReadFailure(), 0);
}

// A source that starts decoding before its target: the frames up to it never
// come out, however the reads are cut, and a read failure after them is kept.
TEST(cPCM, ALeadInIsDecodedAndDropped) {
  constexpr uint16_t cbBlock = 256;
  const Bytes record = ImaAdpcmRecord(8000, 1, cbBlock);
  // Any nibbles decode; a block header's step index must be in range.
  Bytes coded = Ramp(cbBlock * 5 + 100); // a part block at the end
  // In a mono IMA ADPCM block the first four bytes are the header: a 16-bit sample, the step index
  // and a reserved byte. Only the last two are cleared, in the part block too.
  for (size_t at = 0; at < coded.size(); at += cbBlock)
    coded[at + 2] = coded[at + 3] = 0;
  cPCM pcm;
  ScriptedSource whole(record, coded);
  ASSERT_TRUE(pcm.InitConversion(&whole, nullptr, false));
  // The undropped decode is the reference; the lead-in runs are compared with its tail.
  const Bytes all = Drain(pcm, 4096);
  // A full block of 256 bytes holds 1 + 252 * 2 = 505 frames, so the lead-in ends 195 frames into
  // the second block, and dropping whole blocks would not be enough.
  constexpr size_t nLeadIn = 700;
  // Output is 16-bit mono, two bytes a frame; this also keeps the iterator arithmetic below in
  // range.
  ASSERT_GT(all.size(), nLeadIn * 2);
  const Bytes tail(all.begin() + nLeadIn * 2, all.end());

  // Everything at once, pieces that straddle block boundaries, and single bytes.
  for (int32_t cbPerRead : {1 << 30, 300, 1}) {
    SCOPED_TRACE(cbPerRead);
    ScriptedSource seeked(record, coded);
    seeked.leadIn = nLeadIn;
    seeked.cbPerRead = cbPerRead;
    ASSERT_TRUE(pcm.InitConversion(&seeked, nullptr, false));
    EXPECT_EQ(Drain(pcm, 333 * 2), tail);
    EXPECT_EQ(pcm.ReadFailure(), 0);
  }

  ScriptedSource failing(record, coded);
  failing.leadIn = nLeadIn;
  // The failure code comes with the last coded bytes, so the frames decoded from them must still
  // come out, less the lead-in.
  failing.lastResult = 4;
  ASSERT_TRUE(pcm.InitConversion(&failing, nullptr, false));
  EXPECT_EQ(Drain(pcm, 4096), tail);
  EXPECT_EQ(pcm.ReadFailure(), 4);
}

} // namespace
} // namespace trackfuse
