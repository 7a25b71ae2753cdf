#pragma once
// froToWMA: a codec of the component's WMA list and one of its formats.

#include "TargetPanel.h"

class QComboBox;

namespace trackfuse::example {

class HandlerGuard;

class WmaPanel final : public TargetPanel {
public:
  WmaPanel(IAudioJoin& join, HandlerGuard& guard, QWidget* pParent);

  // Lists the codecs and the formats of the first.
  void ListCodecs();
  void Apply(IAudioJoin& join) const override;

private:
  // The chosen codec's formats, the first chosen.
  void ListFormats();

  IAudioJoin& join_;
  HandlerGuard& guard_;
  QComboBox* codecs_;
  QComboBox* formats_;
};

} // namespace trackfuse::example
