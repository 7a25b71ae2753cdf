/*
 * Offers the compression levels as a list and sends the chosen position, not the text, to the
 * join. Reordering the entries would therefore change the level that a given text stands for.
 */
#include "ApePanel.h"

#include <QComboBox>
#include <QFormLayout>

#include "PanelWidgets.h"

namespace trackfuse::example {

ApePanel::ApePanel(QWidget* pParent) : TargetPanel("froToAPE", pParent) {
  // In the order of the component's levels, 0 to 4.
  level_ = MakeList(this, "cboAPELevel", {"Fast", "Normal", "High", "Extra high", "Slow"});
  SelectText(*level_, "Fast");
  auto* pForm = new QFormLayout(this);
  pForm->addRow("APE Level:", level_);
}

void ApePanel::Apply(IAudioJoin& join) const { join.SetAPE(level_->currentIndex()); }

} // namespace trackfuse::example
