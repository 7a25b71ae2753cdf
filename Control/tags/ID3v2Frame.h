#pragma once
// One ID3v2.3 frame: a 10-byte header and its payload.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace trackfuse {

class ID3v2Frame {
public:
  static constexpr size_t kHeaderSize = 10;

  // A text frame ("TIT2", ...): Latin-1 when the text fits, else UTF-16.
  static ID3v2Frame Text(const std::string& sId, const std::string& sUtf8);
  // "COMM" in English with an empty description.
  static ID3v2Frame Comment(const std::string& sUtf8);
  // "WXXX" with an empty description; the link is Latin-1 by the format's
  // rule, so characters beyond it are written percent-encoded.
  static ID3v2Frame UserLink(const std::string& sUtf8);

  const std::string& Id() const { return sId_; }
  const std::vector<uint8_t>& Payload() const { return payload_; }
  size_t RenderedSize() const { return kHeaderSize + payload_.size(); }
  std::vector<uint8_t> Render() const;

private:
  ID3v2Frame(std::string sId, std::vector<uint8_t> payload);

  std::string sId_;
  std::vector<uint8_t> payload_;
};

} // namespace trackfuse
