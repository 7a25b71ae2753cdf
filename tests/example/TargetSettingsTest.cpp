// The target list, its panels and the destination's extension, and what the
// window hands the component for each target when Join is clicked.

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollBar>

#include <ostream>

#include "tests/example/WindowFixture.h"
#include "tests/support/MediaTools.h"
#include "tests/support/Shell.h"

namespace trackfuse::test {
namespace {

// The loop over these covers all eight panels, so one left showing from the previous choice fails
// as surely as a missing one.
const char* const kPanels[] = {"froToWAV", "froToACM", "froToMP3",  "froToWMA",
                               "froToOGG", "froToAPE", "froToOPUS", "froToFLAC"};

// One change of target. szTarget is a prefix for ChooseTarget, and szShownPanel has to be one of
// kPanels, or the check would expect every panel to be hidden.
struct TargetSwitch {
  const char* szDestination;
  const char* szTarget;
  const char* szShownPanel;
  const char* szNewDestination;
};

// Only what follows the last dot of the file name counts as its extension: a.b.wav becomes
// a.b.MP3. A dot in a folder name or at the start of the file name does not count, so my.album/mix
// and .hidden get the extension appended. ACM writes wav files and so gives .wav.
TEST_F(WindowTest, ChoosingATargetShowsItsPanelAloneAndGivesTheDestinationItsExtension) {
  const TargetSwitch kSwitches[] = {
      {"/music/mix.mp3", "OGG", "froToOGG", "/music/mix.OGG"},
      {"/music/mix.mp3", "ACM", "froToACM", "/music/mix.wav"},
      {"/music/x.flac", "OGG", "froToOGG", "/music/x.OGG"},
      {"/music/x.flac", "WAV", "froToWAV", "/music/x.WAV"},
      {"/music/mix", "APE", "froToAPE", "/music/mix.APE"},
      {"/music/mix.ogg", "OPUS", "froToOPUS", "/music/mix.OPUS"},
      {"/music/x.wav", "FLAC", "froToFLAC", "/music/x.FLAC"},
      {"/music/my.album/mix", "WMA", "froToWMA", "/music/my.album/mix.WMA"},
      {"/music/.hidden", "MP3", "froToMP3", "/music/.hidden.MP3"},
      {"/music/a.b.wav", "MP3", "froToMP3", "/music/a.b.MP3"},
  };
  auto& destination = Widget<QLineEdit>("txtDest");
  for (const TargetSwitch& change : kSwitches) {
    SCOPED_TRACE(std::string(change.szDestination) + " to " + change.szTarget);
    // From another entry, so that the choice is a change.
    ChooseTarget(std::string(change.szTarget) == "WAV" ? "APE" : "WAV");
    // Set after the detour, because choosing a target rewrites the extension: set earlier,
    // /music/mix.mp3 would already be /music/mix.WAV when the tested choice is made.
    destination.setText(change.szDestination);
    ChooseTarget(change.szTarget);
    EXPECT_EQ(destination.text().toStdString(), change.szNewDestination);
    // isHidden() is the flag of the panel itself, whereas isVisible() would also need the window
    // to be on screen.
    for (const char* szPanel : kPanels)
      EXPECT_EQ(Widget<QWidget>(szPanel).isHidden(), std::string(szPanel) != change.szShownPanel)
          << szPanel;
  }
}

// A target and its panel as the user leaves them, and the calls Join makes.
struct TargetSettings {
  // Also the suffix of the test's name, so it must be unique and made of letters and digits.
  const char* szName;
  const char* szTarget;
  // Runs after the target is chosen and changes controls through the fixture's public methods. An
  // empty one leaves the start values.
  std::function<void(WindowTest&)> fnArrange;
  // The recorded JoinTo and Set calls in the order they must come, arguments included.
  std::vector<std::string> calls;
};

// GoogleTest finds this by argument lookup. Without it a failure would print the struct as raw
// bytes.
void PrintTo(const TargetSettings& settings, std::ostream* pOut) { *pOut << settings.szName; }

// WindowTest is already a testing::Test, so only the parameter interface is added. TestWithParam
// would bring in a second Test base.
class TargetSettingsTest : public WindowTest, public testing::WithParamInterface<TargetSettings> {};

TEST_P(TargetSettingsTest, JoinHandsTheComponentTheTargetAndThePanelsSettings) {
  ChooseTarget(GetParam().szTarget);
  GetParam().fnArrange(*this);
  // Drops what was recorded since the window came up, so that the calls compared below are those
  // of the click.
  join.calls.clear();
  JoinAndWait(); // no files: the join ends at once
  // The whole list is compared, so a Set call for a second target would fail the test too.
  EXPECT_EQ(join.CallsStartingWith({"JoinTo", "Set"}), GetParam().calls);
  EXPECT_TRUE(dialogs.messages.empty());
}

// A ticked box arrives as -1 and a cleared one as 0. VBR is a number instead: 4 with the VBR box
// ticked, 3 once ABR is ticked as well, 0 with the VBR box cleared. Mp3WithoutVbr therefore
// replaces just the five characters VBR=4 in this text.
const std::string kMp3AtStart =
    "SetMP3 ABRBitrate=96 Bitrate=128 CopyrightBit=-1 ErrorProtection=0 Mode=0 OriginalBit=-1 "
    "SampleRate=44100 Quality=5 StrictISO=0 VBR=4 VBRForceMinBitrate=0 VBRMinBitrate=96 "
    "VBRMaxBitrate=128 VBRQuality=5 WriteVBRTag=-1";

// GoogleTest builds a new fixture for each case, so controls that a case does not touch still have
// their start values, and no case depends on another.
INSTANTIATE_TEST_SUITE_P(
    EveryTarget, TargetSettingsTest,
    testing::Values(
        TargetSettings{"Mp3AtStart", "MP3", [](WindowTest&) {}, {"JoinTo 3", kMp3AtStart}},
        TargetSettings{
            "Mp3EveryControlChanged",
            "MP3",
            [](WindowTest& w) {
              // The one-digit entries end in a blank that is part of their text, and Choose
              // matches whole entries. The blank is gone in the call: Bitrate=8.
              w.Choose("cboMP3Bitrate", "8 ");
              w.Choose("cboMP3Quality", "0 ");
              w.Choose("cboMP3Samplerate", "22050");
              w.Choose("cboMP3Mode", "MONO_MODE = 3");
              // These start cleared, so each goes from 0 to -1, except ABR, which shows as VBR=3
              // because the VBR box stays ticked.
              for (const char* szBox : {"chkMP3ErrorProtect", "chkMP3StrictISO",
                                        "chkMP3VBRForceMinBitrate", "chkMP3ABR"})
                w.Widget<QCheckBox>(szBox).setChecked(true);
              // These start ticked, so clearing them takes each from -1 to 0.
              for (const char* szBox : {"chkMP3Original", "chkMP3Copyright", "chkMP3VBRTag"})
                w.Widget<QCheckBox>(szBox).setChecked(false);
              // The values from here on differ from the bit rate and quality chosen above, so two
              // settings passed in each other's place would show.
              w.Choose("cboMP3VBRQuality", "9 ");
              w.Choose("cboMP3MinBitrate", "32");
              w.Choose("cboMP3MaxBitrate", "320");
              w.Choose("cboMP3ABRBitrate", "160");
            },
            {"JoinTo 3", "SetMP3 ABRBitrate=160 Bitrate=8 CopyrightBit=0 ErrorProtection=-1 Mode=3 "
                         "OriginalBit=0 SampleRate=22050 Quality=0 StrictISO=-1 VBR=3 "
                         "VBRForceMinBitrate=-1 VBRMinBitrate=32 VBRMaxBitrate=320 VBRQuality=9 "
                         "WriteVBRTag=0"}},
        TargetSettings{
            "Mp3WithoutVbr",
            "MP3",
            [](WindowTest& w) { w.Widget<QCheckBox>("chkMP3VBR").setChecked(false); },
            {"JoinTo 3", std::string(kMp3AtStart).replace(kMp3AtStart.find("VBR=4"), 5, "VBR=0")}},
        TargetSettings{"WavAtStart", "WAV", [](WindowTest&) {}, {"JoinTo 1", "SetWAV 44100 2 16"}},
        TargetSettings{"WavMono8Bit",
                       "WAV",
                       [](WindowTest& w) {
                         // The call takes rate, channels and bits in that order, with Mono as 1:
                         // SetWAV 8000 1 8.
                         w.Choose("cboChannelsWAV", "Mono");
                         w.Choose("cboSamplesWAV", "8000");
                         w.Choose("cboBitrateWAV", "8");
                       },
                       {"JoinTo 1", "SetWAV 8000 1 8"}},
        TargetSettings{
            "OggQualityAtStart", "OGG", [](WindowTest&) {}, {"JoinTo 5", "SetOGG 0 0 4"}},
        TargetSettings{"OggHighestQuality",
                       "OGG",
                       [](WindowTest& w) {
                         auto& bar = w.Widget<QScrollBar>("sldOGG");
                         // Taking the bar's own maximum checks the end of its range too: it must
                         // come out as 10.
                         bar.setValue(bar.maximum());
                       },
                       {"JoinTo 5", "SetOGG 0 0 10"}},
        TargetSettings{"OggBitrate",
                       "OGG",
                       [](WindowTest& w) {
                         // The radio button turns the first argument from 0 into 2, and the last
                         // one is then 0 instead of the scroll bar's 4.
                         w.Widget<QRadioButton>("optOggBit").setChecked(true);
                         w.Choose("cboOggBitNom", "196");
                       },
                       {"JoinTo 5", "SetOGG 2 196 0"}},
        TargetSettings{"ApeHigh",
                       "APE",
                       [](WindowTest& w) { w.Choose("cboAPELevel", "High"); },
                       {"JoinTo 6", "SetAPE 2"}},
        TargetSettings{"ApeSlow",
                       "APE",
                       [](WindowTest& w) { w.Choose("cboAPELevel", "Slow"); },
                       {"JoinTo 6", "SetAPE 4"}},
        TargetSettings{"OpusAtStart", "OPUS", [](WindowTest&) {}, {"JoinTo 8", "SetOpus 0 0 10 0"}},
        TargetSettings{"OpusCbrVoice",
                       "OPUS",
                       [](WindowTest& w) {
                         // The bit rate is passed as its number, with Default as 0, but mode and
                         // application as positions in their lists: Hard CBR is the third entry,
                         // so 2, and Voice the second, so 1.
                         w.Choose("cboOpusBitrate", "64");
                         w.Choose("cboOpusMode", "Hard CBR");
                         w.Widget<QScrollBar>("sldOpusComplexity").setValue(3);
                         w.Choose("cboOpusApplication", "Voice");
                       },
                       {"JoinTo 8", "SetOpus 64 2 3 1"}},
        TargetSettings{"FlacBest",
                       "FLAC",
                       [](WindowTest& w) { w.Choose("cboFLACLevel", "8"); },
                       {"JoinTo 7", "SetFLAC 8"}},
        TargetSettings{"FlacAtStart", "FLAC", [](WindowTest&) {}, {"JoinTo 7", "SetFLAC 5"}},
        TargetSettings{"AcmAtStart",
                       "ACM",
                       [](WindowTest&) {},
                       {"JoinTo 1", "SetACM PCM | 8.000 kHz, 8 Bit, Mono"}},
        TargetSettings{"WmaSecondCodecFourthFormat",
                       "WMA",
                       [](WindowTest& w) {
                         // The codec comes first, because choosing one fills the format list anew
                         // and selects its first entry.
                         w.Widget<QComboBox>("cboWMACodecs").setCurrentIndex(1);
                         w.Widget<QComboBox>("cboWMAFormat").setCurrentIndex(3);
                       },
                       {"JoinTo 4", "SetWMA 1 3"}}),
    [](const auto& info) { return std::string(info.param.szName); });

TEST_F(WindowTest, AcmTagChoiceListsItsFormatsAndJoinAsksForBothByName) {
  Choose("cboTags", "IMA ADPCM");
  const auto& formats = Widget<QComboBox>("cboFormats");
  // The second format is chosen below, so that the join cannot pass by using the preselected one.
  ASSERT_GT(formats.count(), 1);
  EXPECT_EQ(formats.currentIndex(), 0);
  // Only the chosen tag's formats, which name no PCM width.
  for (int i = 0; i < formats.count(); ++i)
    EXPECT_FALSE(formats.itemText(i).contains("8 Bit")) << formats.itemText(i).toStdString();
  Choose("cboFormats", formats.itemText(1));
  ChooseTarget("ACM");
  join.calls.clear();
  JoinAndWait();
  EXPECT_EQ(join.CallsStartingWith({"JoinTo", "SetACM"}),
            (std::vector<std::string>{"JoinTo 1",
                                      "SetACM IMA ADPCM | " + formats.itemText(1).toStdString()}));
}

TEST_F(WindowTest, WmaCodecChoiceListsThatCodecsFormats) {
  auto& codecs = Widget<QComboBox>("cboWMACodecs");
  const auto& formats = Widget<QComboBox>("cboWMAFormat");
  ASSERT_GE(codecs.count(), 2);
  codecs.setCurrentIndex(1);
  // Must hold before the loop, which asks the component for a format at each index of the list.
  ASSERT_EQ(formats.count(), join.WMACodecsFormatsX(1));
  EXPECT_EQ(formats.currentIndex(), 0);
  for (int i = 0; i < formats.count(); ++i)
    EXPECT_EQ(formats.itemText(i).toStdString(), join.WMACodecFormatXVal(1, i));
}

// The whole scroll bar matters: each step up is a Vorbis quality level, read
// back as the bit rate of the file.
TEST_F(WindowTest, OggQualityScrollBarSpansTheVorbisLevels) {
  ASSERT_TRUE(HaveTool("sox"));
  const std::string a = dir.File("a.wav"), b = dir.File("b.wav");
  for (const std::string& sPath : {a, b})
    RunOrFail("sox -q -n -r 44100 -c 2 -b 16 " + Quote(sPath) + " synth 1 whitenoise gain -6");
  AddFiles({QString::fromStdString(a), QString::fromStdString(b)});
  ChooseTarget("OGG");
  auto& bar = Widget<QScrollBar>("sldOGG");
  auto& destination = Widget<QLineEdit>("txtDest");
  // The steps shrink towards the top, where 9 to 10 checks that the last single step still counts.
  const int kLevels[] = {0, 5, 9, 10};
  std::vector<int> kbps;
  for (int level : kLevels) {
    // A file for each level, so that a rate is never read from the output of the level before.
    const std::string out = dir.File(std::to_string(level) + ".ogg");
    destination.setText(QString::fromStdString(out));
    bar.setValue(level);
    JoinAndWait();
    // Without a finished join there is no rate worth reading, so the test stops here.
    ASSERT_EQ(Shown("lblTrack"), "Done.") << level;
    kbps.push_back(std::stoi(FfprobeValue(out, "format=bit_rate")) / 1000);
  }
  // Each rate must beat the one before by more than a tenth: after 100 kbit/s, 110 is not enough
  // and 111 is.
  for (size_t i = 1; i < kbps.size(); ++i)
    EXPECT_GT(kbps[i], kbps[i - 1] * 1.1) << "level " << kLevels[i];
}

} // namespace
} // namespace trackfuse::test
