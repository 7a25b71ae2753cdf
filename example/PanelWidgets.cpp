/*
 * Builds named drop-down lists and turns chosen entries and check boxes back into the numbers and
 * booleans the component takes.
 */
#include "PanelWidgets.h"

#include <QCheckBox>
#include <QComboBox>

namespace trackfuse::example {

QComboBox* MakeList(QWidget* pParent, const QString& sName, const QStringList& items) {
  auto* pList = MakeNamed<QComboBox>(pParent, sName);
  pList->setEditable(false);
  pList->addItems(items);
  return pList;
}

void SelectText(QComboBox& list, const QString& sText) {
  const int index = list.findText(sText);
  // findText gives -1 for a missing text, and setCurrentIndex(-1) would clear the present choice.
  if (index >= 0) list.setCurrentIndex(index);
}

int32_t NumberIn(const QComboBox& list) { return list.currentText().trimmed().toInt(); }

VBOOL Ticked(const QCheckBox& box) { return ToVBool(box.isChecked()); }

} // namespace trackfuse::example
