/*
 * Offers the PCM settings as fixed lists and, on Apply, turns the chosen entries into one record
 * for the component.
 */
#include "WavPanel.h"

#include <QComboBox>
#include <QFormLayout>

#include "PanelWidgets.h"

namespace trackfuse::example {

WavPanel::WavPanel(QWidget* pParent) : TargetPanel("froToWAV", pParent) {
  samples_ = MakeList(this, "cboSamplesWAV", {"44100", "22050", "11025", "8000"});
  // These are bits per sample: Apply reads them into nBitsPerSample.
  bits_ = MakeList(this, "cboBitrateWAV", {"8", "16"});
  channels_ = MakeList(this, "cboChannelsWAV", {"Mono", "Stereo"});
  SelectText(*bits_, "16");
  SelectText(*samples_, "44100");
  SelectText(*channels_, "Stereo");

  auto* pForm = new QFormLayout(this);
  pForm->addRow("Samples:", samples_);
  pForm->addRow("Bitrate:", bits_);
  pForm->addRow("Channels:", channels_);
}

void WavPanel::Apply(IAudioJoin& join) const {
  WAV_Properties wav;
  wav.lSampleRate = NumberIn(*samples_);
  // The position carries the count, Mono at 0 giving 1 and Stereo at 1 giving 2, so the entries
  // must keep this order.
  wav.nChannels = static_cast<int16_t>(channels_->currentIndex() + 1);
  wav.nBitsPerSample = static_cast<int16_t>(NumberIn(*bits_));
  join.SetWAV(wav);
}

} // namespace trackfuse::example
