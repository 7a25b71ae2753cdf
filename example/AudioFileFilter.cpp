/*
 * Builds the open dialog's filter from a constant table of file types. Each row is rewritten in
 * Qt's form, and the results are joined in table order, which puts the entry for all supported
 * files first.
 */
#include "AudioFileFilter.h"

#include <QStringList>

namespace trackfuse::example {

namespace {

struct FileType {
  const char* szDescription; // ends in the patterns, in the other platform's syntax
  const char* szPatterns;    // separated by ";"
};

constexpr FileType kFileTypes[] = {
    {"All supported audio files "
     "(*.acm;*.wav;*.aiff;*.aif;*.aifc;*.ape;*.cda;*.mp3;*.ogg;*.au;*.snd;*.vox;*.voc;*.wav;*."
     "wma;)",
     "*.acm;*.wav;*.aiff;*.aif;*.aifc;*.ape;*.cda;*.mp3;*.ogg;*.au;*.snd;*.vox;*.voc;*.wav;*.wma;"},
    {"Windows legacy audio components (*.acm;*.wav)", "*.acm;*.wav"},
    {"Audio Interchange File Format (*.aiff;*.aif;*.aifc)", "*.aiff;*.aif;*.aifc"},
    {"Monkey's Audio files (*.ape)", "*.ape"},
    {"Compact Disc Audio track (*.cda)", "*.cda"},
    {"MPEG-1 Audio Layer 3 (MP3) (*.mp3)", "*.mp3"},
    {"Ogg Media format (*.ogg)", "*.ogg"},
    {"Au/SND file format. (*.au;*.snd)", "*.au;*.snd"},
    {"Dialogic ADPCM (VOX) (*.vox;*.voc)", "*.vox;*.voc"},
    {"Waveform audio format (*.wav)", "*.wav"},
    {"Windows Media Audio files (*.wma)", "*.wma"},
};

// Qt reads the patterns between the last parentheses, separated by spaces.
QString InQtSyntax(const FileType& type) {
  const QString sDescription = QString::fromUtf8(type.szDescription);
  // Cuts off the description's own pattern list, which is added again below in Qt's form.
  // Searching for the last parenthesis keeps the "(MP3)" in "MPEG-1 Audio Layer 3 (MP3) (*.mp3)".
  const QString sName = sDescription.left(sDescription.lastIndexOf('(')).trimmed();
  // The first row's patterns end in ";", which would otherwise leave an empty pattern at the end.
  const QStringList patterns = QString::fromUtf8(type.szPatterns).split(';', Qt::SkipEmptyParts);
  // The Au row comes out as "Au/SND file format. (*.au *.snd)".
  return sName + " (" + patterns.join(' ') + ")";
}

} // namespace

QString AudioFileFilter() {
  QStringList filters;
  for (const FileType& type : kFileTypes)
    filters.append(InQtSyntax(type));
  return filters.join(";;");
}

} // namespace trackfuse::example
