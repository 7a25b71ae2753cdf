#pragma once
// froToOGG: a Vorbis quality level or a nominal bit rate.

#include "TargetPanel.h"

class QComboBox;
class QRadioButton;
class QScrollBar;

namespace trackfuse::example {

class OggPanel final : public TargetPanel {
public:
  explicit OggPanel(QWidget* pParent);
  void Apply(IAudioJoin& join) const override;

private:
  QRadioButton* byQuality_;
  QScrollBar* quality_;
  QRadioButton* byBitrate_;
  QComboBox* bitrate_;
};

} // namespace trackfuse::example
