#pragma once
// The window's named widgets and what each shows, as text: for the
// program's start-up check and the tests.

#include <QString>
#include <QStringList>

class QWidget;

namespace trackfuse::example {

// What a widget shows in one line: a caption, a list's chosen entry, a box's
// text, "[x] caption" for a ticked check box, "(o) caption" for a chosen
// option, "0..100 = 40" for a bar, the column heads of a list; " [hidden]"
// follows for a widget hidden on its own.
QString DescribeWidget(const QWidget& widget);

// "name<TAB>description" for the window and each named widget in it.
QStringList ListNamedWidgets(const QWidget& window);

} // namespace trackfuse::example
