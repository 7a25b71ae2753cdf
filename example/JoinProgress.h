#pragma once
// The labels and bars that show a join: lblTrack with PrgCurrent for the
// current file, lblTotal with PrgTotal for the whole list.

#include <QWidget>

class QLabel;
class QProgressBar;

namespace trackfuse::example {

class JoinProgress final : public QWidget {
public:
  explicit JoinProgress(QWidget* pParent);

  // A join of nFiles starts.
  void Start(int nFiles);
  // The component's Progress event.
  void Show(int lTrack, int lPercent);
  void ShowDone();
  void ShowStopped();
  // In bold: "sDescription (lErrNum)".
  void ShowError(int lErrNum, const QString& sDescription);

private:
  void SetTrackText(const QString& sText, bool bBold);

  QLabel* track_;
  QProgressBar* current_;
  QLabel* total_;
  QProgressBar* whole_;
  int nFiles_ = 0;
};

} // namespace trackfuse::example
