/*
 * Turns the front of an APE source into a list of frames with position, size and block count, and
 * refuses layouts whose numbers do not fit together. Parse skips a leading tag, picks the
 * descriptor or the old header by version, and has either fill the same info. CheckStream must
 * pass before ReadFrames, which sizes its buffers from the counts checked there. The seek table
 * gives only starts, so a frame's size comes from the next start, and the last one's from the
 * declared data length or from where the trailing tags begin.
 */
#include "platform/mac/file/ApeHeaderParser.h"

#include <cstring>

#include "platform/common/Endian.h"
#include "platform/mac/apesdk.h"
#include "platform/mac/file/ApeFormat.h"

namespace trackfuse::ape {

using endian::GetLE16;
using endian::GetLE32;

namespace {

constexpr uint32_t kId3v2HeaderBytes = 10;
constexpr uint32_t kId3v1Bytes = 128;
constexpr uint32_t kApeTagFooterBytes = 32;
constexpr uint32_t kApeTagHasHeader = 1u << 31;

// The most coded bytes a frame may take: well above what any level makes of
// the noisiest PCM, so a larger one is a broken seek table.
uint64_t MaxFrameBytes(const ApeStreamInfo& info) {
  // Twice the size of 32-bit PCM plus 64 KiB: 73728 stereo blocks give 73728 * 2 * 8 + 65536 =
  // 1245184.
  return uint64_t(info.blocksPerFrame) * info.channels * 4 * 2 + 65536;
}

} // namespace

int ApeHeaderParser::Read(uint64_t offset, uint8_t* out, size_t cb) {
  // Tested in this order so that the subtraction cannot wrap. A range past the end means an
  // invalid file, a failed read inside it an I/O error.
  if (offset > source_.Size() || cb > source_.Size() - offset) return ERROR_INVALID_INPUT_FILE;
  return source_.ReadAt(offset, {out, cb}) ? ERROR_SUCCESS : ERROR_IO_READ;
}

// An ID3v2 tag some tools put in front of the stream; its offsets are then
// relative to the "MAC " after it.
uint64_t ApeHeaderParser::LeadingTagBytes() {
  uint8_t h[kId3v2HeaderBytes];
  if (Read(0, h, sizeof h) != ERROR_SUCCESS || std::memcmp(h, "ID3", 3) != 0) return 0;
  // Tag sizes carry seven bits a byte; with a top bit set this is no valid size, and the tag is
  // treated as absent.
  if ((h[6] | h[7] | h[8] | h[9]) & 0x80) return 0;
  // Size bytes 0, 0, 2, 1 give 2 * 128 + 1 = 257, so the stream starts at 267, or at 277 with a
  // footer.
  const uint64_t cbBody = (uint64_t(h[6]) << 21) | (h[7] << 14) | (h[8] << 7) | h[9];
  const bool bFooter = (h[5] & 0x10) != 0;
  return kId3v2HeaderBytes + cbBody + (bFooter ? kId3v2HeaderBytes : 0);
}

int ApeHeaderParser::Parse(ApeLayout& layout) {
  layout = {};
  ApeStreamInfo& info = layout.info;
  info.startPosition = LeadingTagBytes();
  uint8_t start[6];
  // Magic and version sit at the same place in both layouts, so six bytes settle which one to
  // parse.
  if (int rc = Read(info.startPosition, start, sizeof start)) return rc;
  if (std::memcmp(start, format::kMagic, 4) != 0) return ERROR_INVALID_INPUT_FILE;
  info.version = GetLE16(start + 4);
  if (info.version < format::kOldestParsedVersion || info.version > format::kNewestVersion)
    return ERROR_UNSUPPORTED_FILE_VERSION;

  const int rc = info.version >= format::kFirstDescriptorVersion ? ParseDescriptorAndHeader(info)
                                                                 : ParseOldHeader(info);
  if (rc != ERROR_SUCCESS) return rc;
  if (int rcStream = CheckStream(info)) return rcStream;
  return ReadFrames(layout);
}

int ApeHeaderParser::ParseDescriptorAndHeader(ApeStreamInfo& info) {
  uint8_t d[format::kDescriptorBytes];
  if (int rc = Read(info.startPosition, d, sizeof d)) return rc;
  info.descriptorBytes = GetLE32(d + 8);
  info.headerBytes = GetLE32(d + 12);
  info.seekTableBytes = GetLE32(d + 16);
  info.wavHeaderBytes = GetLE32(d + 20);
  info.frameDataBytes = GetLE32(d + 24) | (uint64_t(GetLE32(d + 28)) << 32);
  info.wavTerminatingBytes = GetLE32(d + 32);
  // Also tells FrameDataEnd that this stream has a descriptor, and with it a declared frame data
  // length.
  info.hasMd5 = true;
  std::memcpy(info.md5.data(), d + 36, info.md5.size());
  // Blocks longer than the known ones pass, up to a limit: the declared sizes place whatever
  // follows, so extra bytes are skipped.
  if (info.descriptorBytes < format::kDescriptorBytes ||
      info.descriptorBytes > format::kMaxDescriptorBytes ||
      info.headerBytes < format::kHeaderBytes || info.headerBytes > format::kMaxHeaderBytes)
    return ERROR_INVALID_INPUT_FILE;

  uint8_t h[format::kHeaderBytes];
  if (int rc = Read(info.startPosition + info.descriptorBytes, h, sizeof h)) return rc;
  info.compressionLevel = GetLE16(h);
  info.formatFlags = GetLE16(h + 2);
  info.blocksPerFrame = GetLE32(h + 4);
  info.finalFrameBlocks = GetLE32(h + 8);
  info.totalFrames = GetLE32(h + 12);
  info.bitsPerSample = GetLE16(h + 16);
  info.channels = GetLE16(h + 18);
  info.sampleRate = GetLE32(h + 20);

  // Here the seek table comes before the WAV header; ParseOldHeader has them the other way round.
  info.seekTablePosition = info.startPosition + info.descriptorBytes + info.headerBytes;
  info.wavHeaderPosition = info.seekTablePosition + info.seekTableBytes;
  info.firstFramePosition = info.wavHeaderPosition + info.wavHeaderBytes;
  return ERROR_SUCCESS;
}

int ApeHeaderParser::ParseOldHeader(ApeStreamInfo& info) {
  uint8_t h[format::kOldHeaderBytes];
  if (int rc = Read(info.startPosition, h, sizeof h)) return rc;
  info.compressionLevel = GetLE16(h + 6);
  info.formatFlags = GetLE16(h + 8);
  info.channels = GetLE16(h + 10);
  info.sampleRate = GetLE32(h + 12);
  info.wavHeaderBytes = GetLE32(h + 16);
  info.wavTerminatingBytes = GetLE32(h + 20);
  info.totalFrames = GetLE32(h + 24);
  info.finalFrameBlocks = GetLE32(h + 28);

  uint64_t next = info.startPosition + format::kOldHeaderBytes;
  if (info.formatFlags & format::kFlagHasPeakLevel) next += 4;
  // One entry a frame, unless the header states a count of its own behind the optional peak level.
  uint64_t nSeekEntries = info.totalFrames;
  if (info.formatFlags & format::kFlagHasSeekElements) {
    uint8_t n[4];
    if (int rc = Read(next, n, sizeof n)) return rc;
    nSeekEntries = GetLE32(n);
    next += 4;
  }
  info.headerBytes = static_cast<uint32_t>(next - info.startPosition);
  // Refuses a table with more entries than the file has room for, before its size is used.
  if (nSeekEntries > source_.Size() / 4) return ERROR_INVALID_INPUT_FILE;
  info.seekTableBytes = nSeekEntries * 4;

  // With both flags set, 8 bits win.
  if (info.formatFlags & format::kFlag8Bit)
    info.bitsPerSample = 8;
  else if (info.formatFlags & format::kFlag24Bit)
    info.bitsPerSample = 24;
  else
    info.bitsPerSample = 16;
  // A 3890 stream holds 73728 blocks a frame from COMPRESSION_LEVEL_EXTRA_HIGH up and 9216 below
  // it; from 3900 on the level no longer matters.
  if (info.version >= 3950)
    info.blocksPerFrame = format::kBlocksPerFrameFrom3950;
  else if (info.version >= 3900 || info.compressionLevel >= COMPRESSION_LEVEL_EXTRA_HIGH)
    info.blocksPerFrame = format::kBlocksPerFrameFrom3900;
  else
    info.blocksPerFrame = format::kBlocksPerFrameBefore3900;

  // The WAV header is stored unless the decoder is to make one.
  if (info.formatFlags & format::kFlagCreateWavHeader) info.wavHeaderBytes = 0;
  info.wavHeaderPosition = next;
  info.seekTablePosition = info.wavHeaderPosition + info.wavHeaderBytes;
  info.firstFramePosition = info.seekTablePosition + info.seekTableBytes;
  // The starting bits, one byte a frame, lie between the table and the first frame.
  if (info.version < format::kFirstByteAlignedVersion) info.firstFramePosition += info.totalFrames;
  return ERROR_SUCCESS;
}

int ApeHeaderParser::CheckStream(const ApeStreamInfo& info) const {
  if (info.channels == 0 || info.channels > format::kMaxChannels) return ERROR_INVALID_INPUT_FILE;
  if (info.bitsPerSample == 0 || info.bitsPerSample > 32 || info.bitsPerSample % 8)
    return ERROR_INVALID_INPUT_FILE;
  if (info.sampleRate == 0) return ERROR_INVALID_INPUT_FILE;
  if (info.blocksPerFrame == 0 || info.blocksPerFrame > format::kMaxBlocksPerFrame)
    return ERROR_INVALID_INPUT_FILE;
  // A stream without frames is valid if it claims no final blocks; otherwise the last frame holds
  // from 1 to blocksPerFrame.
  if (info.totalFrames == 0) {
    if (info.finalFrameBlocks != 0) return ERROR_INVALID_INPUT_FILE;
  } else if (info.finalFrameBlocks == 0 || info.finalFrameBlocks > info.blocksPerFrame) {
    return ERROR_INVALID_INPUT_FILE;
  }
  // Every frame has its seek entry, and the table and the frames' start lie
  // inside the file.
  if (info.seekTableBytes / 4 < info.totalFrames) return ERROR_INVALID_INPUT_FILE;
  if (info.firstFramePosition > source_.Size()) return ERROR_INVALID_INPUT_FILE;
  return ERROR_SUCCESS;
}

int ApeHeaderParser::ReadFrames(ApeLayout& layout) {
  const ApeStreamInfo& info = layout.info;
  if (info.totalFrames == 0) {
    layout.info.frameDataBytes = 0;
    return ERROR_SUCCESS;
  }
  // CheckStream has tied totalFrames to a table that ends inside the file, which bounds this
  // allocation.
  std::vector<uint8_t> table(size_t(info.totalFrames) * 4);
  if (int rc = Read(info.seekTablePosition, table.data(), table.size())) return rc;
  std::vector<uint8_t> bits;
  if (info.version < format::kFirstByteAlignedVersion) {
    bits.resize(info.totalFrames);
    if (int rc = Read(info.seekTablePosition + info.seekTableBytes, bits.data(), bits.size()))
      return rc;
  }

  const bool bByteAligned = info.version >= format::kFirstByteAlignedVersion;
  std::vector<ApeFrameEntry>& frames = layout.frames;
  frames.resize(info.totalFrames);
  // What wrapped entries have lost: after 4294967000, an entry of 500 adds 4294967296 and so
  // stands for 4294967796. The sum carries on to the later frames.
  uint64_t high = 0;
  uint32_t lastEntry = 0;
  for (uint32_t i = 0; i < info.totalFrames; ++i) {
    ApeFrameEntry& frame = frames[i];
    const uint32_t entry = GetLE32(table.data() + size_t(i) * 4);
    // Entries are 32 bits: past 4 GiB they wrap.
    if (i > 0 && entry < lastEntry) high += uint64_t(1) << 32;
    lastEntry = entry;
    // Entries count from the "MAC ", not from the start of the file. The first frame's place
    // follows from the header sizes, and its entry serves only to notice a wrap.
    frame.position = i == 0 ? info.firstFramePosition : info.startPosition + high + entry;
    frame.blocks = i + 1 == info.totalFrames ? info.finalFrameBlocks : info.blocksPerFrame;
    if (!bits.empty()) {
      if (bits[i] >= 32) return ERROR_INVALID_INPUT_FILE;
      frame.bitOffset = bits[i];
    }
    if (i > 0) {
      // Equal positions pass only before 3810, where frames start at a bit; the earlier one then
      // gets 0 bytes.
      const uint64_t previous = frames[i - 1].position;
      if (frame.position < previous || (bByteAligned && frame.position == previous))
        return ERROR_INVALID_INPUT_FILE;
      frames[i - 1].bytes = frame.position - previous;
    }
  }

  const uint64_t lastPosition = frames.back().position;
  const uint64_t end = FrameDataEnd(info, lastPosition);
  // Also catches the 0 that FrameDataEnd returns when the WAV tail is larger than what precedes
  // the tags.
  if (end <= lastPosition) return ERROR_INVALID_INPUT_FILE;
  const uint64_t cbMax = MaxFrameBytes(info);
  for (size_t i = 0; i + 1 < frames.size(); ++i)
    if (frames[i].bytes > cbMax) return ERROR_INVALID_INPUT_FILE;
  // Whatever follows the last frame beyond what a frame can hold is not its.
  frames.back().bytes = std::min(end - lastPosition, cbMax);
  // Replaces the declared length, which FrameDataEnd has used by now, with the span the frames
  // really take; ApeFileReader limits its lookahead by it.
  layout.info.frameDataBytes = lastPosition + frames.back().bytes - info.firstFramePosition;
  return ERROR_SUCCESS;
}

// Where the last frame ends: as the descriptor says, or else before the WAV
// tail and any tags at the end of the file. It may lie past the end of a
// truncated file; reading that frame then fails.
uint64_t ApeHeaderParser::FrameDataEnd(const ApeStreamInfo& info, uint64_t lastFramePosition) {
  if (info.hasMd5 && info.frameDataBytes > 0) {
    const uint64_t declared = info.firstFramePosition + info.frameDataBytes;
    // The second test catches a sum that wrapped past 64 bits. If either fails, the end is worked
    // out from the tags instead.
    if (declared > lastFramePosition && declared >= info.firstFramePosition) return declared;
  }
  const uint64_t tagsStart = TrailingTagsStart();
  return tagsStart >= info.wavTerminatingBytes ? tagsStart - info.wavTerminatingBytes : 0;
}

// The start of an APEv2 tag and an ID3v1 tag at the end of the file, or its
// size when there are none.
uint64_t ApeHeaderParser::TrailingTagsStart() {
  // An ID3v1 tag comes last, so it is taken off first and the APE footer is sought in front of it.
  // In a file of 10000 bytes that leaves 9872; an APE size of 200 with a header then leaves 9640.
  uint64_t end = source_.Size();
  uint8_t id3[3];
  if (end >= kId3v1Bytes && Read(end - kId3v1Bytes, id3, 3) == ERROR_SUCCESS &&
      std::memcmp(id3, "TAG", 3) == 0)
    end -= kId3v1Bytes;
  uint8_t footer[kApeTagFooterBytes];
  if (end >= kApeTagFooterBytes &&
      Read(end - kApeTagFooterBytes, footer, sizeof footer) == ERROR_SUCCESS &&
      std::memcmp(footer, "APETAGEX", 8) == 0) {
    // The size field counts the items and the footer but not the header, which a flag announces.
    const uint64_t cbTag =
        uint64_t(GetLE32(footer + 12)) + ((GetLE32(footer + 20) & kApeTagHasHeader) ? 32 : 0);
    // A tag said to be longer than what is left is ignored.
    if (cbTag <= end) end -= cbTag;
  }
  return end;
}

} // namespace trackfuse::ape
