/*
 * Drives the window as a user would: it looks widgets up by name, changes or clicks them, and
 * reads back what they show. A test queues the dialog's answer, clicks, and for a join turns the
 * event loop until the Join button is enabled again. The window works on the fixture's recorder
 * and scripted dialogs, which tests inspect afterwards.
 */
#include "tests/example/WindowFixture.h"
#include "tests/support/MediaTools.h"

#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include "WidgetListing.h"

namespace trackfuse::test {

namespace {
constexpr int kJoinTimeoutMs = 60000;
}

// The header declares join and dialogs before window, so they exist before it is built and outlive
// it.
WindowTest::WindowTest() : window(std::make_unique<example::frmMain>(join, dialogs)) {}

WindowTest::~WindowTest() {
  // A join still running would call into a window that is gone.
  EXPECT_TRUE(WaitForJoinButton()) << "a join did not end";
}

QString WindowTest::Shown(const char* szName) const {
  return example::DescribeWidget(Widget<QWidget>(szName));
}

QStringList WindowTest::InfoLines() const {
  return Widget<QPlainTextEdit>("txtSrcInfo").toPlainText().split('\n');
}

QStringList WindowTest::Rows() const {
  QStringList rows;
  const auto& list = Widget<QTreeWidget>("lstTracks");
  for (int i = 0; i < list.topLevelItemCount(); ++i)
    rows.append(list.topLevelItem(i)->text(0) + " | " + list.topLevelItem(i)->text(1));
  return rows;
}

void WindowTest::AddFiles(const QStringList& paths) {
  // The answer must be queued before the click, since the dialog is asked during it.
  dialogs.fileChoices.push_back(paths);
  Widget<QPushButton>("cmdAddFile").click();
}

// A prefix that fits no entry leaves the choice as it was, without a failure.
void WindowTest::ChooseTarget(const QString& sPrefix) {
  auto& list = Widget<QComboBox>("cboJoinTo");
  for (int i = 0; i < list.count(); ++i)
    if (list.itemText(i).startsWith(sPrefix)) list.setCurrentIndex(i);
}

void WindowTest::Choose(const char* szList, const QString& sText) {
  auto& list = Widget<QComboBox>(szList);
  const int index = list.findText(sText);
  // The assertion leaves only this method; the calling test goes on.
  ASSERT_GE(index, 0) << szList << " has no " << sText.toStdString();
  list.setCurrentIndex(index);
}

void WindowTest::JoinAndWait() {
  Widget<QPushButton>("cmdJoin").click();
  EXPECT_TRUE(WaitForJoinButton()) << "the join did not end";
}

bool WindowTest::WaitForJoinButton() {
  // The join runs inside one turn of the loop (a timer event), so the
  // button is enabled again only once it has returned.
  const QPushButton& button = Widget<QPushButton>("cmdJoin");
  return QTest::qWaitFor([&] { return button.isEnabled(); }, kJoinTimeoutMs);
}

QString WindowTest::Tone(const std::string& sName, double seconds) const {
  const std::string sPath = dir.File(sName);
  SoxTone(sPath, 44100, 2, 16, seconds);
  return QString::fromStdString(sPath);
}

} // namespace trackfuse::test
