/*
 * Runs the example's window: a list of audio files, a target format with its settings panel, tag
 * boxes, and a box that shows file details and the join's log. The constructor builds the widgets,
 * connects the component's events and then loads the start values. Join copies the window's state
 * into the component, which runs the join later from its timer and reports through events that
 * update progress and log. bJoinRunning_ and bClosePending_ tie this to closing: a close during a
 * join cancels it and is repeated once the timer task has ended.
 */
#include "frmMain.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "AcmPanel.h"
#include "ApePanel.h"
#include "AudioFileFilter.h"
#include "DestinationPath.h"
#include "FlacPanel.h"
#include "IDialogs.h"
#include "JoinProgress.h"
#include "Mp3Panel.h"
#include "OggPanel.h"
#include "OpusPanel.h"
#include "PanelWidgets.h"
#include "SourceInfo.h"
#include "TagBoxes.h"
#include "TimeText.h"
#include "WavPanel.h"
#include "WmaPanel.h"

namespace trackfuse::example {

namespace {

constexpr const char* kCaption = "Trackfuse Example";
// A position in cboJoinTo, counted from 0: WAV, ACM, MP3. An entry put in front of MP3 moves it.
constexpr int kMp3Target = 2; // the entry chosen at start
constexpr int kTimeColumn = 1;

} // namespace

// The order matters: the panels exist before the events are connected to them, the events are
// connected before the component is given the host, and Load, which calls the component, comes
// last.
frmMain::frmMain(IAudioJoin& join, IDialogs& dialogs, QWidget* pParent)
    : QWidget(pParent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                           Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowCloseButtonHint),
      join_(join), dialogs_(dialogs), guard_(dialogs, *this) {
  setObjectName("frmMain");
  setWindowTitle(kCaption);
  QFont font("Tahoma");
  font.setPointSizeF(8.25);
  setFont(font);

  info_ = MakeNamed<QPlainTextEdit>(this, "txtSrcInfo", "Source File Info:");
  info_->setLineWrapMode(QPlainTextEdit::NoWrap);
  info_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  info_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  info_->setFixedHeight(info_->fontMetrics().lineSpacing() * 9);
  // The log writes into this same box, so info_ has to exist first.
  log_ = std::make_unique<JoinLog>(*info_);
  tags_ = new TagBoxes(this);
  progress_ = new JoinProgress(this);

  auto* pSettings = new QHBoxLayout;
  pSettings->addWidget(MakeFormatFrame(), 3);
  pSettings->addWidget(tags_, 2);
  auto* pBottom = new QHBoxLayout;
  pBottom->addWidget(MakeJoinButtons());
  pBottom->addWidget(progress_, 1);

  auto* pLayout = new QVBoxLayout(this);
  // Holds the window at its layout's size hint, so the user cannot resize it.
  pLayout->setSizeConstraint(QLayout::SetFixedSize);
  pLayout->setContentsMargins(0, 0, 0, 8);
  pLayout->addWidget(MakeBanner());
  auto* pBody = new QVBoxLayout;
  pBody->setContentsMargins(8, 0, 8, 0);
  pBody->addWidget(MakeTrackList());
  pBody->addLayout(pSettings);
  pBody->addWidget(info_);
  pBody->addLayout(pBottom);
  pLayout->addLayout(pBody);

  ConnectComponentEvents();
  // Comes before Load, because a failing Init reports through the Error event and the ACM lists
  // are filled by events.
  join_.SetHost(&site_, &events_);
  Load();

  adjustSize();
  // adjustSize has to run first, since rect() must already have the final size. A free area of
  // 1920 by 1040 has its centre at (959, 519); a window of 600 by 700 has its own at (299, 349)
  // and goes to (660, 170).
  if (const QScreen* pScreen = screen())
    move(pScreen->availableGeometry().center() - rect().center());
}

// The component is only referred to and may live on, so it must let go of site_ and events_ before
// they are destroyed with the window. An exception leaving a destructor would end the program,
// hence the catch.
frmMain::~frmMain() {
  try {
    join_.SetHost(nullptr, nullptr);
  } catch (const ComponentError&) {
    // Refused only while a join is armed or running, which closing waits out.
  }
}

QWidget* frmMain::MakeBanner() {
  auto* pBanner = MakeNamed<QWidget>(this, "Picture1");
  // A plain child widget does not paint its palette's background without this. The labels inherit
  // the white text from the same palette.
  pBanner->setAutoFillBackground(true);
  QPalette colours = pBanner->palette();
  colours.setColor(QPalette::Window, QColor(64, 64, 64));
  colours.setColor(QPalette::WindowText, Qt::white);
  pBanner->setPalette(colours);

  QLabel* pName = MakeNamed<QLabel>(pBanner, "lblTitleName", "Trackfuse");
  QFont nameFont("Tahoma", 12);
  nameFont.setBold(true);
  pName->setFont(nameFont);
  QLabel* pLine = MakeNamed<QLabel>(
      pBanner, "lblTitle",
      "AX for developers to join many types of audio files to MP3, WMA, WAV, OGG and APE.");
  auto* pLayout = new QVBoxLayout(pBanner);
  pLayout->setContentsMargins(12, 8, 12, 8);
  pLayout->addWidget(pName);
  pLayout->addWidget(pLine);
  return pBanner;
}

QWidget* frmMain::MakeTrackList() {
  auto* pArea = new QWidget(this);
  tracks_ = MakeNamed<QTreeWidget>(pArea, "lstTracks");
  tracks_->setHeaderLabels({"Audio File", "Time Length"});
  tracks_->setRootIsDecorated(false);
  tracks_->setUniformRowHeights(true);
  tracks_->setSelectionMode(QAbstractItemView::SingleSelection);
  tracks_->setSelectionBehavior(QAbstractItemView::SelectRows);
  tracks_->header()->setStretchLastSection(false);
  tracks_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
  tracks_->header()->setSectionResizeMode(kTimeColumn, QHeaderView::ResizeToContents);
  tracks_->setMinimumWidth(560);
  tracks_->setFixedHeight(tracks_->fontMetrics().lineSpacing() * 8);
  // Column 0 holds the full path, and both this handler and JoinFiles read it back from there; a
  // shortened name in that column would break them.
  connect(tracks_, &QTreeWidget::itemClicked, this,
          [this](QTreeWidgetItem* pRow) { guard_.Run([&] { GetFileInfo(pRow->text(0)); }); });

  QPushButton* pAdd = MakeNamed<QPushButton>(pArea, "cmdAddFile", "Add files");
  QPushButton* pRemove = MakeNamed<QPushButton>(pArea, "cmdRemFile", "Remove files");
  QPushButton* pUp = MakeNamed<QPushButton>(pArea, "cmdMoveUp", "Move up");
  QPushButton* pDown = MakeNamed<QPushButton>(pArea, "cmdMoveDown", "Move down");
  // These handlers go without a guard here: AddFiles guards its own component calls, and the other
  // three touch only the list.
  connect(pAdd, &QPushButton::clicked, this, [this] { AddFiles(); });
  connect(pRemove, &QPushButton::clicked, this, [this] { RemoveSelectedFile(); });
  connect(pUp, &QPushButton::clicked, this, [this] { MoveSelectedFile(-1); });
  connect(pDown, &QPushButton::clicked, this, [this] { MoveSelectedFile(+1); });

  destination_ = MakeNamed<QLineEdit>(pArea, "txtDest");

  auto* pButtons = new QVBoxLayout;
  for (QPushButton* pButton : {pAdd, pRemove, pUp, pDown})
    pButtons->addWidget(pButton);
  pButtons->addStretch(1);
  auto* pGrid = new QGridLayout(pArea);
  pGrid->setContentsMargins(0, 0, 0, 0);
  pGrid->addWidget(tracks_, 0, 0, 1, 2);
  pGrid->addLayout(pButtons, 0, 2);
  pGrid->addWidget(MakeNamed<QLabel>(pArea, "lblDest", "Target:"), 1, 0);
  pGrid->addWidget(destination_, 1, 1, 1, 2);
  pGrid->setColumnStretch(1, 1);
  return pArea;
}

QWidget* frmMain::MakeFormatFrame() {
  auto* pFrame = MakeNamed<QGroupBox>(this, "Frame2", "Format");
  joinTo_ =
      MakeList(pFrame, "cboJoinTo",
               {"WAV - Waveform Audio Format (*.wav)", "ACM - Waveform ACM Codecs (*.wav)",
                "MP3 - MPEG-1 Audio Layer 3 (*.mp3)", "WMA - Windows Media Audio files (*.wma)",
                "OGG - Ogg Media Format (*.ogg)", "APE - Monkey's Audio (*.ape)",
                "OPUS - Ogg Opus (*.opus)", "FLAC - Free Lossless Audio Codec (*.flac)"});

  auto* pStatus = MakeNamed<QWidget>(pFrame, "PicStatus");
  acm_ = new AcmPanel(join_, guard_, pStatus);
  wma_ = new WmaPanel(join_, guard_, pStatus);
  // ChosenTarget finds a row by its first field, which must equal the text before " - " in a
  // cboJoinTo entry. The order of the rows is therefore free, but an entry without a row would
  // show no panel.
  targets_ = {{"WAV", JOIN_TO_WAV, ".WAV", new WavPanel(pStatus)},
              {"ACM", JOIN_TO_WAV, ".wav", acm_},
              {"MP3", JOIN_TO_MP3, ".MP3", new Mp3Panel(pStatus)},
              {"WMA", JOIN_TO_WMA, ".WMA", wma_},
              {"OGG", JOIN_TO_OGG, ".OGG", new OggPanel(pStatus)},
              {"APE", JOIN_TO_APE, ".APE", new ApePanel(pStatus)},
              {"OPUS", JOIN_TO_OPUS, ".OPUS", new OpusPanel(pStatus)},
              {"FLAC", JOIN_TO_FLAC, ".FLAC", new FlacPanel(pStatus)}};
  // The panels share one place; it keeps the size of the largest.
  auto* pPanels = new QGridLayout(pStatus);
  pPanels->setContentsMargins(0, 0, 0, 0);
  // A hidden widget normally takes no room in a layout, so without the retained size this window,
  // bound to its size hint, could change size with each choice of target.
  for (const Target& target : targets_) {
    QSizePolicy policy = target.pPanel->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    target.pPanel->setSizePolicy(policy);
    pPanels->addWidget(target.pPanel, 0, 0);
  }
  // ShowTargetPanel writes to destination_, which MakeTrackList creates after this frame, so the
  // entry must not change before Load.
  connect(joinTo_, &QComboBox::currentIndexChanged, this,
          [this] { guard_.Run([this] { ShowTargetPanel(); }); });

  auto* pLayout = new QGridLayout(pFrame);
  pLayout->addWidget(MakeNamed<QLabel>(pFrame, "Label1", "Target Format:"), 0, 0);
  pLayout->addWidget(joinTo_, 0, 1);
  pLayout->addWidget(pStatus, 1, 0, 1, 2);
  pLayout->setColumnStretch(1, 1);
  return pFrame;
}

QWidget* frmMain::MakeJoinButtons() {
  auto* pArea = new QWidget(this);
  joinButton_ = MakeNamed<QPushButton>(pArea, "cmdJoin", "Join");
  QPushButton* pAbort = MakeNamed<QPushButton>(pArea, "cmdAbort", "Abort");
  connect(joinButton_, &QPushButton::clicked, this, [this] { ConfirmAndJoin(); });
  connect(pAbort, &QPushButton::clicked, this, [this] { guard_.Run([this] { join_.Cancel(); }); });
  auto* pLayout = new QHBoxLayout(pArea);
  pLayout->setContentsMargins(0, 0, 0, 0);
  pLayout->addWidget(joinButton_);
  pLayout->addWidget(pAbort);
  return pArea;
}

void frmMain::ConnectComponentEvents() {
  connect(&events_, &ComponentEvents::progressed, this, &frmMain::OnProgress);
  connect(&events_, &ComponentEvents::done, this, &frmMain::OnDone);
  connect(&events_, &ComponentEvents::aborted, this, &frmMain::OnAborted);
  connect(&events_, &ComponentEvents::failed, this, &frmMain::OnError);
  connect(&events_, &ComponentEvents::tagListed, acm_, &AcmPanel::AddTag);
  connect(&events_, &ComponentEvents::formatListed, acm_, &AcmPanel::AddFormat);
  connect(&site_, &QtHostSite::TimerTaskEnded, this, &frmMain::OnJoinEnded);
}

void frmMain::Load() {
  // Each step has its own guard, so a failure in one is shown and the next still runs.
  guard_.Run([this] { join_.Init(); }); // a failure arrives as the Error event
  guard_.Run([this] { wma_->ListCodecs(); });
  // The change of entry runs ShowTargetPanel, which hides all the stacked panels but one; setting
  // the entry already chosen would send no signal. It also writes an extension into the still
  // empty destination, so the proposed path is set afterwards.
  joinTo_->setCurrentIndex(kMp3Target);
  guard_.Run([this] { acm_->ListDefaultTags(); });
  destination_->setText(DefaultDestination());
}

// ---- sources, target and file information ----

const frmMain::Target* frmMain::ChosenTarget() const {
  // The name before " - ": three letters, or four for OPUS and FLAC.
  const QString sPrefix = joinTo_->currentText().section(" - ", 0, 0).toUpper();
  for (const Target& target : targets_)
    if (target.sPrefix == sPrefix) return &target;
  return nullptr;
}

void frmMain::ShowTargetPanel() {
  for (const Target& target : targets_)
    target.pPanel->hide();
  const Target* pTarget = ChosenTarget();
  if (!pTarget) return;
  pTarget->pPanel->show();
  // Only the extension follows the target: "audio-join.mp3" becomes "audio-join.OGG" when OGG is
  // chosen.
  destination_->setText(WithExtension(destination_->text(), pTarget->sExtension));
}

void frmMain::AddFiles() {
  const QStringList paths = dialogs_.OpenAudioFiles(this, AudioFileFilter());
  if (paths.isEmpty()) return; // cancelled
  for (const QString& sPath : paths) {
    bool bOpened = false;
    // There are three outcomes: opened, refused by an exception that the guard has shown, or
    // answered with a failure code that nobody has shown yet. The two flags tell them apart, so
    // one failure gives one message. The row is added in each case, with an empty time when the
    // file did not open.
    const bool bAnswered = guard_.Run([&] { bOpened = GetFileInfo(sPath); });
    auto* pRow = new QTreeWidgetItem(tracks_, {sPath});
    // The component's Info_* describe the file opened last: only a file it
    // opened has a length to show.
    if (bOpened)
      guard_.Run([&] {
        // 62500 ms is a half second, rounds to the even 62 and shows as "01:02 min".
        pRow->setText(kTimeColumn, FormatMinutes(WholeSeconds(join_.Info_Duration())) + " min");
      });
    else if (bAnswered) // a refusal has been shown already
      guard_.Show(ErrorText(ComponentError(1, "Can't open source file")));
  }
  guard_.Run([this] { acm_->ListDefaultTags(); });
}

// True when the component opened the file. The text is read from the component's last opened file,
// so OpenFile has to come first; on a failure code the box keeps its old text. On success
// setPlainText replaces everything in it, earlier log lines included.
bool frmMain::GetFileInfo(const QString& sPath) {
  if (join_.OpenFile(sPath.toStdString()) != 0) return false;
  info_->setPlainText(SourceInfoText(join_));
  return true;
}

QTreeWidgetItem* frmMain::SelectedRow() const {
  const QList<QTreeWidgetItem*> selected = tracks_->selectedItems();
  return selected.isEmpty() ? nullptr : selected.first();
}

// Deleting a row's item also takes it out of the list; with no selection this deletes a null
// pointer, which does nothing.
void frmMain::RemoveSelectedFile() { delete SelectedRow(); }

void frmMain::MoveSelectedFile(int nRows) {
  QTreeWidgetItem* pRow = SelectedRow();
  if (!pRow) return;
  const int from = tracks_->indexOfTopLevelItem(pRow);
  const int to = from + nRows;
  if (to < 0 || to >= tracks_->topLevelItemCount()) return;
  // The target index is meant for the list after removal: moving row 1 of three down takes it out,
  // leaving two, and inserts it at 2, the end. Selecting it again lets the next click move the
  // same file.
  tracks_->takeTopLevelItem(from);
  tracks_->insertTopLevelItem(to, pRow);
  tracks_->setCurrentItem(pRow);
}

// ---- the join ----

void frmMain::ConfirmAndJoin() {
  guard_.Run([this] {
    const QString sDestination = destination_->text();
    if (QFileInfo::exists(sDestination) &&
        !dialogs_.AskOkCancel(this, windowTitle(), sDestination + " already exists, replace it?"))
      return;
    try {
      JoinFiles();
    } catch (...) {
      // Whatever the component refused, no join runs: Join works again.
      joinButton_->setEnabled(true);
      // Passed on so that guard_ shows the refusal.
      throw;
    }
  });
}

// Clearing first keeps the files of an earlier join out of this one. The button is disabled before
// the join is requested, and ConfirmAndJoin enables it again if a call throws. bJoinRunning_ is
// set only after JoinAudioFiles has returned, so a refused join leaves it unset and logs no
// "Processing...".
void frmMain::JoinFiles() {
  tags_->Apply(join_);
  join_.AudioFilesClear();
  const int nRows = tracks_->topLevelItemCount();
  for (int i = 0; i < nRows; ++i)
    join_.AudioFilesAdd(tracks_->topLevelItem(i)->text(0).toStdString(), -1, -1);
  join_.Destination(destination_->text().toStdString());
  SetDestination();
  progress_->Start(nRows);
  joinButton_->setEnabled(false);
  join_.JoinAudioFiles();
  bJoinRunning_ = true;
  log_->Append(": Processing...");
}

void frmMain::SetDestination() {
  const Target* pTarget = ChosenTarget();
  // Without a matching row the component keeps the target it had.
  if (!pTarget) return;
  join_.JoinTo(pTarget->eJoin);
  pTarget->pPanel->Apply(join_);
}

void frmMain::OnProgress(int lTrack, int lPercent) {
  progress_->Show(lTrack, lPercent);
  // A Cancel before the join had started is forgotten when it starts.
  if (bClosePending_) join_.Cancel();
}

// bJoinRunning_ stays set here, because this event comes from inside the timer task that runs the
// join; OnJoinEnded clears it when the task has returned.
void frmMain::OnDone() {
  progress_->ShowDone();
  joinButton_->setEnabled(true);
  log_->Append(": Done Join Event.");
}

void frmMain::OnAborted() {
  progress_->ShowStopped();
  joinButton_->setEnabled(true);
  log_->Append(": Aborted Join Event.");
}

void frmMain::OnError(int lErrNum, const QString& sErrDescription) {
  progress_->ShowError(lErrNum, sErrDescription);
  // An input left out goes on to the next: Join waits for the end.
  if (!bJoinRunning_) joinButton_->setEnabled(true);
  log_->Append(": Error " + sErrDescription + " (" + QString::number(lErrNum) + ")");
}

// The flag is cleared before close(), or closeEvent would take the join for running and put the
// close off again.
void frmMain::OnJoinEnded() {
  bJoinRunning_ = false;
  joinButton_->setEnabled(true);
  if (bClosePending_) close();
}

// Can be called from inside a running join, when the component yields and Qt handles a click on
// the close button. DeInit at that point would hit a component still at work, so the close is only
// noted, the join cancelled and the event refused; OnJoinEnded closes the window later.
void frmMain::closeEvent(QCloseEvent* pEvent) {
  if (bJoinRunning_) {
    bClosePending_ = true;
    guard_.Run([this] { join_.Cancel(); });
    pEvent->ignore();
    return;
  }
  bClosePending_ = false;
  // A failure here is shown but does not keep the window open, because the event is accepted
  // outside the guard.
  guard_.Run([this] {
    join_.Cancel();
    join_.DeInit();
  });
  pEvent->accept();
}

} // namespace trackfuse::example
