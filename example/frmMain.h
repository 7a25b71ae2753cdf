#pragma once
// The example program's window: the sources to join, the target and its
// settings, the tags, what the component reports, and the join itself.

#include <QWidget>
#include <memory>
#include <vector>

#include "ComponentEvents.h"
#include "HandlerGuard.h"
#include "JoinLog.h"
#include "QtHostSite.h"
#include "trackfuse/AudioJoin.h"

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace trackfuse::example {

class AcmPanel;
class IDialogs;
class JoinProgress;
class TagBoxes;
class TargetPanel;
class WmaPanel;

class frmMain final : public QWidget {
public:
  // The component and the dialogs stay the caller's and must outlive the window.
  frmMain(IAudioJoin& join, IDialogs& dialogs, QWidget* pParent = nullptr);
  ~frmMain() override;

protected:
  // Closing during a join stops it first: the window closes once it has ended.
  void closeEvent(QCloseEvent* pEvent) override;

private:
  // A choice of cboJoinTo, by the first three letters of its entry.
  struct Target {
    QString sPrefix;
    eJoinTo eJoin;
    QString sExtension;
    TargetPanel* pPanel;
  };

  QWidget* MakeBanner();
  QWidget* MakeTrackList();
  QWidget* MakeFormatFrame();
  QWidget* MakeJoinButtons();
  void ConnectComponentEvents();
  void Load();

  // cboJoinTo: shows the chosen target's panel and gives the destination its extension.
  void ShowTargetPanel();
  const Target* ChosenTarget() const;
  void AddFiles();
  // Shows a file's information; false when the component cannot open it.
  bool GetFileInfo(const QString& sPath);
  void RemoveSelectedFile();
  void MoveSelectedFile(int nRows);
  QTreeWidgetItem* SelectedRow() const;

  void ConfirmAndJoin();
  void JoinFiles();
  void SetDestination();
  void OnProgress(int lTrack, int lPercent);
  void OnDone();
  void OnAborted();
  void OnError(int lErrNum, const QString& sErrDescription);
  void OnJoinEnded();

  IAudioJoin& join_;
  IDialogs& dialogs_;
  HandlerGuard guard_;
  QtHostSite site_;
  ComponentEvents events_;

  QTreeWidget* tracks_ = nullptr;
  QLineEdit* destination_ = nullptr;
  QComboBox* joinTo_ = nullptr;
  AcmPanel* acm_ = nullptr;
  WmaPanel* wma_ = nullptr;
  TagBoxes* tags_ = nullptr;
  QPlainTextEdit* info_ = nullptr;
  QPushButton* joinButton_ = nullptr;
  JoinProgress* progress_ = nullptr;
  std::vector<Target> targets_;
  std::unique_ptr<JoinLog> log_;

  // From JoinAudioFiles until the component's timer task has returned.
  bool bJoinRunning_ = false;
  bool bClosePending_ = false;
};

} // namespace trackfuse::example
