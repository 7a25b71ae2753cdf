#pragma once
// Small helpers the window and its panels build their controls with and read them by.

#include <QString>
#include <QStringList>
#include <QWidget>
#include <utility>

#include "trackfuse/Types.h"

class QCheckBox;
class QComboBox;

namespace trackfuse::example {

// A control named sName, as the tests and the widget listing find it; args
// go to its constructor before the parent.
template <class Widget, class... Args>
Widget* MakeNamed(QWidget* pParent, const QString& sName, Args&&... args) {
  auto* pWidget = new Widget(std::forward<Args>(args)..., pParent);
  pWidget->setObjectName(sName);
  return pWidget;
}

// A fixed drop-down list (the user cannot type into it) named sName.
QComboBox* MakeList(QWidget* pParent, const QString& sName, const QStringList& items);

// Selects the entry whose text is sText; nothing changes when there is none.
void SelectText(QComboBox& list, const QString& sText);
// The chosen entry read as a number, as the lists hold them ("8 " is 8); 0 when none is.
int32_t NumberIn(const QComboBox& list);
// A check box as the component's boolean.
VBOOL Ticked(const QCheckBox& box);

} // namespace trackfuse::example
