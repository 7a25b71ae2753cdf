/*
 * Offers the FLAC levels in a list that starts at 5 and passes the chosen entry's index as the
 * level, which works because entry n reads n.
 */
#include "FlacPanel.h"

#include <QComboBox>
#include <QFormLayout>

#include "PanelWidgets.h"

namespace trackfuse::example {

FlacPanel::FlacPanel(QWidget* pParent) : TargetPanel("froToFLAC", pParent) {
  // libFLAC's levels 0 to 8, by their index.
  level_ = MakeList(this, "cboFLACLevel", {"0", "1", "2", "3", "4", "5", "6", "7", "8"});
  SelectText(*level_, "5");
  auto* pForm = new QFormLayout(this);
  pForm->addRow("FLAC Level:", level_);
}

void FlacPanel::Apply(IAudioJoin& join) const { join.SetFLAC(level_->currentIndex()); }

} // namespace trackfuse::example
