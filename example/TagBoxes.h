#pragma once
// Frame1: the seven tag texts the join hands to the component.

#include <QGroupBox>

#include "trackfuse/AudioJoin.h"

class QLineEdit;
class QPlainTextEdit;

namespace trackfuse::example {

class TagBoxes final : public QGroupBox {
public:
  explicit TagBoxes(QWidget* pParent);

  // Copies the boxes to the component's tag properties.
  void Apply(IAudioJoin& join) const;

private:
  QLineEdit* artist_;
  QLineEdit* song_;
  QLineEdit* album_;
  QLineEdit* genre_;
  QLineEdit* year_;
  QLineEdit* track_;
  QPlainTextEdit* comment_;
};

} // namespace trackfuse::example
