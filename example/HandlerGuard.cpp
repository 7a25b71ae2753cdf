/*
 * Runs a handler's work and turns a failure into a message box and a false result.
 */
#include "HandlerGuard.h"

#include <QWidget>

#include "IDialogs.h"

namespace trackfuse::example {

QString ErrorText(const ComponentError& error) {
  return QString::fromStdString(error.what()) + "(" + QString::number(error.Number()) + ")";
}

bool HandlerGuard::Run(const std::function<void()>& fnWork) {
  try {
    fnWork();
    return true;
  } catch (const ComponentError& e) {
    // ComponentError has its own clause so that its number gets into the message.
    Show(ErrorText(e));
  } catch (const std::exception& e) {
    Show(QString::fromStdString(e.what()));
  }
  // Reached only after a failure has been shown.
  return false;
}

void HandlerGuard::Show(const QString& sText) {
  dialogs_.ShowMessage(&owner_, owner_.windowTitle(), sText);
}

} // namespace trackfuse::example
