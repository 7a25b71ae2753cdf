// Renders the example window with the given files listed and the MP3
// panel showing, into a PNG: the README's picture (docs/take-screenshot.sh).
//
//   example_screenshot OUT.png FILE...

#include <QApplication>
#include <QPushButton>
#include <cstdio>

#include "frmMain.h"
#include "tests/example/ScriptedDialogs.h"
#include "trackfuse/Component.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 3) {
    std::fprintf(stderr, "usage: example_screenshot OUT.png FILE...\n");
    return 2;
  }
  trackfuse::AudioJoinPtr join = trackfuse::CreateAudioJoin();
  trackfuse::test::ScriptedDialogs dialogs;
  QStringList files;
  for (int i = 2; i < argc; ++i)
    files.append(QString::fromLocal8Bit(argv[i]));
  dialogs.fileChoices.push_back(files);

  trackfuse::example::frmMain window(*join, dialogs);
  window.show();
  window.findChild<QPushButton*>("cmdAddFile")->click();
  QApplication::processEvents();
  if (!window.grab().save(QString::fromLocal8Bit(argv[1]))) {
    std::fprintf(stderr, "example_screenshot: cannot write %s\n", argv[1]);
    return 1;
  }
  window.close();
  return dialogs.messages.empty() ? 0 : 1;
}
