#include "OggPanel.h"

#include <QComboBox>
#include <QGridLayout>
#include <QRadioButton>
#include <QScrollBar>

#include "PanelWidgets.h"

namespace trackfuse::example {

namespace {
// Vorbis knows the quality levels 0 to 10; the component takes tenths of
// the encoder's 0.0 to 1.0, so a level is passed as it is.
constexpr int kLowestQuality = 0;
constexpr int kHighestQuality = 10;
constexpr int kStartQuality = 4;
} // namespace

OggPanel::OggPanel(QWidget* pParent) : TargetPanel("froToOGG", pParent) {
  byQuality_ = MakeNamed<QRadioButton>(this, "ptnQualityOGG", "Quality:");
  byQuality_->setChecked(true);
  quality_ = MakeNamed<QScrollBar>(this, "sldOGG", Qt::Horizontal);
  quality_->setRange(kLowestQuality, kHighestQuality);
  quality_->setPageStep(1);
  quality_->setValue(kStartQuality);
  byBitrate_ = MakeNamed<QRadioButton>(this, "optOggBit", "Bitrate:");
  bitrate_ = MakeList(this, "cboOggBitNom",
                      {"32", "40", "48", "64", "80", "96", "128", "160", "196", "256", "350"});
  SelectText(*bitrate_, "32");

  auto* pGrid = new QGridLayout(this);
  pGrid->addWidget(byQuality_, 0, 0);
  pGrid->addWidget(quality_, 0, 1);
  pGrid->addWidget(byBitrate_, 1, 0);
  pGrid->addWidget(bitrate_, 1, 1);
  pGrid->setColumnStretch(1, 1);
  pGrid->setRowStretch(2, 1);
}

void OggPanel::Apply(IAudioJoin& join) const {
  // The record starts all zero: mode 0 is the quality mode.
  OGG_Properties ogg{static_cast<OGG_MODE>(0), 0, 0};
  if (byBitrate_->isChecked()) {
    ogg.eMode = Bitrate_Mode;
    ogg.lBitrateNominal = NumberIn(*bitrate_);
  } else {
    ogg.lQuality = quality_->value();
  }
  join.SetOGG(ogg);
}

} // namespace trackfuse::example
