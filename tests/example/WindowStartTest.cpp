// The window as it comes up: every control of the window by its name, with
// its caption and start value, in the program itself and in the suite.

#include <QComboBox>
#include <QFileInfo>
#include <QMap>

#include "tests/example/WindowFixture.h"
#include "tests/support/Shell.h"

namespace trackfuse::test {
namespace {

// One row of the table that the window in this process and the separate program are both checked
// against.
struct ControlAtStart {
  const char* szName;
  const char* szShown; // as DescribeWidget writes it
};

// Everything but txtDest, whose folder depends on the user.
const ControlAtStart kControlsAtStart[] = {
    {"frmMain", "Trackfuse Example"},
    {"Picture1", ""},
    {"lblTitleName", "Trackfuse"},
    {"lblTitle",
     "AX for developers to join many types of audio files to MP3, WMA, WAV, OGG and APE."},
    {"lstTracks", "Audio File | Time Length"},
    {"cmdAddFile", "Add files"},
    {"cmdRemFile", "Remove files"},
    {"cmdMoveUp", "Move up"},
    {"cmdMoveDown", "Move down"},
    {"lblDest", "Target:"},
    {"Frame2", "Format"},
    {"Label1", "Target Format:"},
    {"cboJoinTo", "MP3 - MPEG-1 Audio Layer 3 (*.mp3)"},
    {"PicStatus", ""},
    {"froToWAV", "[hidden]"},
    {"cboSamplesWAV", "44100"},
    {"cboBitrateWAV", "16"},
    {"cboChannelsWAV", "Stereo"},
    {"froToACM", "[hidden]"},
    {"chkBestAccordToSource", "[ ] Get recommended codecs according to source file format."},
    {"cboTags", "PCM"},
    {"froToMP3", ""},
    {"cboMP3Bitrate", "128"},
    {"cboMP3Quality", "5 "},
    {"cboMP3Samplerate", "44100"},
    {"cboMP3Mode", "STEREO_MODE = 0"},
    {"chkMP3ErrorProtect", "[ ] Error Protection"},
    {"chkMP3Original", "[x] Original"},
    {"chkMP3Copyright", "[x] Copyright"},
    {"chkMP3StrictISO", "[ ] ISO Encoding"},
    {"chkMP3VBR", "[x] VBR Mode"},
    {"cboMP3VBRQuality", "5 "},
    {"cboMP3MinBitrate", "96"},
    {"cboMP3MaxBitrate", "128"},
    {"chkMP3VBRTag", "[x] Write VBR Tag"},
    {"chkMP3VBRForceMinBitrate", "[ ] VBR Force Min Bitrate"},
    {"chkMP3ABR", "[ ] ABR (Instead of VBR)"},
    {"cboMP3ABRBitrate", "96"},
    {"froToWMA", "[hidden]"},
    {"cboWMACodecs", "Windows Media Audio 2"},
    {"froToOGG", "[hidden]"},
    {"ptnQualityOGG", "(o) Quality:"},
    {"sldOGG", "0..10 = 4"},
    {"optOggBit", "( ) Bitrate:"},
    {"cboOggBitNom", "32"},
    {"froToAPE", "[hidden]"},
    {"cboAPELevel", "Fast"},
    {"froToOPUS", "[hidden]"},
    {"cboOpusBitrate", "Default"},
    {"cboOpusMode", "VBR"},
    {"sldOpusComplexity", "0..10 = 10"},
    {"cboOpusApplication", "Audio"},
    {"froToFLAC", "[hidden]"},
    {"cboFLACLevel", "5"},
    {"Frame1", "ID3 Tags"},
    {"txtTagArtist", "Tag_Artist"},
    {"txtTagSong", "Tag_Song"},
    {"txtTagAlbum", "Tag_Album"},
    {"txtTagGenre", "Tag_Genre"},
    {"txtTagYear", "Tag_Year"},
    {"txtTagTrack", "Tag_Track_Num"},
    {"txtTagComment", ""},
    {"txtSrcInfo", "Source File Info:"},
    {"cmdJoin", "Join"},
    {"cmdAbort", "Abort"},
    {"lblTrack", "Track: 0"},
    {"PrgCurrent", "0..100 = 0"},
    {"lblTotal", "Total: 0/0"},
    {"PrgTotal", "0..100 = 0"},
};

// fnShown supplies the text for a name, so the same table serves a live window and a printed
// listing. The checks do not stop at the first mismatch, so one run reports every control that
// differs.
void ExpectControlsAtStart(const std::function<QString(const char*)>& fnShown) {
  for (const ControlAtStart& control : kControlsAtStart)
    EXPECT_EQ(fnShown(control.szName).toStdString(), control.szShown) << control.szName;
}

TEST_F(WindowTest, ComesUpWithEveryControlItsCaptionAndStartValue) {
  ExpectControlsAtStart([this](const char* szName) { return Shown(szName); });

  // The lists the component fills: the first WMA format, and PCM's first format.
  EXPECT_EQ(Widget<QComboBox>("cboWMAFormat").currentText().toStdString(),
            join.WMACodecFormatXVal(0, 0));
  // Checked apart from the table because the entries come from the component, so only their
  // presence and the selected first one are fixed here.
  EXPECT_GT(Widget<QComboBox>("cboFormats").count(), 0);
  EXPECT_EQ(Widget<QComboBox>("cboFormats").currentIndex(), 0);
  // Start-up makes one Init and then one GetTags, in that order. The request carries the default
  // format, 44100 Hz, 2 channels and 16 bits, as no file is open yet.
  EXPECT_EQ(join.CallsStartingWith({"Init", "GetTags"}),
            (std::vector<std::string>{"Init", "GetTags 1 44100 2 16 1048576"}));
  EXPECT_TRUE(dialogs.messages.empty());

  // Somewhere the user can write.
  const QFileInfo destination(Shown("txtDest"));
  EXPECT_EQ(destination.fileName(), "audio-join.mp3");
  EXPECT_TRUE(QFileInfo(destination.path()).isWritable()) << destination.path().toStdString();
}

TEST_F(WindowTest, ListsHoldTheirEntriesInOrderAndTakeNoTyping) {
  // The blank after a one-digit number belongs to the entry, so a test that chooses it by text has
  // to write it as well.
  const QString sBitrates = "8 |16|24|32|40|48|56|64|80|96|112|128|144|160|176|192|224|256|320";
  const QString sQualities = "0 |1 |2 |3 |4 |5 |6 |7 |8 |9 ";
  const std::pair<const char*, QString> kLists[] = {
      {"cboJoinTo", "WAV - Waveform Audio Format (*.wav)|ACM - Waveform ACM Codecs (*.wav)|"
                    "MP3 - MPEG-1 Audio Layer 3 (*.mp3)|WMA - Windows Media Audio files (*.wma)|"
                    "OGG - Ogg Media Format (*.ogg)|APE - Monkey's Audio (*.ape)|"
                    "OPUS - Ogg Opus (*.opus)|FLAC - Free Lossless Audio Codec (*.flac)"},
      {"cboSamplesWAV", "44100|22050|11025|8000"},
      {"cboBitrateWAV", "8|16"},
      {"cboChannelsWAV", "Mono|Stereo"},
      {"cboMP3Bitrate", sBitrates},
      {"cboMP3MinBitrate", sBitrates},
      {"cboMP3MaxBitrate", sBitrates},
      {"cboMP3ABRBitrate", sBitrates},
      {"cboMP3Quality", sQualities},
      {"cboMP3VBRQuality", sQualities},
      {"cboMP3Samplerate", "8000|11025|12000|16000|22050|24000|32000|44100|48000"},
      {"cboMP3Mode", "STEREO_MODE = 0|JOINT_STEREO_MODE = 1|DUAL_CHANNEL_MODE = 2|MONO_MODE = 3|"
                     "NOT_SET_MODE = 4|FORCE_JOINT_STEREO_MODE = 5"},
      {"cboOggBitNom", "32|40|48|64|80|96|128|160|196|256|350"},
      {"cboAPELevel", "Fast|Normal|High|Extra high|Slow"},
      {"cboOpusBitrate", "Default|32|48|64|96|128|160|192|256"},
      {"cboOpusMode", "VBR|Constrained VBR|Hard CBR"},
      {"cboOpusApplication", "Audio|Voice|Low delay"},
      {"cboFLACLevel", "0|1|2|3|4|5|6|7|8"},
  };
  for (const auto& [szName, sEntries] : kLists) {
    const auto& list = Widget<QComboBox>(szName);
    QStringList entries;
    for (int i = 0; i < list.count(); ++i)
      entries.append(list.itemText(i));
    // Joining the entries with a bar, which none of the expected ones contains, checks their text,
    // number and order in one comparison.
    EXPECT_EQ(entries.join('|').toStdString(), sEntries.toStdString()) << szName;
  }

  // The component's lists: its WMA codecs, and the ACM tags sorted by name.
  const auto& codecs = Widget<QComboBox>("cboWMACodecs");
  // The loop asks the component for a codec at each index, so the counts have to agree first.
  ASSERT_EQ(codecs.count(), join.WMACodecsX());
  for (int i = 0; i < codecs.count(); ++i)
    EXPECT_EQ(codecs.itemText(i).toStdString(), join.WMACodecXVal(i));
  const auto& tags = Widget<QComboBox>("cboTags");
  // With fewer than two tags the loop below would compare nothing and pass.
  ASSERT_GT(tags.count(), 1);
  // Each tag must come strictly after the one before it, so two names that differ only in case
  // fail as well.
  for (int i = 1; i < tags.count(); ++i)
    EXPECT_LT(tags.itemText(i - 1).compare(tags.itemText(i), Qt::CaseInsensitive), 0);

  // findChildren searches all levels, so lists inside the hidden panels are covered too.
  for (QComboBox* pList : window->findChildren<QComboBox*>())
    EXPECT_FALSE(pList->isEditable()) << pList->objectName().toStdString();
}

// The program itself, on both platforms the issue names: it prints its named
// widgets once shown (TRACKFUSE_EXAMPLE_LIST_WIDGETS) and closes.
struct Platform {
  // Used twice: as the value of QT_QPA_PLATFORM and as the end of the test's name.
  const char* szName;
  // Empty for offscreen, which needs no display. For xcb, xvfb-run starts a virtual X server, and
  // -a lets it pick a free server number.
  const char* szLauncher; // before the program's environment and path
  const char* szTool;     // that the launcher needs
};

void PrintTo(const Platform& platform, std::ostream* pOut) { *pOut << platform.szName; }

// Needs no window of its own, since the program runs as a separate process; hence the plain
// parameterized base instead of WindowTest.
class ProgramStart : public testing::TestWithParam<Platform> {};

TEST_P(ProgramStart, ShowsEveryControlAndClosesCleanly) {
  const Platform& platform = GetParam();
  // Stops here with a clear failure when the launcher's tool is not installed, instead of failing
  // later on an empty listing.
  ASSERT_TRUE(HaveTool(platform.szTool));
  // The variables are set through env behind the launcher, so they reach the program and not
  // xvfb-run. The suppressions file is for LeakSanitizer, which in a build that has it turns a
  // leak not listed there into a failing exit code.
  const CommandResult run =
      test::Run(std::string(platform.szLauncher) + " env QT_QPA_PLATFORM=" + platform.szName +
                " LSAN_OPTIONS=suppressions=" + Quote(TRACKFUSE_EXAMPLE_LSAN_SUPPRESSIONS) +
                " TRACKFUSE_EXAMPLE_LIST_WIDGETS=1 " + Quote(TRACKFUSE_EXAMPLE));
  // Does not stop the test, so the listing is still compared and can show how far the program got.
  EXPECT_EQ(run.exitCode, 0);
  QMap<QString, QString> listed;
  for (const std::string& line : Lines(run.stdoutText)) {
    const QString sLine = QString::fromStdString(line);
    // Each line is a name, a tab and the shown text. The second call takes everything after the
    // first tab, so a text that contains tabs stays whole.
    listed.insert(sLine.section('\t', 0, 0), sLine.section('\t', 1));
  }
  // Several controls are expected to show an empty text, such as Picture1. A name missing from the
  // listing therefore gets a text of its own, or it would pass for one of those.
  ExpectControlsAtStart([&](const char* szName) {
    return listed.contains(szName) ? listed.value(szName) : QString("(not listed)");
  });
}

// The same checks run once for each platform, with test names ending in offscreen and xcb.
INSTANTIATE_TEST_SUITE_P(Platforms, ProgramStart,
                         testing::Values(Platform{"offscreen", "", "env"},
                                         Platform{"xcb", "xvfb-run -a", "xvfb-run"}),
                         [](const auto& info) { return std::string(info.param.szName); });

} // namespace
} // namespace trackfuse::test
