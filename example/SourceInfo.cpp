/*
 * Asks the component for one value at a time, each read behind its own catch, and joins the
 * results into one text.
 */
#include "SourceInfo.h"

#include <functional>

#include "TimeText.h"

namespace trackfuse::example {

namespace {

void AddLine(QString& sText, const char* szLabel, const std::function<QString()>& fnValue) {
  try {
    // The whole right side is built before += touches sText, so a throw from fnValue leaves no
    // label without its value behind.
    sText += szLabel + fnValue() + "\n";
  } catch (const ComponentError&) {
    // This value cannot be read; the others still can.
  }
}

} // namespace

QString SourceInfoText(const IAudioJoin& join) {
  QString sText = "General Information:\n";
  AddLine(sText, "Time:", [&] {
    return QString::fromStdString(join.SecondsAsTimeString(WholeSeconds(join.Info_Duration())));
  });
  AddLine(sText, "Bitrate:", [&] { return QString::number(join.Info_Bitrate()); });
  AddLine(sText, "Bit per sample:", [&] { return QString::number(join.Info_BitsPerSample()); });
  AddLine(sText, "Cahnnels:", [&] { return QString::number(join.Info_Channels()); });
  AddLine(sText, "Samplerate:", [&] { return QString::number(join.Info_Samplerate()); });
  return sText + "\n";
}

} // namespace trackfuse::example
