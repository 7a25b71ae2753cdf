// Collecting the sources: adding, the file information, removing and moving
// rows, and the ACM tags for the file opened last.

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QPushButton>
#include <QTreeWidget>

#include "TimeText.h"
#include "tests/example/WindowFixture.h"
#include "tests/support/MediaTools.h"
#include "tests/support/Shell.h"
#include "tests/support/TestFiles.h"

namespace trackfuse::test {
namespace {

TEST_F(WindowTest, AddsSeveralFilesAtOnceWithTheirLengthsAndShowsTheLastOnesInformation) {
  ASSERT_TRUE(HaveTool("sox"));
  // The 2.4 seconds are listed as 00:02, so the length is rounded, not raised to the next second.
  const QString a = Tone("a.wav", 1.0), b = Tone("b.wav", 2.4);
  // The window already asked for the tags when it came up. Clearing that leaves the one request
  // that adding the files makes, although there are two files.
  join.calls.clear();
  AddFiles({a, b});

  EXPECT_EQ(Rows(), (QStringList{a + " | 00:01 min", b + " | 00:02 min"}));
  // The bit rate is that of plain PCM: 44100 samples x 2 channels x 16 bits = 1411200.
  EXPECT_EQ(InfoLines(),
            (QStringList{"General Information:", "Time:0:00:02", "Bitrate:1411200",
                         "Bit per sample:16", "Cahnnels:2", "Samplerate:44100", "", ""}));
  // The ACM lists start again from the default source format.
  EXPECT_EQ(join.CallsStartingWith({"GetTags"}),
            std::vector<std::string>{"GetTags 1 44100 2 16 1048576"});
  EXPECT_EQ(Shown("cboTags"), "PCM");
  EXPECT_TRUE(dialogs.messages.empty());

  // The dialog offers the file types in Qt's syntax, all supported first.
  ASSERT_EQ(dialogs.filters.size(), 1u);
  // Qt separates the entries of a dialog filter with two semicolons.
  const QStringList filters = dialogs.filters[0].split(";;");
  ASSERT_EQ(filters.size(), 11);
  EXPECT_EQ(filters[0], "All supported audio files (*.acm *.wav *.aiff *.aif *.aifc *.ape *.cda "
                        "*.mp3 *.ogg *.au *.snd *.vox *.voc *.wav *.wma)");
  EXPECT_EQ(filters[5], "MPEG-1 Audio Layer 3 (MP3) (*.mp3)");
  EXPECT_EQ(filters[7], "Au/SND file format. (*.au *.snd)");
}

TEST_F(WindowTest, CancellingTheDialogAddsNothingAndSaysNothing) {
  join.calls.clear();
  // An empty answer is what a cancelled dialog returns.
  AddFiles({});
  EXPECT_TRUE(Rows().isEmpty());
  EXPECT_TRUE(dialogs.messages.empty());
  EXPECT_TRUE(join.calls.empty());
  EXPECT_EQ(Shown("txtSrcInfo"), "Source File Info:");
}

TEST_F(WindowTest, AFileTheComponentCannotOpenIsListedWithoutALengthAndReported) {
  ASSERT_TRUE(HaveTool("sox"));
  const QString good = Tone("good.wav", 3.0);
  const QString unknown = QString::fromStdString(dir.File("notes.txt"));
  // Two bytes of text exist as a file but are no audio, unlike the next path, where there is no
  // file at all.
  WriteFileBytes(unknown.toStdString(), Bytes{'n', 'o'});
  const QString missing = QString::fromStdString(dir.File("gone.wav"));
  // After a file that opened, so a stale length would show.
  AddFiles({good, unknown, missing});

  EXPECT_EQ(Rows(), (QStringList{good + " | 00:03 min", unknown + " | ", missing + " | "}));
  const QString sBox = "Trackfuse Example: Can't open source file(1)";
  // One box for each file that failed, and none for the good one.
  EXPECT_EQ(dialogs.messages, (std::vector<QString>{sBox, sBox}));
  // The component's Error event for the missing file, outside a join.
  EXPECT_EQ(Shown("lblTrack"), "File doen't exist (1)");
  EXPECT_TRUE(Widget<QWidget>("lblTrack").font().bold());
  // Only the end is compared, since the line has more text before the colon.
  EXPECT_TRUE(InfoLines().join('\n').endsWith(": Error File doen't exist (1)\n"));
  // The error came outside a join, so it must not leave the button disabled.
  EXPECT_TRUE(Widget<QPushButton>("cmdJoin").isEnabled());
}

TEST_F(WindowTest, ClickingARowShowsThatFilesInformation) {
  ASSERT_TRUE(HaveTool("sox"));
  const QString a = Tone("a.wav", 1.0);
  const std::string b = dir.File("b.wav");
  // Unlike the first tone in rate, channels and width, so that every line changes with the row:
  // 8000 x 1 x 8 gives a bit rate of 64000.
  SoxTone(b, 8000, 1, 8, 2.0);
  AddFiles({a, QString::fromStdString(b)});

  auto& list = Widget<QTreeWidget>("lstTracks");
  // The signal is emitted directly, in place of a mouse click on the row. Row 0 goes first because
  // the box still shows the file added last.
  emit list.itemClicked(list.topLevelItem(0), 0);
  EXPECT_EQ(InfoLines()[1], "Time:0:00:01");
  emit list.itemClicked(list.topLevelItem(1), 0);
  EXPECT_EQ(InfoLines().mid(1, 5), (QStringList{"Time:0:00:02", "Bitrate:64000", "Bit per sample:8",
                                                "Cahnnels:1", "Samplerate:8000"}));
}

TEST_F(WindowTest, RemoveTakesOutTheSelectedRowAndNothingWithoutOne) {
  ASSERT_TRUE(HaveTool("sox"));
  auto& remove = Widget<QPushButton>("cmdRemFile");
  remove.click(); // an empty list
  const QString a = Tone("a.wav"), b = Tone("b.wav"), c = Tone("c.wav");
  AddFiles({a, b, c});
  auto& list = Widget<QTreeWidget>("lstTracks");
  // Makes sure no row is selected, whatever adding the files left selected.
  list.clearSelection();
  remove.click();
  EXPECT_EQ(list.topLevelItemCount(), 3);

  // The middle row, so that a wrong index would take out a neighbour and show in the two names
  // below.
  list.topLevelItem(1)->setSelected(true);
  remove.click();
  ASSERT_EQ(list.topLevelItemCount(), 2);
  EXPECT_EQ(list.topLevelItem(0)->text(0), a);
  EXPECT_EQ(list.topLevelItem(1)->text(0), c);
  EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(WindowTest, MoveUpAndDownMoveTheSelectedRowWithinTheList) {
  ASSERT_TRUE(HaveTool("sox"));
  const QString a = Tone("a.wav"), b = Tone("b.wav"), c = Tone("c.wav");
  AddFiles({a, b, c});
  auto& list = Widget<QTreeWidget>("lstTracks");
  // Writes the rows as one word of their base names, so c.wav moved up once from the end reads
  // acb.
  auto order = [&] {
    QStringList names;
    for (int i = 0; i < list.topLevelItemCount(); ++i)
      names.append(QFileInfo(list.topLevelItem(i)->text(0)).baseName());
    return names.join("");
  };
  auto& up = Widget<QPushButton>("cmdMoveUp");
  auto& down = Widget<QPushButton>("cmdMoveDown");

  list.clearSelection();
  up.click();
  EXPECT_EQ(order(), "abc") << "nothing selected";
  // Selected just once: every later click relies on the selection moving along with the row.
  list.topLevelItem(2)->setSelected(true);
  up.click();
  EXPECT_EQ(order(), "acb");
  up.click();
  EXPECT_EQ(order(), "cab");
  up.click();
  EXPECT_EQ(order(), "cab") << "already first";
  down.click();
  EXPECT_EQ(order(), "acb");
  down.click();
  // The first of these two clicks brings c back to the end, and the second must change nothing.
  down.click();
  EXPECT_EQ(order(), "abc") << "already last";
  // The moved row stays selected, and keeps its length.
  ASSERT_EQ(list.selectedItems().size(), 1);
  EXPECT_EQ(list.selectedItems()[0]->text(0), c);
  EXPECT_EQ(list.selectedItems()[0]->text(1), "00:01 min");
}

TEST_F(WindowTest, RecommendedCodecsFollowTheFileOpenedLast) {
  auto& bySource = Widget<QCheckBox>("chkBestAccordToSource");
  // Before any file is open the component has no format to go by.
  bySource.setChecked(true);
  EXPECT_EQ(dialogs.messages,
            std::vector<QString>{"Trackfuse Example: Object variable or With block variable "
                                 "not set(91)"});
  // Cleared again so that ticking it further down is a real change; Qt sends no toggled signal
  // when the state stays the same.
  bySource.setChecked(false);

  ASSERT_TRUE(HaveTool("sox"));
  const std::string phone = dir.File("phone.wav");
  // Differs from the default 44100 Hz stereo, so the request below shows which format was used.
  SoxTone(phone, 8000, 1, 16, 1.0);
  AddFiles({QString::fromStdString(phone)});
  // Adding the file asked for the tags as well, and that request must not be mistaken for the
  // check box's.
  join.calls.clear();
  bySource.setChecked(true);
  EXPECT_EQ(join.CallsStartingWith({"GetTags"}),
            std::vector<std::string>{"GetTags 1 8000 1 16 1048576"});
  const auto& tags = Widget<QComboBox>("cboTags");
  const auto& formats = Widget<QComboBox>("cboFormats");
  ASSERT_GT(tags.count(), 0);
  EXPECT_EQ(tags.currentIndex(), 0);
  ASSERT_GT(formats.count(), 0);
  EXPECT_EQ(formats.currentIndex(), 0);

  bySource.setChecked(false);
  // The request made by ticking the box is still recorded, so the one made by clearing it is the
  // last.
  EXPECT_EQ(join.CallsStartingWith({"GetTags"}).back(), "GetTags 1 44100 2 16 1048576");
}

// Minutes run on past an hour and may take three digits: 3725 seconds are 62 x 60 + 5, shown as
// 62:05, and 6000 are 100:00.
TEST(ListedLength, IsWholeMinutesAndSecondsOfTwoDigitsAtLeast) {
  const std::pair<int32_t, const char*> kCases[] = {
      {0, "00:00"}, {59, "00:59"}, {60, "01:00"}, {3725, "62:05"}, {6000, "100:00"}};
  for (const auto& [lSeconds, szText] : kCases)
    EXPECT_EQ(example::FormatMinutes(lSeconds), szText) << lSeconds;
  // Halves to even, as the component rounds.
  EXPECT_EQ(example::WholeSeconds(2500), 2);
  // 3500 ms lies midway between 3 and 4 and goes to the even 4, just as 2500 goes down to 2.
  EXPECT_EQ(example::WholeSeconds(3500), 4);
  EXPECT_EQ(example::WholeSeconds(1499), 1);
}

} // namespace
} // namespace trackfuse::test
