/*
 * Walks a window's widgets and writes a line of name and visible state for those that have a name
 * of their own. ListNamedWidgets picks the widgets, Shown chooses the text by widget type, and
 * DescribeWidget keeps that text on one line and marks hidden widgets.
 */
#include "WidgetListing.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QTreeWidget>

namespace trackfuse::example {

namespace {

QString Range(int min, int max, int value) {
  return QString("%1..%2 = %3").arg(min).arg(max).arg(value);
}

QString HeadsOf(const QTreeWidget& list) {
  QStringList heads;
  for (int i = 0; i < list.columnCount(); ++i)
    heads.append(list.headerItem()->text(i));
  return heads.join(" | ");
}

// The first matching cast wins, so a derived class must stand before its base: QCheckBox and
// QRadioButton are also QAbstractButton and would lose their marks if tested after it. A type not
// listed here gives an empty text.
QString Shown(const QWidget& widget) {
  if (widget.isWindow()) return widget.windowTitle();
  if (auto* p = qobject_cast<const QCheckBox*>(&widget))
    return (p->isChecked() ? "[x] " : "[ ] ") + p->text();
  if (auto* p = qobject_cast<const QRadioButton*>(&widget))
    return (p->isChecked() ? "(o) " : "( ) ") + p->text();
  if (auto* p = qobject_cast<const QAbstractButton*>(&widget)) return p->text();
  if (auto* p = qobject_cast<const QLabel*>(&widget)) return p->text();
  if (auto* p = qobject_cast<const QGroupBox*>(&widget)) return p->title();
  if (auto* p = qobject_cast<const QComboBox*>(&widget)) return p->currentText();
  if (auto* p = qobject_cast<const QLineEdit*>(&widget)) return p->text();
  if (auto* p = qobject_cast<const QPlainTextEdit*>(&widget)) return p->toPlainText();
  if (auto* p = qobject_cast<const QAbstractSlider*>(&widget))
    return Range(p->minimum(), p->maximum(), p->value());
  if (auto* p = qobject_cast<const QProgressBar*>(&widget))
    return Range(p->minimum(), p->maximum(), p->value());
  if (auto* p = qobject_cast<const QTreeWidget*>(&widget)) return HeadsOf(*p);
  return QString();
}

} // namespace

QString DescribeWidget(const QWidget& widget) {
  QString sText = Shown(widget);
  // A line break becomes a backslash and an n, so one widget stays one line of the listing.
  sText.replace('\n', "\\n");
  // isHidden is false for a widget that is out of sight merely because its parent is hidden.
  if (!widget.isWindow() && widget.isHidden()) sText += sText.isEmpty() ? "[hidden]" : " [hidden]";
  return sText;
}

QStringList ListNamedWidgets(const QWidget& window) {
  QStringList lines{window.objectName() + "\t" + DescribeWidget(window)};
  // The search is recursive, so controls nested in frames and panels are found too.
  for (const QWidget* pChild : window.findChildren<QWidget*>()) {
    const QString sName = pChild->objectName();
    // Qt names some parts of its own widgets.
    if (sName.isEmpty() || sName.startsWith("qt_")) continue;
    lines.append(sName + "\t" + DescribeWidget(*pChild));
  }
  return lines;
}

} // namespace trackfuse::example
