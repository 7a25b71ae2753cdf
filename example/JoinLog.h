#pragma once
// The join's log lines, appended to the information box: the time of day
// and what happened.

#include <QString>

class QPlainTextEdit;

namespace trackfuse::example {

class JoinLog {
public:
  explicit JoinLog(QPlainTextEdit& box) : box_(box) {}

  // Appends the current time, sText and a line end.
  void Append(const QString& sText);

private:
  QPlainTextEdit& box_;
};

} // namespace trackfuse::example
