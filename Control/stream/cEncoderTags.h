/*
 * Keeps the tag texts of an encoder in one array, so that a derived encoder need not store them
 * itself. Each public setter and getter pair passes its own Field value to Set or Get, which index
 * texts_ with it. Texts are kept exactly as given, without trimming or length checks, and a tag
 * that was never set reads back as an empty string.
 */
#pragma once

#include <array>
#include <string>

#include "Control/stream/IEncoder.h"

namespace trackfuse {

// The twelve tag texts every encoder stores; encoders derive from this and
// read them back when they write their own tag form.
class cEncoderTags : public IEncoder {
public:
  void Title(const std::string& s) override { Set(kTitle, s); }
  std::string Title() const override { return Get(kTitle); }
  void Album(const std::string& s) override { Set(kAlbum, s); }
  std::string Album() const override { return Get(kAlbum); }
  void Artist(const std::string& s) override { Set(kArtist, s); }
  std::string Artist() const override { return Get(kArtist); }
  void SongYear(const std::string& s) override { Set(kSongYear, s); }
  std::string SongYear() const override { return Get(kSongYear); }
  void Genre(const std::string& s) override { Set(kGenre, s); }
  std::string Genre() const override { return Get(kGenre); }
  void Comment(const std::string& s) override { Set(kComment, s); }
  std::string Comment() const override { return Get(kComment); }
  void TrackNr(const std::string& s) override { Set(kTrackNr, s); }
  std::string TrackNr() const override { return Get(kTrackNr); }
  void EncodedBy(const std::string& s) override { Set(kEncodedBy, s); }
  std::string EncodedBy() const override { return Get(kEncodedBy); }
  void LinkTo(const std::string& s) override { Set(kLinkTo, s); }
  std::string LinkTo() const override { return Get(kLinkTo); }
  void Copyright(const std::string& s) override { Set(kCopyright, s); }
  std::string Copyright() const override { return Get(kCopyright); }
  void Composer(const std::string& s) override { Set(kComposer, s); }
  std::string Composer() const override { return Get(kComposer); }
  void OrigArtist(const std::string& s) override { Set(kOrigArtist, s); }
  std::string OrigArtist() const override { return Get(kOrigArtist); }

private:
  // Values run from 0 without gaps because they serve directly as indexes into texts_. A new tag
  // goes before kFieldCount, with its own setter and getter.
  enum Field {
    kTitle,
    kAlbum,
    kArtist,
    kSongYear,
    kGenre,
    kComment,
    kTrackNr,
    kEncodedBy,
    kLinkTo,
    kCopyright,
    kComposer,
    kOrigArtist,
    // Not a tag: as the last entry it equals the number of tags and sizes the array.
    kFieldCount
  };
  void Set(Field f, const std::string& s) { texts_[f] = s; }
  // Gives a reference into the array; the public getters return by value, so their callers hold
  // copies that a later Set does not change.
  const std::string& Get(Field f) const { return texts_[f]; }

  std::array<std::string, kFieldCount> texts_;
};

} // namespace trackfuse
