#pragma once
// froToAPE: the Monkey's Audio compression level.

#include "TargetPanel.h"

class QComboBox;

namespace trackfuse::example {

class ApePanel final : public TargetPanel {
public:
  explicit ApePanel(QWidget* pParent);
  void Apply(IAudioJoin& join) const override;

private:
  QComboBox* level_;
};

} // namespace trackfuse::example
