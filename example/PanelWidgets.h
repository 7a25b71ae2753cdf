#pragma once
// Small helpers the window's panels build their controls with and read them by.

#include <QString>
#include <QStringList>

#include "trackfuse/Types.h"

class QCheckBox;
class QComboBox;
class QWidget;

namespace trackfuse::example {

// A fixed drop-down list (the user cannot type into it) named sName.
QComboBox* MakeList(QWidget* pParent, const QString& sName, const QStringList& items);
QCheckBox* MakeCheck(QWidget* pParent, const QString& sName, const QString& sCaption);

// Selects the entry whose text is sText; nothing changes when there is none.
void SelectText(QComboBox& list, const QString& sText);
// The chosen entry read as a number, as the lists hold them ("8 " is 8); 0 when none is.
int32_t NumberIn(const QComboBox& list);
// A check box as the component's boolean.
VBOOL Ticked(const QCheckBox& box);

} // namespace trackfuse::example
