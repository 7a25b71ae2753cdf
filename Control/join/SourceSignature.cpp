#include "Control/join/SourceSignature.h"

#include <array>
#include <vector>

#include "Control/stream/mdlFunctions.h"
#include "Control/tags/mdlID3Tags.h"
#include "platform/blocks/Mp3FrameHeader.h"

namespace trackfuse {

namespace {

// Bytes that must stand at an offset from the start.
struct Mark {
  size_t lOffset = 0;
  std::string_view sBytes;
};

struct Signature {
  std::string_view sExtension;
  std::array<Mark, 2> marks; // a mark with no bytes is not checked
};

using namespace std::string_view_literals;

// ASF's header object identifier, as stored.
constexpr std::string_view kAsfHeaderGuid =
    "\x30\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C"sv;

constexpr std::array kSignatures{
    Signature{"wav", {Mark{0, "RIFF"}, Mark{8, "WAVE"}}},
    Signature{"wav", {Mark{0, "RF64"}, Mark{8, "WAVE"}}},
    // The track files a CD shows; the audio is on the disc.
    Signature{"cda", {Mark{0, "RIFF"}, Mark{8, "CDDA"}}},
    // An Ogg stream's first page holds its identification header alone, so
    // the packet starts right after a one-entry segment table. Vorbis is
    // DecOGG's; Opus, FLAC and the rest are the media service's.
    Signature{"ogg", {Mark{0, "OggS"}, Mark{28, "\x01vorbis"}}},
    Signature{"opus", {Mark{0, "OggS"}}},
    // ISO BMFF (MP4, M4A, QuickTime with a file type box), Matroska/WebM's
    // EBML header, WavPack's block header.
    Signature{"mp4", {Mark{4, "ftyp"}}},
    Signature{"mka", {Mark{0, "\x1A\x45\xDF\xA3"}}},
    Signature{"wv", {Mark{0, "wvpk"}}},
    Signature{"wma", {Mark{0, kAsfHeaderGuid}}},
    Signature{"ape", {Mark{0, "MAC "}}},
    Signature{"flac", {Mark{0, "fLaC"}}},
    Signature{"aiff", {Mark{0, "FORM"}, Mark{8, "AIFF"}}},
    Signature{"aifc", {Mark{0, "FORM"}, Mark{8, "AIFC"}}},
    Signature{"au", {Mark{0, ".snd"}}},
    Signature{"voc", {Mark{0, "Creative Voice File\x1A"}}},
    // A tag whose size is damaged still says MP3.
    Signature{"mp3", {Mark{0, "ID3"}}},
};

constexpr size_t kHeadBytes = 64;

// An ADTS frame header: 12 sync bits, layer 0, a sampling frequency index
// that exists and a frame longer than its header.
bool IsAdtsHeader(std::span<const uint8_t> head) {
  if (head.size() < 7 || head[0] != 0xFF || (head[1] & 0xF6) != 0xF0) return false;
  const unsigned nFrequencyIndex = (head[2] >> 2) & 0x0F;
  const unsigned cbFrame = ((head[3] & 0x03u) << 11) | (head[4] << 3) | (head[5] >> 5);
  return nFrequencyIndex < 13 && cbFrame > 7;
}

// An AC-3 or E-AC-3 sync frame: the sync word and a bit stream id the
// standards define (up to 16), which keeps stray 0B 77 bytes out.
bool IsAc3Header(std::span<const uint8_t> head) {
  return head.size() >= 6 && head[0] == 0x0B && head[1] == 0x77 && (head[5] >> 3) <= 16;
}

bool Holds(std::span<const uint8_t> head, const Mark& mark) {
  if (mark.sBytes.empty()) return true;
  if (head.size() < mark.lOffset + mark.sBytes.size()) return false;
  for (size_t i = 0; i < mark.sBytes.size(); ++i)
    if (head[mark.lOffset + i] != static_cast<uint8_t>(mark.sBytes[i])) return false;
  return true;
}

std::vector<uint8_t> ReadAt(FileRecord& file, int64_t lOffset) {
  std::vector<uint8_t> bytes(kHeadBytes);
  if (FileSeek(file, lOffset, FILE_BEGIN) != lOffset) return {};
  const int32_t cbRead = FileRead(file, bytes.data(), static_cast<int32_t>(bytes.size()));
  bytes.resize(cbRead > 0 ? static_cast<size_t>(cbRead) : 0);
  return bytes;
}

} // namespace

std::string_view ExtensionOfSignature(std::span<const uint8_t> head) {
  for (const Signature& signature : kSignatures)
    if (Holds(head, signature.marks[0]) && Holds(head, signature.marks[1]))
      return signature.sExtension;
  // Every MPEG audio layer is the media service's; MP3 is the extension it
  // claims for all of them.
  if (IsMpegAudioHeader(head)) return "mp3";
  if (IsAdtsHeader(head)) return "aac";
  if (IsAc3Header(head)) return "ac3";
  return {};
}

std::string ExtensionByContent(const std::string& sPath) {
  // Checked first: opening a pipe would wait for a writer.
  if (!FileExists(sPath)) return {};
  FileRecord file = FileOpen(sPath, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  if (!file.IsOpen()) return {};
  const int64_t cbTag = ID3v2TagSize(file, 0);
  if (cbTag == 0) return std::string(ExtensionOfSignature(ReadAt(file, 0)));
  // A tag in front is MP3's own unless another family's audio follows it.
  const std::string_view sBehind = ExtensionOfSignature(ReadAt(file, cbTag));
  return std::string(sBehind.empty() ? "mp3" : sBehind);
}

} // namespace trackfuse
