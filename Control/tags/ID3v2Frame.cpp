/*
 * Builds ID3v2.3 frames from UTF-8 text. Each factory assembles a complete payload, starting with
 * the encoding byte, and passes it to the private constructor; Render later puts the header in
 * front. The encoding is chosen per frame, so one tag can mix Latin-1 and UTF-16 frames.
 */
#include "Control/tags/ID3v2Frame.h"

#include <algorithm>
#include <cstring>

#include "Control/tags/Utf8Text.h"
#include "platform/common/Endian.h"

namespace trackfuse {

namespace {

constexpr uint8_t kLatin1 = 0;
constexpr uint8_t kUtf16 = 1;

using Bytes = std::vector<uint8_t>;

void Append(Bytes& out, const std::string& s) { out.insert(out.end(), s.begin(), s.end()); }
void Append(Bytes& out, const Bytes& b) { out.insert(out.end(), b.begin(), b.end()); }

// One character above U+00FF is enough to turn the whole frame to UTF-16.
uint8_t EncodingFor(const Utf8Text& text) { return text.FitsLatin1() ? kLatin1 : kUtf16; }

// The text in the frame's encoding, with that encoding's terminator.
void AppendTerminated(Bytes& out, const Utf8Text& text, uint8_t encoding) {
  if (encoding == kLatin1) {
    Append(out, text.Latin1());
    out.push_back(0);
  } else {
    Append(out, text.Utf16WithBom());
    // The terminator is one code unit wide, hence two zero bytes.
    out.insert(out.end(), {0, 0});
  }
}

} // namespace

ID3v2Frame::ID3v2Frame(std::string sId, std::vector<uint8_t> payload)
    : sId_(std::move(sId)), payload_(std::move(payload)) {}

ID3v2Frame ID3v2Frame::Text(const std::string& sId, const std::string& sUtf8) {
  const Utf8Text text(sUtf8);
  const uint8_t encoding = EncodingFor(text);
  Bytes payload{encoding};
  AppendTerminated(payload, text, encoding);
  return ID3v2Frame(sId, std::move(payload));
}

ID3v2Frame ID3v2Frame::Comment(const std::string& sUtf8) {
  const Utf8Text text(sUtf8);
  const uint8_t encoding = EncodingFor(text);
  Bytes payload{encoding};
  // The language code has a fixed width of three bytes and takes no terminator.
  Append(payload, std::string("eng"));
  // The description is in the frame's encoding too: empty, but with its
  // byte order mark under UTF-16, which readers expect of every string.
  AppendTerminated(payload, Utf8Text(""), encoding);
  AppendTerminated(payload, text, encoding);
  return ID3v2Frame("COMM", std::move(payload));
}

ID3v2Frame ID3v2Frame::UserLink(const std::string& sUtf8) {
  // The zero is the terminator of the empty description; the link follows it directly.
  Bytes payload{kLatin1, 0};
  Append(payload, Utf8Text(sUtf8).Latin1PercentEncoded());
  payload.push_back(0);
  return ID3v2Frame("WXXX", std::move(payload));
}

std::vector<uint8_t> ID3v2Frame::Render() const {
  // The zero fill also clears the two flag bytes, 8 and 9, which nothing below sets.
  Bytes out(kHeaderSize + payload_.size(), 0);
  // Copies four bytes whatever the id's length, so the id must have at least four.
  std::memcpy(out.data(), sId_.data(), 4);
  // A plain big-endian number, unlike the seven-bit groups of the tag header's size.
  endian::PutBE32(&out[4], static_cast<uint32_t>(payload_.size()));
  std::copy(payload_.begin(), payload_.end(), out.begin() + kHeaderSize);
  return out;
}

} // namespace trackfuse
