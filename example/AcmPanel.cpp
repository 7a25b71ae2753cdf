/*
 * Lets the user choose an ACM tag and one of its formats, and hands both texts to the join. The
 * lists are not filled from return values: GetTags and GetFormatsByTag make the component report
 * entries, which must arrive through AddTag and AddFormat before the call returns. A new tag
 * refills the formats, and the checkbox refills both lists. Work started by these signals runs in
 * the guard, which shows a failure to the user.
 */
#include "AcmPanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QSignalBlocker>

#include "HandlerGuard.h"
#include "PanelWidgets.h"

namespace trackfuse::example {

namespace {
constexpr int32_t kPcmTag = 1;
constexpr const char* kPcmTagName = "PCM";
} // namespace

AcmPanel::AcmPanel(IAudioJoin& join, HandlerGuard& guard, QWidget* pParent)
    : TargetPanel("froToACM", pParent), join_(join), guard_(guard) {
  bySource_ = MakeNamed<QCheckBox>(this, "chkBestAccordToSource",
                                   "Get recommended codecs according to source file format.");
  tags_ = MakeList(this, "cboTags", {});
  formats_ = MakeList(this, "cboFormats", {});

  auto* pGrid = new QGridLayout(this);
  pGrid->addWidget(bySource_, 0, 0, 1, 2);
  pGrid->addWidget(new QLabel("Target ACM Tag:", this), 1, 0);
  pGrid->addWidget(tags_, 1, 1);
  pGrid->addWidget(new QLabel("Target ACM Format:", this), 2, 0);
  pGrid->addWidget(formats_, 2, 1);
  pGrid->setColumnStretch(1, 1);
  pGrid->setRowStretch(3, 1);

  connect(bySource_, &QCheckBox::toggled, this,
          [this] { guard_.Run([this] { ListTagsForChoice(); }); });
  connect(tags_, &QComboBox::currentIndexChanged, this,
          [this] { guard_.Run([this] { ListFormatsOfTag(); }); });
}

// Does not go through the guard itself, so an exception from the component reaches the caller.
void AcmPanel::ListDefaultTags() { ListTags(44100, 2, 16, kPcmTagName); }

void AcmPanel::ListTagsForChoice() {
  if (!bySource_->isChecked()) {
    ListTags(44100, 2, 16, QString());
    return;
  }
  // Read before anything is cleared: with no file opened the component refuses.
  const int32_t lSamplesPerSec = join_.Info_Samplerate();
  const int32_t lChannels = join_.Info_Channels();
  const int32_t lBitsPerSample = join_.Info_BitsPerSample();
  ListTags(lSamplesPerSec, lChannels, lBitsPerSample, QString());
}

void AcmPanel::ListTags(int32_t lSamplesPerSec, int32_t lChannels, int32_t lBitsPerSample,
                        const QString& sTag) {
  {
    // The lists fill through the events; the formats follow once, below.
    const QSignalBlocker quietTags(tags_);
    // Clearing the list and inserting into it can change the current index; unblocked, each change
    // would ask for formats while the tags are still incomplete.
    tags_->clear();
    formats_->clear();
    join_.GetTags(kPcmTag, lSamplesPerSec, lChannels, lBitsPerSample, ACM_CONVERT);
    // No tag fits this PCM format: both lists stay empty and no formats are requested.
    if (tags_->count() == 0) return;
    // findText gives -1 for a tag that was not reported; the next line then falls back to the
    // first entry.
    const int index = sTag.isEmpty() ? 0 : tags_->findText(sTag);
    tags_->setCurrentIndex(index < 0 ? 0 : index);
  }
  // Needs its own call because the selection above was made with signals blocked, so the handler
  // did not run.
  ListFormatsOfTag();
}

void AcmPanel::ListFormatsOfTag() {
  formats_->clear();
  if (tags_->currentIndex() < 0) return;
  join_.GetFormatsByTag(tags_->currentText().toStdString());
  if (formats_->count() > 0) formats_->setCurrentIndex(0);
}

void AcmPanel::AddTag(const QString& sTag) {
  int index = 0;
  // Passes every entry that sorts before or equal to the new one. With "ADPCM" and "PCM" listed,
  // "GSM" stops at index 1 and goes between them.
  while (index < tags_->count() && tags_->itemText(index).compare(sTag, Qt::CaseInsensitive) <= 0)
    ++index;
  tags_->insertItem(index, sTag);
}

void AcmPanel::AddFormat(const QString& sFormat) { formats_->addItem(sFormat); }

void AcmPanel::Apply(IAudioJoin& join) const {
  join.SetACM(tags_->currentText().toStdString(), formats_->currentText().toStdString());
}

} // namespace trackfuse::example
