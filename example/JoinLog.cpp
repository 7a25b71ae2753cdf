#include "JoinLog.h"

#include <QLocale>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTextCursor>
#include <QTime>

namespace trackfuse::example {

namespace {

// The user's long time form (with seconds), less the time zone Qt adds to it.
QString TimeOfDay() {
  const QLocale locale = QLocale::system();
  QString sFormat = locale.timeFormat(QLocale::LongFormat);
  sFormat.remove(QRegularExpression("\\s*\\bt\\b"));
  return locale.toString(QTime::currentTime(), sFormat.trimmed());
}

} // namespace

void JoinLog::Append(const QString& sText) {
  const QString sTime = TimeOfDay();
  // At the end of the whole text, wherever the user's cursor is.
  QTextCursor end(box_.document());
  end.movePosition(QTextCursor::End);
  end.insertText(sTime + sText + "\n");
}

} // namespace trackfuse::example
