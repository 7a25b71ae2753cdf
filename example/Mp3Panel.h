/*
 * Declares the panel that edits the MP3 settings: the constructor builds and presets the controls,
 * and Apply passes their values to a join without changing the panel.
 */
#pragma once
// froToMP3: the MP3 encoder's settings.

#include "TargetPanel.h"

class QCheckBox;
class QComboBox;

namespace trackfuse::example {

class Mp3Panel final : public TargetPanel {
public:
  explicit Mp3Panel(QWidget* pParent);
  void Apply(IAudioJoin& join) const override;

private:
  QComboBox* bitrate_;
  QComboBox* quality_;
  QComboBox* sampleRate_;
  QComboBox* mode_;
  QCheckBox* errorProtect_;
  QCheckBox* original_;
  QCheckBox* copyright_;
  QCheckBox* strictIso_;
  // Decides between VBR and constant rate only while abr_ is not ticked.
  QCheckBox* vbr_;
  QComboBox* vbrQuality_;
  QComboBox* minBitrate_;
  QComboBox* maxBitrate_;
  QCheckBox* vbrTag_;
  QCheckBox* forceMinBitrate_;
  QCheckBox* abr_;
  QComboBox* abrBitrate_;
};

} // namespace trackfuse::example
