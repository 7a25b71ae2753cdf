/*
 * Builds the Opus controls with their start values and turns them into a single SetOpus call when
 * a join is set up. The widgets themselves hold the settings until then; nothing is kept beside
 * them.
 */
#include "OpusPanel.h"

#include <QComboBox>
#include <QFormLayout>
#include <QScrollBar>

#include "PanelWidgets.h"

namespace trackfuse::example {

namespace {
constexpr int kLowestComplexity = 0;
constexpr int kHighestComplexity = 10;
} // namespace

OpusPanel::OpusPanel(QWidget* pParent) : TargetPanel("froToOPUS", pParent) {
  // "Default" reads as 0: opusenc's rate for the join's channels.
  bitrate_ = MakeList(this, "cboOpusBitrate",
                      {"Default", "32", "48", "64", "96", "128", "160", "192", "256"});
  SelectText(*bitrate_, "Default");
  // In the order of the component's modes and applications, from 0.
  mode_ = MakeList(this, "cboOpusMode", {"VBR", "Constrained VBR", "Hard CBR"});
  complexity_ = MakeNamed<QScrollBar>(this, "sldOpusComplexity", Qt::Horizontal);
  complexity_->setRange(kLowestComplexity, kHighestComplexity);
  complexity_->setPageStep(1);
  complexity_->setValue(kHighestComplexity);
  application_ = MakeList(this, "cboOpusApplication", {"Audio", "Voice", "Low delay"});

  auto* pForm = new QFormLayout(this);
  pForm->addRow("Bitrate:", bitrate_);
  pForm->addRow("Mode:", mode_);
  pForm->addRow("Complexity:", complexity_);
  pForm->addRow("Application:", application_);
}

void OpusPanel::Apply(IAudioJoin& join) const {
  // The bit rate is read from the entry's text, but mode and application from the entry's
  // position, so reordering those two lists changes what is sent. 96, "Hard CBR", complexity 10
  // and "Voice" give SetOpus(96, 2, 10, 1).
  join.SetOpus(NumberIn(*bitrate_), mode_->currentIndex(), complexity_->value(),
               application_->currentIndex());
}

} // namespace trackfuse::example
