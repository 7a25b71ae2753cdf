/*
 * Proposes an output path and swaps file extensions. It only computes path text and creates no
 * file or folder.
 */
#include "DestinationPath.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace trackfuse::example {

namespace {
constexpr const char* kDefaultFileName = "audio-join.mp3";
}

QString DefaultDestination(const QString& sMusicDir, const QString& sHomeDir) {
  const QFileInfo music(sMusicDir);
  const QString sDir =
      !sMusicDir.isEmpty() && music.isDir() && music.isWritable() ? sMusicDir : sHomeDir;
  return QDir(sDir).filePath(kDefaultFileName);
}

QString DefaultDestination() {
  return DefaultDestination(QStandardPaths::writableLocation(QStandardPaths::MusicLocation),
                            QDir::homePath());
}

QString WithExtension(const QString& sPath, const QString& sExtension) {
  // Without a slash lastIndexOf gives -1, so the name starts at 0.
  const qsizetype nameStart = sPath.lastIndexOf('/') + 1;
  const qsizetype dot = sPath.lastIndexOf('.');
  // Strictly greater, so a leading dot does not count: in "/a.b/.song" both positions are 5 and
  // the extension is appended. sExtension has to bring its own dot.
  if (dot > nameStart) return sPath.left(dot) + sExtension;
  return sPath + sExtension;
}

} // namespace trackfuse::example
