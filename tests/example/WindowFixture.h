#pragma once
// A window over the real component (behind a recorder) with scripted
// dialogs, found by its widgets' names as a user finds them by sight.

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <QWidget>
#include <memory>
#include <string>

#include "frmMain.h"
#include "tests/example/RecordingAudioJoin.h"
#include "tests/example/ScriptedDialogs.h"
#include "tests/support/TestFiles.h"

namespace trackfuse::test {

class WindowTest : public testing::Test {
public:
  WindowTest();
  ~WindowTest() override;

  // The named child; the test fails (and this throws) when there is none.
  template <class T> T& Widget(const char* szName) const {
    T* pWidget = window->objectName() == szName ? qobject_cast<T*>(window.get())
                                                : window->findChild<T*>(szName);
    if (!pWidget) {
      ADD_FAILURE() << "no " << szName;
      throw std::runtime_error(szName);
    }
    return *pWidget;
  }
  // DescribeWidget of the named child.
  QString Shown(const char* szName) const;
  // Lines of the information box.
  QStringList InfoLines() const;
  // The rows of lstTracks, "path | length" each.
  QStringList Rows() const;

  // "Add files" with the dialog answering these paths.
  void AddFiles(const QStringList& paths);
  // Chooses the cboJoinTo entry that starts with sPrefix ("OGG").
  void ChooseTarget(const QString& sPrefix);
  // Chooses the entry sText of a list, as a user does.
  void Choose(const char* szList, const QString& sText);
  // Clicks Join and waits until the join has ended.
  void JoinAndWait();
  // Waits until Join can be clicked again (a join has ended); false on timeout.
  bool WaitForJoinButton();

  // A sox tone of seconds at 44.1 kHz stereo 16-bit in the test's folder.
  QString Tone(const std::string& sName, double seconds = 1.0) const;

  TempDir dir;
  RecordingAudioJoin join;
  ScriptedDialogs dialogs;
  std::unique_ptr<example::frmMain> window;
};

} // namespace trackfuse::test
