#pragma once
// Dialogs that answer from a script and remember what they were shown.

#include <QString>
#include <QStringList>
#include <deque>
#include <vector>

#include "IDialogs.h"

namespace trackfuse::test {

class ScriptedDialogs final : public example::IDialogs {
public:
  // What the open dialog returns, one answer a call; none left is a cancel.
  std::deque<QStringList> fileChoices;
  // OK (true) or Cancel for each question; none left is a cancel.
  std::deque<bool> answers;

  std::vector<QString> filters;   // of each open dialog
  std::vector<QString> questions; // "title: text"
  std::vector<QString> messages;  // "title: text"

  QStringList OpenAudioFiles(QWidget*, const QString& sFilter) override {
    filters.push_back(sFilter);
    if (fileChoices.empty()) return {};
    QStringList choice = fileChoices.front();
    fileChoices.pop_front();
    return choice;
  }
  bool AskOkCancel(QWidget*, const QString& sTitle, const QString& sText) override {
    questions.push_back(sTitle + ": " + sText);
    if (answers.empty()) return false;
    const bool bOk = answers.front();
    answers.pop_front();
    return bOk;
  }
  void ShowMessage(QWidget*, const QString& sTitle, const QString& sText) override {
    messages.push_back(sTitle + ": " + sText);
  }
};

} // namespace trackfuse::test
