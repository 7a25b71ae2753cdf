#pragma once
// The component's six events as Qt signals. They are emitted inside the
// component's calls, on the window's thread, so direct connections run at
// once, as the events do.

#include <QObject>
#include <QString>

#include "trackfuse/Events.h"

namespace trackfuse::example {

class ComponentEvents final : public QObject, public IAudioJoinEvents {
  Q_OBJECT

public:
  void Progress(int32_t lTrack, int32_t lPercent) override { emit progressed(lTrack, lPercent); }
  void Done() override { emit done(); }
  void Aborted() override { emit aborted(); }
  void Error(int32_t lErrNum, const std::string& sErrDescription) override {
    emit failed(lErrNum, QString::fromStdString(sErrDescription));
  }
  void TagCodecs(const std::string& sTagName) override {
    emit tagListed(QString::fromStdString(sTagName));
  }
  void TagFormats(const std::string& sTagFormat) override {
    emit formatListed(QString::fromStdString(sTagFormat));
  }

signals:
  void progressed(int lTrack, int lPercent);
  void done();
  void aborted();
  void failed(int lErrNum, const QString& sErrDescription);
  void tagListed(const QString& sTagName);
  void formatListed(const QString& sTagFormat);
};

} // namespace trackfuse::example
