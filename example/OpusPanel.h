#pragma once
// froToOPUS: an Opus bit rate, its mode, the encoder's complexity and what
// libopus tunes for.

#include "TargetPanel.h"

class QComboBox;
class QScrollBar;

namespace trackfuse::example {

class OpusPanel final : public TargetPanel {
public:
  explicit OpusPanel(QWidget* pParent);
  void Apply(IAudioJoin& join) const override;

private:
  QComboBox* bitrate_;
  QComboBox* mode_;
  QScrollBar* complexity_;
  QComboBox* application_;
};

} // namespace trackfuse::example
