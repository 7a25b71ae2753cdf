// The component's surface through its public interface: list, times, opening
// single files, settings, life cycle and the class factory.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "tests/component/JoinHarness.h"
#include "tests/support/MediaTools.h"
#include "tests/support/Shell.h"
#include "tests/support/TestFiles.h"

namespace trackfuse::test {
namespace {

// Indices start at 1, and a removal moves the later entries down by one. Negative and zero times
// come back just as they were added.
TEST(ControlSurface, ListKeepsEntriesInOrderAndRefusesBadIndices) {
  JoinHarness h;
  IAudioJoin& join = h.Join();
  join.AudioFilesAdd("a.wav", -1, -1);
  join.AudioFilesAdd("b.wav", 10, 5);
  join.AudioFilesAdd("c.wav", 0, 0);
  int32_t from = 0, len = 0;
  EXPECT_EQ(join.AudioFilesItem(1, from, len), "a.wav");
  EXPECT_EQ(from, -1);
  EXPECT_EQ(len, -1);

  // What was entry 2 now answers at index 1, with its own 10 and 5 rather than the removed entry's
  // -1 and -1.
  join.AudioFilesRemove(1);
  EXPECT_EQ(join.AudioFilesCount(), 2);
  EXPECT_EQ(join.AudioFilesItem(1, from, len), "b.wav");
  EXPECT_EQ(from, 10);
  EXPECT_EQ(len, 5);

  // Two entries remain, so 0 and 3 lie just outside the valid range 1 to 2. The count after the
  // loop shows that a refused removal took nothing out.
  for (int32_t bad : {0, 3, -1}) {
    EXPECT_THROW(join.AudioFilesItem(bad, from, len), ComponentError) << bad;
    EXPECT_THROW(join.AudioFilesRemove(bad), ComponentError) << bad;
  }
  EXPECT_EQ(join.AudioFilesCount(), 2);
  join.AudioFilesClear();
  EXPECT_EQ(join.AudioFilesCount(), 0);
}

TEST(ControlSurface, SecondsAsTimeString) {
  JoinHarness h;
  // 3725 is 1 * 3600 + 2 * 60 + 5, hence 1:02:05. Hours are neither padded nor wrapped at 24, and
  // a negative time gets one sign in front of the whole text.
  const std::pair<int32_t, const char*> cases[] = {
      {0, "0:00:00"},    {59, "0:00:59"},       {3600, "1:00:00"},
      {3725, "1:02:05"}, {360000, "100:00:00"}, {-61, "-0:01:01"},
  };
  for (const auto& [secs, text] : cases)
    EXPECT_EQ(h.Join().SecondsAsTimeString(secs), text);
}

TEST(ControlSurface, OpenFileChoosesTheDecoderByExtension) {
  JoinHarness h;
  IAudioJoin& join = h.Join();

  // Nothing opened yet: there is nothing to describe.
  EXPECT_THROW(join.Info_Samplerate(), ComponentError);
  EXPECT_EQ(join.OpenFile(h.File("missing.wav")), 1);
  EXPECT_EQ(h.recorder.Outcomes(), std::vector<std::string>{"Error 1: File doen't exist"});

  // Files of other families go to their own decoder, which refuses bytes
  // that are not its format (or a family this build cannot read yet), and
  // never to another one; names no decoder serves are refused too.
  for (const char* name :
       {"x.MP3", "x.flac", "x.au", "x.AIFF", "x.ogg", "x.ape", "x.cda", "x.xyz", "x", "wav"}) {
    WriteFileBytes(h.File(name), {1, 2, 3});
    EXPECT_EQ(join.OpenFile(h.File(name)), 1) << name;
  }

  SoxTone(h.File("tone.WAV"), 44100, 2, 16, 1.0);
  ASSERT_EQ(join.OpenFile(h.File("tone.WAV")), 0);
  EXPECT_EQ(join.Info_Samplerate(), 44100);
  EXPECT_EQ(join.Info_Channels(), 2);
  EXPECT_EQ(join.Info_BitsPerSample(), 16);
  EXPECT_EQ(join.Info_Bitrate(), 1411200);
  EXPECT_EQ(join.Info_Duration(), 1000);
  EXPECT_TRUE(join.Info_Tags().empty());
  EXPECT_NO_THROW(join.CloseFile());
}

// After a failed OpenFile nothing describes the file opened before it.
TEST(ControlSurface, AFailedOpenLeavesNoFileToDescribe) {
  JoinHarness h;
  IAudioJoin& join = h.Join();
  h.Tone("a.wav", 44100, 2, 16, 3.0);
  RunOrFail("oggenc -Q -t Song -a Band " + Quote(h.File("a.wav")) + " -o " +
            Quote(h.File("a.ogg")));
  WriteFileBytes(h.File("bad.ogg"), {1, 2, 3});
  WriteFileBytes(h.File("bad.xyz"), {1, 2, 3});
  for (const char* name : {"bad.ogg", "missing.ogg", "bad.xyz"}) {
    SCOPED_TRACE(name);
    ASSERT_EQ(join.OpenFile(h.File("a.ogg")), 0);
    ASSERT_EQ(join.Info_Duration(), 3000);
    ASSERT_FALSE(join.Info_Tags().empty());
    EXPECT_NE(join.OpenFile(h.File(name)), 0);
    EXPECT_EQ(join.Info_Duration(), 0);
    EXPECT_EQ(join.Info_Samplerate(), 0);
    EXPECT_EQ(join.Info_Channels(), 0);
    EXPECT_EQ(join.Info_Bitrate(), 0);
    EXPECT_EQ(join.Info_BitsPerSample(), 0);
    EXPECT_EQ(join.Info_FormatTag(), 0);
    EXPECT_TRUE(join.Info_Tags().empty());
    EXPECT_NO_THROW(join.CloseFile());
  }
  // A good file afterwards is described again.
  ASSERT_EQ(join.OpenFile(h.File("a.wav")), 0);
  EXPECT_EQ(join.Info_Duration(), 3000);
}

TEST(ControlSurface, SettingsNeedInitAndSetWAVWritesItsDefaultsBack) {
  auto join = CreateAudioJoin();
  WAV_Properties props{};
  EXPECT_THROW(join->SetWAV(props), ComponentError);
  EXPECT_THROW(join->CloseFile(), ComponentError);

  ASSERT_EQ(join->Init(), 0);
  // The zeroed record is filled in place, so the caller sees the format that was chosen.
  join->SetWAV(props);
  EXPECT_EQ(props.lSampleRate, 44100);
  EXPECT_EQ(props.nChannels, 2);
  EXPECT_EQ(props.nBitsPerSample, 16);
  EXPECT_EQ(join->DeInit(), 0);
  EXPECT_THROW(join->SetWAVVals(8000, 1, 8), ComponentError);
  // So do the other encoders' settings: after DeInit there are none.
  MP3_Properties mp3 = kMP3Defaults;
  for (auto set : std::vector<std::function<void()>>{
           [&] { join->SetMP3(mp3); }, [&] { join->SetMP3Exact(mp3); },
           [&] { join->SetOGGVals(1, 128, 4); }, [&] { join->SetWMAVals(0, 0); },
           [&] { join->WMACodecs(); }, [&] { join->WMACodecFormatXVal(0, 0); },
           [&] { join->SetAPE(1); }}) {
    try {
      set();
      // Reached when the setter returns without throwing. ADD_FAILURE does not throw, so the loop
      // still tries the remaining setters.
      ADD_FAILURE() << "a setting without its encoder";
    } catch (const ComponentError& e) {
      EXPECT_EQ(e.Number(), 91);
    }
  }

  // The ACM target needs the encoder too.
  try {
    join->SetACM("", "");
    ADD_FAILURE() << "SetACM before Init";
  } catch (const ComponentError& e) {
    EXPECT_EQ(e.Number(), 91);
  }

  // The same object can be initialised again after DeInit, and its encoder settings then work once
  // more.
  ASSERT_EQ(join->Init(), 0);
  EXPECT_NO_THROW(join->SetAPE(0));
  EXPECT_NO_THROW(join->SetACM("", ""));
}

TEST(ControlSurface, FactoryKnowsTheComponentByItsIdentifierOnly) {
  IClassFactory* factory = nullptr;
  EXPECT_EQ(DllGetClassObject("Trackfuse.Nothing", &factory), CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(factory, nullptr);
  EXPECT_EQ(DllRegisterServer(), S_OK);
  {
    // The inner block ends the component's life before the last check: while it exists the module
    // must stay loaded, and once it is gone unloading is allowed.
    auto join = CreateAudioJoin();
    EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
  }
  EXPECT_EQ(DllCanUnloadNow(), S_OK);
}

} // namespace
} // namespace trackfuse::test
