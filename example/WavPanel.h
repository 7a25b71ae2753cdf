#pragma once
// froToWAV: rate, width and channels of a PCM WAV target.

#include "TargetPanel.h"

class QComboBox;

namespace trackfuse::example {

class WavPanel final : public TargetPanel {
public:
  explicit WavPanel(QWidget* pParent);
  void Apply(IAudioJoin& join) const override;

private:
  QComboBox* samples_;
  QComboBox* bits_;
  QComboBox* channels_;
};

} // namespace trackfuse::example
