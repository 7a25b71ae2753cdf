#pragma once
// What every handler of the window does with a failure: the component throws
// what it refuses, and an exception must not leave a Qt handler, so the
// handler's work runs here and a failure is shown in a message box.

#include <QString>
#include <functional>

#include "trackfuse/Types.h"

class QWidget;

namespace trackfuse::example {

class IDialogs;

// "description(number)", as the window shows a component's failure.
QString ErrorText(const ComponentError& error);

class HandlerGuard {
public:
  HandlerGuard(IDialogs& dialogs, QWidget& owner) : dialogs_(dialogs), owner_(owner) {}

  // Runs fnWork; a failure ends it and is shown. True when it did not fail.
  bool Run(const std::function<void()>& fnWork);

  // Shows sText in a message box titled with the window's caption.
  void Show(const QString& sText);

private:
  IDialogs& dialogs_;
  QWidget& owner_;
};

} // namespace trackfuse::example
