#pragma once
// The dialogs of the program: Qt's file dialog and message boxes.

#include "IDialogs.h"

namespace trackfuse::example {

class QtDialogs final : public IDialogs {
public:
  QStringList OpenAudioFiles(QWidget* pParent, const QString& sFilter) override;
  bool AskOkCancel(QWidget* pParent, const QString& sTitle, const QString& sText) override;
  void ShowMessage(QWidget* pParent, const QString& sTitle, const QString& sText) override;
};

} // namespace trackfuse::example
