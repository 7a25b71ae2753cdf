/*
 * Builds a form of text fields and, when Apply is called, copies their present contents to the
 * component as UTF-8. Nothing is checked or cached on the way, so an edit made after Apply reaches
 * the component with the next call.
 */
#include "TagBoxes.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "PanelWidgets.h"

namespace trackfuse::example {

namespace {

std::string Utf8(const QString& s) { return s.toStdString(); }

} // namespace

TagBoxes::TagBoxes(QWidget* pParent) : QGroupBox("ID3 Tags", pParent) {
  setObjectName("Frame1");
  // The last argument is the box's starting text, not a caption: a box left untouched hands over
  // "Tag_Artist" and the like as its tag.
  artist_ = MakeNamed<QLineEdit>(this, "txtTagArtist", "Tag_Artist");
  song_ = MakeNamed<QLineEdit>(this, "txtTagSong", "Tag_Song");
  album_ = MakeNamed<QLineEdit>(this, "txtTagAlbum", "Tag_Album");
  genre_ = MakeNamed<QLineEdit>(this, "txtTagGenre", "Tag_Genre");
  year_ = MakeNamed<QLineEdit>(this, "txtTagYear", "Tag_Year");
  track_ = MakeNamed<QLineEdit>(this, "txtTagTrack", "Tag_Track_Num");
  comment_ = MakeNamed<QPlainTextEdit>(this, "txtTagComment");
  // Tab moves on to the next control instead of being typed into the comment.
  comment_->setTabChangesFocus(true);
  comment_->setFixedHeight(comment_->fontMetrics().lineSpacing() * 4);

  auto* pForm = new QFormLayout(this);
  pForm->addRow("Artist:", artist_);
  pForm->addRow("Song:", song_);
  pForm->addRow("Album:", album_);
  pForm->addRow("Genre:", genre_);
  pForm->addRow("Year:", year_);
  pForm->addRow("Track:", track_);
  pForm->addRow("Comment:", comment_);
}

void TagBoxes::Apply(IAudioJoin& join) const {
  join.Tag_Album(Utf8(album_->text()));
  join.Tag_Artist(Utf8(artist_->text()));
  join.Tag_Comment(Utf8(comment_->toPlainText()));
  join.Tag_Genre(Utf8(genre_->text()));
  join.Tag_Title(Utf8(song_->text()));
  join.Tag_TrackNumber(Utf8(track_->text()));
  join.Tag_SongYear(Utf8(year_->text()));
}

} // namespace trackfuse::example
