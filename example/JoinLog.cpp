#include "JoinLog.h"

#include <QLocale>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTime>

namespace trackfuse::example {

void JoinLog::Append(const QString& sText) {
  const QString sTime = QLocale::system().toString(QTime::currentTime(), QLocale::LongFormat);
  // At the end of the whole text, wherever the user's cursor is.
  QTextCursor end(box_.document());
  end.movePosition(QTextCursor::End);
  end.insertText(sTime + sText + "\n");
}

} // namespace trackfuse::example
