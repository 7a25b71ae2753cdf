#pragma once
// Where the window proposes to write, and the destination's extension.

#include <QString>

namespace trackfuse::example {

// "audio-join.mp3" in sMusicDir when that is a folder the user can write,
// else in sHomeDir.
QString DefaultDestination(const QString& sMusicDir, const QString& sHomeDir);
// The same for this user: Qt's music location, else the home folder.
QString DefaultDestination();

// sPath with the extension of its file name (from the name's last dot on)
// replaced by sExtension, or sExtension appended when the name has none.
// A dot in a folder's name, or at the start of the file name, is no extension.
QString WithExtension(const QString& sPath, const QString& sExtension);

} // namespace trackfuse::example
