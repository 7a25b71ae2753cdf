#pragma once
// The window's dialogs, behind an interface so that tests can answer them.

#include <QString>
#include <QStringList>

class QWidget;

namespace trackfuse::example {

class IDialogs {
public:
  virtual ~IDialogs() = default;

  // The files chosen in an open dialog (several at once); empty when the
  // user cancelled. sFilter is in Qt's syntax.
  virtual QStringList OpenAudioFiles(QWidget* pParent, const QString& sFilter) = 0;

  // An information question with the buttons OK and Cancel; true for OK.
  virtual bool AskOkCancel(QWidget* pParent, const QString& sTitle, const QString& sText) = 0;

  // A message with an OK button.
  virtual void ShowMessage(QWidget* pParent, const QString& sTitle, const QString& sText) = 0;
};

} // namespace trackfuse::example
