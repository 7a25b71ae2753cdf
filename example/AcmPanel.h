#pragma once
// froToACM: a tag and format of the component's codec catalogue. The tags
// and formats arrive as the component's TagCodecs and TagFormats events.

#include "TargetPanel.h"

class QCheckBox;
class QComboBox;

namespace trackfuse::example {

class HandlerGuard;

class AcmPanel final : public TargetPanel {
public:
  AcmPanel(IAudioJoin& join, HandlerGuard& guard, QWidget* pParent);

  // The tags that 44.1 kHz 16-bit stereo PCM converts to, with PCM and its
  // formats chosen.
  void ListDefaultTags();

  // The catalogue's events: a tag goes into the sorted tag list, a format
  // at the end of the format list.
  void AddTag(const QString& sTag);
  void AddFormat(const QString& sFormat);

  void Apply(IAudioJoin& join) const override;

private:
  // chkBestAccordToSource: the tags for the file opened last, or the default ones.
  void ListTagsForChoice();
  // cboTags: the chosen tag's formats.
  void ListFormatsOfTag();
  // Fills the tag list with the tags for this PCM format, selects sTag (or
  // the first tag) and lists its formats.
  void ListTags(int32_t lSamplesPerSec, int32_t lChannels, int32_t lBitsPerSample,
                const QString& sTag);

  IAudioJoin& join_;
  HandlerGuard& guard_;
  QCheckBox* bySource_;
  QComboBox* tags_;
  QComboBox* formats_;
};

} // namespace trackfuse::example
