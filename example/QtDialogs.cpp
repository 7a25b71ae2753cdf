/*
 * Puts file choices, questions and notices to the user in modal Qt dialogs and returns once they
 * are answered.
 */
#include "QtDialogs.h"

#include <QFileDialog>
#include <QMessageBox>

namespace trackfuse::example {

QStringList QtDialogs::OpenAudioFiles(QWidget* pParent, const QString& sFilter) {
  return QFileDialog::getOpenFileNames(pParent, QString(), QString(), sFilter);
}

bool QtDialogs::AskOkCancel(QWidget* pParent, const QString& sTitle, const QString& sText) {
  // Ok is the default button, so Enter gives true; Escape or closing the box counts as Cancel and
  // gives false.
  return QMessageBox::information(pParent, sTitle, sText, QMessageBox::Ok | QMessageBox::Cancel,
                                  QMessageBox::Ok) == QMessageBox::Ok;
}

void QtDialogs::ShowMessage(QWidget* pParent, const QString& sTitle, const QString& sText) {
  QMessageBox box(QMessageBox::NoIcon, sTitle, sText, QMessageBox::Ok, pParent);
  box.exec();
}

} // namespace trackfuse::example
