/*
 * Keeps two dependent lists in step with the component: choosing a codec refills the formats. The
 * constructor leaves both lists empty, so ListCodecs has to run before there is anything to
 * choose, and Apply then passes on the two positions.
 */
#include "WmaPanel.h"

#include <QComboBox>
#include <QFormLayout>
#include <QSignalBlocker>

#include "HandlerGuard.h"
#include "PanelWidgets.h"

namespace trackfuse::example {

WmaPanel::WmaPanel(IAudioJoin& join, HandlerGuard& guard, QWidget* pParent)
    : TargetPanel("froToWMA", pParent), join_(join), guard_(guard) {
  codecs_ = MakeList(this, "cboWMACodecs", {});
  formats_ = MakeList(this, "cboWMAFormat", {});
  auto* pForm = new QFormLayout(this);
  pForm->addRow("Codec:", codecs_);
  pForm->addRow("Format:", formats_);
  connect(codecs_, &QComboBox::currentIndexChanged, this,
          [this] { guard_.Run([this] { ListFormats(); }); });
}

void WmaPanel::ListCodecs() {
  {
    // The first addItem on an empty list already changes the index; unblocked, that signal would
    // list formats while the codecs are still being read.
    const QSignalBlocker quiet(codecs_);
    codecs_->clear();
    const int32_t nCodecs = join_.WMACodecsX();
    for (int32_t i = 0; i < nCodecs; ++i)
      codecs_->addItem(QString::fromStdString(join_.WMACodecXVal(i)));
    if (nCodecs > 0) codecs_->setCurrentIndex(0);
  }
  // Called directly because the signal was blocked; with no codecs it just empties the formats.
  ListFormats();
}

void WmaPanel::ListFormats() {
  formats_->clear();
  const int32_t lCodec = codecs_->currentIndex();
  if (lCodec < 0) return;
  const int32_t nFormats = join_.WMACodecsFormatsX(lCodec);
  for (int32_t i = 0; i < nFormats; ++i)
    formats_->addItem(QString::fromStdString(join_.WMACodecFormatXVal(lCodec, i)));
  if (nFormats > 0) formats_->setCurrentIndex(0);
}

void WmaPanel::Apply(IAudioJoin& join) const {
  WMA_Properties wma;
  // The position is the component's own index, as the lists are filled in its order; an empty list
  // gives -1.
  wma.lCodec = codecs_->currentIndex();
  wma.lFormat = formats_->currentIndex();
  join.SetWMA(wma);
}

} // namespace trackfuse::example
