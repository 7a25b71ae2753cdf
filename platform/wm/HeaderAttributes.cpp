#include "platform/wm/HeaderAttributes.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <strings.h>

#include "platform/common/Unicode.h"
#include "platform/wm/Id3v1Metadata.h"

extern "C" {
#include <libavutil/dict.h>
}

namespace trackfuse::wm {

namespace {

struct NameMapping {
  const char* key;
  const char16_t* name;
};
// Several keys share a name, such as "date" and "year" for WM/Year; whichever is met first fills
// it and the later one is dropped.
constexpr NameMapping kWmNames[] = {
    {"title", u"Title"},
    {"artist", u"Author"},
    {"author", u"Author"},
    {"album_artist", u"WM/AlbumArtist"},
    {"album", u"WM/AlbumTitle"},
    {"genre", u"WM/Genre"},
    {"track", u"WM/TrackNumber"},
    {"date", u"WM/Year"},
    {"year", u"WM/Year"},
    {"comment", u"Description"},
    {"description", u"Description"},
};

// Our own attributes: a tag of the same name must not pass for them.
constexpr const char16_t* kReservedNames[] = {u"Duration", u"Bitrate", u"Seekable"};

// Folds A to Z only, which is enough for the ASCII names it is compared with; other letters must
// match exactly.
bool SameIgnoringCase(std::u16string_view a, std::u16string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char16_t x, char16_t y) {
           auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
           return lower(x) == lower(y);
         });
}

// Reserved names count as present whatever their case, so a tag "duration" is dropped even from an
// empty store. Stored names are compared exactly: "Mood" and "mood" can both be kept.
bool Present(const AttributeStore& store, std::u16string_view name) {
  for (const char16_t* reserved : kReservedNames)
    if (SameIgnoringCase(name, reserved)) return true;
  return std::any_of(store.All().begin(), store.All().end(),
                     [&](const Attribute& a) { return a.name == name; });
}

// A tag under its attribute name, unless one of that name came first.
void AddTag(std::string_view key, std::string_view value, AttributeStore& store) {
  const std::u16string name = WmAttributeName(key);
  if (name.empty() || Present(store, name)) return;
  store.AddText(name, Utf16FromUtf8(value));
}

// An empty key with AV_DICT_IGNORE_SUFFIX matches every entry, and passing the previous entry
// continues the walk from there. A null dictionary ends the loop at once.
void AddTags(const AVDictionary* metadata, AttributeStore& store) {
  const AVDictionaryEntry* entry = nullptr;
  while ((entry = av_dict_get(metadata, "", entry, AV_DICT_IGNORE_SUFFIX)))
    AddTag(entry->key, entry->value, store);
}

bool IsMp3(const AVFormatContext& format) {
  return format.iformat && std::string_view(format.iformat->name) == "mp3";
}

// Saturates instead of wrapping: -1 gives 0, and 5,000,000,000 gives 4,294,967,295.
uint32_t Clamp32(int64_t v) {
  if (v <= 0) return 0;
  return static_cast<uint32_t>(std::min<int64_t>(v, std::numeric_limits<uint32_t>::max()));
}

// A Matroska track's length as its muxer tags it ("00:01:02.500000000");
// 0 when the tag is missing or malformed.
uint64_t TaggedDuration100ns(const AVStream& stream) {
  const AVDictionaryEntry* tag = av_dict_get(stream.metadata, "DURATION", nullptr, 0);
  unsigned nHours = 0, nMinutes = 0;
  double seconds = 0;
  if (!tag || std::sscanf(tag->value, "%u:%u:%lf", &nHours, &nMinutes, &seconds) != 3 ||
      nMinutes >= 60 || !(seconds >= 0 && seconds < 60) || nHours > 1'000'000)
    return 0;
  return static_cast<uint64_t>((nHours * 3600.0 + nMinutes * 60.0 + seconds) * 1e7 + 0.5);
}

// The length of what the decoder delivers. The sound's own length where the
// container has one (a video's picture can outlast it); without the priming
// samples the decoder drops, which Ogg Opus and Matroska count in theirs
// (the stream's initial padding).
uint64_t AudibleDuration100ns(const MediaInput& input, int firstAudioStream) {
  if (firstAudioStream < 0) return input.Duration100ns();
  const AVStream& stream = input.Stream(firstAudioStream);
  uint64_t cns = 0;
  if (stream.duration != AV_NOPTS_VALUE && stream.duration > 0)
    cns = static_cast<uint64_t>(av_rescale_q(stream.duration, stream.time_base, {1, 10'000'000}));
  if (cns == 0) cns = TaggedDuration100ns(stream);
  if (cns == 0) cns = input.Duration100ns();
  const AVCodecParameters& par = *stream.codecpar;
  if (par.initial_padding <= 0 || par.sample_rate <= 0) return cns;
  const auto cnsPadding =
      static_cast<uint64_t>(av_rescale(par.initial_padding, 10'000'000, par.sample_rate));
  return cns > cnsPadding ? cns - cnsPadding : cns;
}

} // namespace

// The lengths are compared first because key need not end in NUL and strncasecmp alone would
// accept a prefix: "art" must not match "artist", while "ARTIST" does and gives "Author".
std::u16string WmAttributeName(std::string_view key) {
  for (const NameMapping& m : kWmNames)
    if (key.size() == std::char_traits<char>::length(m.key) &&
        strncasecmp(key.data(), m.key, key.size()) == 0)
      return m.name;
  return Utf16FromUtf8(key);
}

void ReadHeaderAttributes(const MediaInput& input, int firstAudioStream, AttributeStore& store) {
  const AVFormatContext& format = input.Format();
  store.AddQword(u"Duration", AudibleDuration100ns(input, firstAudioStream));
  // The sound's own rate (a WMV's file rate counts its video too; an MP3's
  // its tags), else the file's.
  int64_t bitrate = firstAudioStream >= 0 ? input.Stream(firstAudioStream).codecpar->bit_rate : 0;
  if (bitrate <= 0) bitrate = format.bit_rate;
  store.AddDword(u"Bitrate", Clamp32(bitrate));
  store.AddBool(u"Seekable", format.pb && (format.pb->seekable & AVIO_SEEKABLE_NORMAL));
  AddTags(format.metadata, store);
  if (firstAudioStream >= 0) AddTags(input.Stream(firstAudioStream).metadata, store);
  if (IsMp3(format))
    if (const auto id3v1 = Id3v1Metadata::ReadFrom(input.PathUtf8()))
      for (const auto& [key, value] : id3v1->Fields())
        AddTag(key, value, store);
}

} // namespace trackfuse::wm
