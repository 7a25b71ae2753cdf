// Joins started from the window against the real component: what they write,
// and what the labels, bars and log say at the end; Abort, errors, and
// closing the window during a join.

#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <algorithm>

#include "tests/example/WindowFixture.h"
#include "tests/support/MediaTools.h"
#include "tests/support/Shell.h"
#include "tests/support/TestFiles.h"
#include "tests/support/WavFiles.h"

namespace trackfuse::test {
namespace {

// The last line of the log, without its time of day.
std::string LastLogEntry(const QStringList& lines) {
  // Walks back from the end past empty lines, so a trailing blank does not hide the entry. The cut
  // is at the first colon followed by a space: "12:34:56: Done Join Event." gives "Done Join
  // Event.", as the colons inside the time have no space after them. A log with nothing but empty
  // lines gives an empty string.
  for (qsizetype i = lines.size() - 1; i >= 0; --i)
    if (!lines[i].isEmpty()) return lines[i].section(": ", 1).toStdString();
  return {};
}

// Once the current file is this far, runs fnAct at the component's next yield,
// as a user's click arrives.
void AtPercent(WindowTest& w, int nPercent, std::function<void()> fnAct) {
  auto& bar = w.Widget<QProgressBar>("PrgCurrent");
  // Shared rather than local, because the connected lambda holds a copy and is called long after
  // this function has returned.
  auto bDone = std::make_shared<bool>(false);
  QObject::connect(&bar, &QProgressBar::valueChanged, &bar, [=](int value) {
    // Later steps of the bar, and those of the next file, pass the threshold again; the flag makes
    // the action run once. The test is for at least nPercent because the bar may jump over the
    // exact value.
    if (*bDone || value < nPercent) return;
    *bDone = true;
    // Queued instead of called here, so the action does not run inside the bar's own setValue but
    // when events are next processed. What fnAct captures by reference must live until then.
    QTimer::singleShot(0, fnAct);
  });
}

// A WAV file whose header tells its own size and its data's, as a finished
// one does, and that ffprobe reads as the samples it holds.
void ExpectFinishedWav(const std::string& sPath) {
  // The ASSERT lines below only leave this helper, not the test that called it.
  const Bytes file = ReadFileBytes(sPath);
  // Reads four bytes, lowest first, as RIFF stores its sizes. It does not check the range, so each
  // use needs at + 4 bytes to be there.
  auto le32 = [&](size_t at) {
    return uint32_t(file[at]) | uint32_t(file[at + 1]) << 8 | uint32_t(file[at + 2]) << 16 |
           uint32_t(file[at + 3]) << 24;
  };
  ASSERT_GE(file.size(), 12u);
  // The RIFF size leaves out the eight bytes of the "RIFF" mark and the size field itself.
  EXPECT_EQ(le32(4), file.size() - 8);
  size_t at = 12;
  // Steps from chunk to chunk: eight bytes of header, the body, and a pad byte after an odd-sized
  // body. With a 16-byte fmt chunk at 12 the next one is at 12 + 8 + 16 = 36, and if that is the
  // data chunk its samples start at 44.
  while (at + 8 <= file.size() && std::string(file.begin() + at, file.begin() + at + 4) != "data")
    at += 8 + le32(at + 4) + (le32(at + 4) & 1);
  ASSERT_LE(at + 8, file.size()) << "no data chunk";
  // The data must reach exactly to the end of the file, so a chunk written after it would fail
  // here too.
  EXPECT_EQ(le32(at + 4), file.size() - at - 8);
  const ProbedStream probed = Ffprobe(sPath);
  EXPECT_EQ(probed.codec, "pcm_s16le");
  // 176400 is the bytes in one second of 44100 Hz, 2 channels, 16 bits: 352800 bytes of data are 2
  // s.
  EXPECT_NEAR(probed.durationSeconds, (file.size() - at - 8) / 176400.0, 0.01);
}

TEST_F(WindowTest, JoinsTwoWavsIntoTheirConcatenationReplacingTheOldFile) {
  ASSERT_TRUE(HaveTool("sox"));
  const QString a = Tone("a.wav", 1.0), b = Tone("b.wav", 1.5);
  AddFiles({a, b});
  ChooseTarget("WAV");
  const std::string out = dir.File("joined.WAV");
  WriteFileBytes(out, Bytes{'o', 'l', 'd'});
  Widget<QLineEdit>("txtDest").setText(QString::fromStdString(out));
  // The answer has to be queued before the join is started, because the question comes up during
  // the click.
  dialogs.answers.push_back(true);
  JoinAndWait();

  EXPECT_EQ(dialogs.questions,
            std::vector<QString>{"Trackfuse Example: " + QString::fromStdString(out) +
                                 " already exists, replace it?"});
  // Compares the samples only, byte for byte; the headers differ in their sizes.
  EXPECT_EQ(WavDataChunk(out),
            Concat({WavDataChunk(a.toStdString()), WavDataChunk(b.toStdString())}));
  EXPECT_EQ(Shown("lblTrack"), "Done.");
  EXPECT_FALSE(Widget<QWidget>("lblTrack").font().bold());
  EXPECT_EQ(Shown("lblTotal"), "Total: 2/2");
  EXPECT_EQ(Shown("PrgCurrent"), "0..100 = 100");
  EXPECT_EQ(Shown("PrgTotal"), "0..2 = 2");
  const QStringList log = InfoLines();
  // Guards the index log.size() - 3 used next.
  ASSERT_GE(log.size(), 3);
  // Each line starts with the time of day, seconds included.
  EXPECT_TRUE(QRegularExpression(R"(^\d{1,2}:\d\d:\d\d[^:]*: Processing\.\.\.$)")
                  .match(log[log.size() - 3])
                  .hasMatch())
      << log.join('\n').toStdString();
  EXPECT_EQ(LastLogEntry(log), "Done Join Event.");
  EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(WindowTest, CancellingTheReplaceQuestionStartsNothing) {
  const std::string out = dir.File("taken.mp3");
  WriteFileBytes(out, Bytes{'o', 'l', 'd'});
  Widget<QLineEdit>("txtDest").setText(QString::fromStdString(out));
  // Put straight into the component, not through the window, so the count of 1 below shows that
  // the window left the component's list alone.
  join.AudioFilesAdd("kept.wav", -1, -1);
  dialogs.answers.push_back(false);
  Widget<QPushButton>("cmdJoin").click();
  EXPECT_EQ(dialogs.questions.size(), 1u);
  EXPECT_EQ(join.AudioFilesCount(), 1); // as it was
  // Adding files is not recorded, which is why the list is checked by its count and only the
  // target's setup by the calls.
  EXPECT_TRUE(join.CallsStartingWith({"JoinTo", "Set"}).empty());
  EXPECT_EQ(Shown("lblTrack"), "Track: 0");
  EXPECT_TRUE(Widget<QPushButton>("cmdJoin").isEnabled());
  EXPECT_EQ(ReadFileBytes(out), (Bytes{'o', 'l', 'd'}));
}

TEST_F(WindowTest, JoinsToMp3WithTheTagBoxesInItsTags) {
  ASSERT_TRUE(HaveTool("sox"));
  AddFiles({Tone("a.wav", 1.0), Tone("b.wav", 1.0)});
  // "Ŝ" is not in Latin-1, so the title survives only if the tag is written in a Unicode encoding;
  // "é" would fit in either.
  const std::pair<const char*, const char*> kBoxes[] = {
      {"txtTagArtist", "Café Noir"}, {"txtTagSong", "Ŝtelo"}, {"txtTagAlbum", "Side A"},
      {"txtTagGenre", "Rock"},       {"txtTagYear", "1999"},  {"txtTagTrack", "7"}};
  for (const auto& [szBox, szText] : kBoxes)
    Widget<QLineEdit>(szBox).setText(QString::fromUtf8(szText));
  Widget<QPlainTextEdit>("txtTagComment").setPlainText("A comment");
  const std::string out = dir.File("joined.mp3");
  Widget<QLineEdit>("txtDest").setText(QString::fromStdString(out));
  JoinAndWait();

  ASSERT_EQ(Shown("lblTrack"), "Done.");
  const ProbedStream probed = Ffprobe(out);
  EXPECT_EQ(probed.codec, "mp3");
  EXPECT_EQ(probed.sampleRate, 44100u);
  EXPECT_EQ(probed.channels, 2);
  // The tolerance leaves room for the encoder's delay and for filling up the last frame, which
  // holds 1152 samples, about 26 ms.
  EXPECT_NEAR(probed.durationSeconds, 2.0, 0.1);
  // The song box comes back as "title" and the year box as "date", the names ffprobe gives them.
  const std::pair<const char*, const char*> kTags[] = {
      {"artist", "Café Noir"}, {"title", "Ŝtelo"}, {"album", "Side A"},     {"genre", "Rock"},
      {"date", "1999"},        {"track", "7"},     {"comment", "A comment"}};
  for (const auto& [szKey, szValue] : kTags)
    EXPECT_EQ(FfprobeTag(out, szKey), szValue) << szKey;
}

TEST_F(WindowTest, AbortStopsTheJoinWithAFinishedFile) {
  ASSERT_TRUE(HaveTool("sox"));
  const QString a = Tone("a.wav", 2.0), b = Tone("b.wav", 2.0);
  AddFiles({a, b});
  ChooseTarget("WAV");
  const std::string out = dir.File("stopped.wav");
  Widget<QLineEdit>("txtDest").setText(QString::fromStdString(out));
  // Connected before the join starts. At 30 percent of a 2 s file the click falls well inside the
  // first input.
  AtPercent(*this, 30, [this] { Widget<QPushButton>("cmdAbort").click(); });
  JoinAndWait();

  EXPECT_EQ(Shown("lblTrack"), "Stoped.");
  // Where the join stopped: in the first of two files.
  EXPECT_EQ(Shown("lblTotal"), "Total: 1/2");
  // The label counts the file being worked on, the bar those completed, so the same stop reads 1/2
  // and 0.
  EXPECT_EQ(Shown("PrgTotal"), "0..2 = 0");
  EXPECT_EQ(LastLogEntry(InfoLines()), "Aborted Join Event.");
  ExpectFinishedWav(out);
  // What was joined up to the click: a start of the first file.
  const Bytes joined = WavDataChunk(out);
  const Bytes first = WavDataChunk(a.toStdString());
  EXPECT_GT(joined.size(), 0u);
  // Shorter than the first input proves that the click cut the join off; without this check a run
  // that joined all of the first file would pass the comparison below.
  EXPECT_LT(joined.size(), first.size());
  EXPECT_EQ(joined, Slice(first, 0, joined.size()));
}

TEST_F(WindowTest, AJoinThatCannotStartShowsItsErrorInBoldWithItsNumber) {
  ASSERT_TRUE(HaveTool("sox"));
  const QString a = Tone("a.wav"), b = Tone("b.wav");
  AddFiles({a, b});
  // Removed only after it was added, so the window has it in its list and the failure comes from
  // the join.
  QFile::remove(a);
  ChooseTarget("ACM");
  const std::string out = dir.File("never.wav");
  Widget<QLineEdit>("txtDest").setText(QString::fromStdString(out));
  JoinAndWait();

  EXPECT_EQ(Shown("lblTrack"), "Can't open source file (1)");
  EXPECT_TRUE(Widget<QWidget>("lblTrack").font().bold());
  const QStringList log = InfoLines();
  ASSERT_GE(log.size(), 3);
  // Two errors are logged for one failure: the missing file first, then the one that ends the
  // join, which is also the one in the label.
  EXPECT_TRUE(log[log.size() - 3].endsWith(": Error File doen't exist (1)"));
  EXPECT_EQ(LastLogEntry(log), "Error Can't open source file (1)");
  // A join that fails at its first input leaves no empty output behind.
  EXPECT_FALSE(PathExists(out));
}

TEST_F(WindowTest, AnInputLeftOutDoesNotOfferJoinBeforeTheJoinHasEnded) {
  ASSERT_TRUE(HaveTool("sox"));
  const QString a = Tone("a.wav"), b = Tone("b.wav"), c = Tone("c.wav");
  AddFiles({a, b, c});
  QFile::remove(b);
  ChooseTarget("WAV");
  const std::string out = dir.File("two.wav");
  Widget<QLineEdit>("txtDest").setText(QString::fromStdString(out));
  auto& joinButton = Widget<QPushButton>("cmdJoin");
  // One sample of the button's state for each step of the progress bar, taken while the join is
  // running.
  std::vector<bool> enabledDuringJoin;
  QObject::connect(&Widget<QProgressBar>("PrgCurrent"), &QProgressBar::valueChanged, &joinButton,
                   [&] { enabledDuringJoin.push_back(joinButton.isEnabled()); });
  JoinAndWait();

  EXPECT_EQ(Shown("lblTrack"), "Done.");
  EXPECT_EQ(WavDataChunk(out),
            Concat({WavDataChunk(a.toStdString()), WavDataChunk(c.toStdString())}));
  // Without any samples the count of zero below would prove nothing.
  ASSERT_FALSE(enabledDuringJoin.empty());
  EXPECT_EQ(std::count(enabledDuringJoin.begin(), enabledDuringJoin.end(), true), 0);
}

TEST_F(WindowTest, ClosingDuringAJoinStopsItClosesOnceItHasEndedThenDeInits) {
  ASSERT_TRUE(HaveTool("sox"));
  const QString a = Tone("a.wav", 2.0), b = Tone("b.wav", 2.0);
  AddFiles({a, b});
  ChooseTarget("WAV");
  const std::string out = dir.File("closed.wav");
  Widget<QLineEdit>("txtDest").setText(QString::fromStdString(out));
  // The wait below is for the window to disappear; a window never shown would end it at once.
  window->show();
  bool bClosedAtOnce = true;
  AtPercent(*this, 30, [&] {
    // A mark among the recorded calls, so that their order shows whether Cancel came after the
    // close was asked for.
    join.calls.push_back("close asked");
    // QWidget::close returns false when the close event is ignored, as it must be while the join
    // still runs.
    bClosedAtOnce = window->close();
  });
  // Clicked directly, since the end to wait for here is the window's closing and not just the
  // join's.
  Widget<QPushButton>("cmdJoin").click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !window->isVisible(); }, 60000));

  EXPECT_FALSE(bClosedAtOnce);
  EXPECT_EQ(Shown("lblTrack"), "Stoped.");
  ExpectFinishedWav(out);
  // Cancelled at the close, DeInit once the join had ended.
  const std::vector<std::string> calls = join.CallsStartingWith({"close", "Cancel", "DeInit"});
  // The mark, at least one Cancel, and DeInit; the indexes below rely on it.
  ASSERT_GE(calls.size(), 3u);
  EXPECT_EQ(calls[0], "close asked");
  EXPECT_EQ(calls[1], "Cancel");
  EXPECT_EQ(calls.back(), "DeInit");
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "DeInit"), 1);
  EXPECT_TRUE(dialogs.messages.empty()); // nothing the component refused
  // DeInit has run: the encoders are gone.
  try {
    // Asks the component itself, beyond the recorded call: with the encoders gone the setter
    // throws error 91. The list checked above is a copy, so this call does not add to it.
    join.SetAPE(0);
    ADD_FAILURE() << "the encoders are still there";
  } catch (const ComponentError& e) {
    EXPECT_EQ(e.Number(), 91);
  }
}

} // namespace
} // namespace trackfuse::test
