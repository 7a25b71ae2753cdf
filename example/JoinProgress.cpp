/*
 * Shows a join's state in two labels and two bars, one pair for the current file and one for the
 * whole list. Start has to come before Show, because it stores the file count that Show prints and
 * sets the range of the whole bar. Bold text marks an error and stays until the next Start, since
 * the other methods keep the label's weight.
 */
#include "JoinProgress.h"

#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <algorithm>

#include "PanelWidgets.h"

namespace trackfuse::example {

namespace {

QProgressBar* MakeBar(QWidget* pParent, const QString& sName) {
  auto* pBar = MakeNamed<QProgressBar>(pParent, sName);
  pBar->setRange(0, 100);
  pBar->setValue(0);
  pBar->setTextVisible(false);
  return pBar;
}

} // namespace

JoinProgress::JoinProgress(QWidget* pParent) : QWidget(pParent) {
  track_ = MakeNamed<QLabel>(this, "lblTrack", "Track: 0");
  current_ = MakeBar(this, "PrgCurrent");
  total_ = MakeNamed<QLabel>(this, "lblTotal", "Total: 0/0");
  whole_ = MakeBar(this, "PrgTotal");

  auto* pGrid = new QGridLayout(this);
  pGrid->setContentsMargins(0, 0, 0, 0);
  pGrid->addWidget(track_, 0, 0);
  pGrid->addWidget(current_, 1, 0);
  pGrid->addWidget(total_, 0, 1);
  pGrid->addWidget(whole_, 1, 1);
}

void JoinProgress::Start(int nFiles) {
  nFiles_ = nFiles;
  // A bar whose range is 0 to 0 shows "busy" instead of a value.
  whole_->setMaximum(std::max(nFiles, 1));
  SetTrackText("Processing...", false);
}

void JoinProgress::Show(int lTrack, int lPercent) {
  current_->setValue(lPercent);
  SetTrackText("Track: " + QString::number(lTrack), track_->font().bold());
  total_->setText("Total: " + QString::number(lTrack) + "/" + QString::number(nFiles_));
  // Counts only the files before the current one: with lTrack 3 of 5 the bar stands at 2. ShowDone
  // fills the last step.
  whole_->setValue(lTrack - 1);
}

void JoinProgress::ShowDone() {
  SetTrackText("Done.", track_->font().bold());
  // Uses the bar's own maximum, not nFiles_, so that a join of 0 files, whose maximum is 1, also
  // ends with a full bar.
  whole_->setValue(whole_->maximum());
}

void JoinProgress::ShowStopped() { SetTrackText("Stoped.", track_->font().bold()); }

void JoinProgress::ShowError(int lErrNum, const QString& sDescription) {
  SetTrackText(sDescription + " (" + QString::number(lErrNum) + ")", true);
}

void JoinProgress::SetTrackText(const QString& sText, bool bBold) {
  // Works on a copy of the label's font, so only the weight changes and family and size stay.
  QFont font = track_->font();
  font.setBold(bBold);
  track_->setFont(font);
  track_->setText(sText);
}

} // namespace trackfuse::example
