// Trackfuse_Example: one window that drives every feature of the component.

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <cstdio>

#include "HandlerGuard.h"
#include "QtDialogs.h"
#include "WidgetListing.h"
#include "frmMain.h"
#include "trackfuse/Component.h"

namespace {

// For the start-up test: with this variable set, the window prints its named
// widgets ("name<TAB>what it shows", one a line) once it is shown, then closes.
constexpr const char* kListWidgetsVariable = "TRACKFUSE_EXAMPLE_LIST_WIDGETS";

void ListWidgetsAndClose(QWidget& window) {
  for (const QString& sLine : trackfuse::example::ListNamedWidgets(window))
    std::printf("%s\n", sLine.toUtf8().constData());
  std::fflush(stdout);
  window.close();
}

} // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  trackfuse::AudioJoinPtr join;
  try {
    join = trackfuse::CreateAudioJoin();
  } catch (const trackfuse::ComponentError& e) {
    QMessageBox::critical(nullptr, "Trackfuse Example", trackfuse::example::ErrorText(e));
    return 1;
  }
  trackfuse::example::QtDialogs dialogs;
  trackfuse::example::frmMain window(*join, dialogs);
  window.show();
  if (qEnvironmentVariableIsSet(kListWidgetsVariable))
    QTimer::singleShot(0, &window, [&window] { ListWidgetsAndClose(window); });
  return app.exec();
}
