#include "Control/decoders/DecWAV.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <optional>
#include <span>
#include <utility>

#include "Control/decoders/WavTimeline.h"
#include "platform/acm/mmreg.h"
#include "platform/blocks/Mp3FrameHeader.h"
#include "platform/common/Endian.h"
#include "platform/wave/PcmFormat.h"

namespace trackfuse {

// WFXPointer hands out the stored little-endian bytes as the record.
static_assert(std::endian::native == std::endian::little);

namespace {

// A format chunk holds the record and at most cbSize (16-bit) extra bytes;
// anything beyond that no reader of the record can reach.
constexpr uint32_t kMaxFormatBytes = kWaveFormatExSize + std::numeric_limits<uint16_t>::max();
// The fields every format chunk has; cbSize may be missing.
constexpr int32_t kMinFormatChunk = 16;
constexpr size_t kCbSizeOffset = 16;

// Reads the format chunk as far as the file holds it, zero-padded to a whole
// record, with cbSize cut so that it never reaches past the bytes held.
bool ReadFormatChunk(FileRecord& file, const RiffChunk& fmt, std::vector<uint8_t>& formatBytes) {
  const auto cbWanted = static_cast<int32_t>(std::min<uint64_t>(fmt.lSize, kMaxFormatBytes));
  std::vector<uint8_t> bytes(std::max<size_t>(static_cast<size_t>(cbWanted), kWaveFormatExSize));
  if (FileSeek(file, fmt.lOffset, FILE_BEGIN) != int64_t{fmt.lOffset}) return false;
  const int32_t cbRead = FileRead(file, bytes.data(), cbWanted);
  if (cbRead < kMinFormatChunk) return false;
  bytes.resize(std::max<size_t>(static_cast<size_t>(cbRead), kWaveFormatExSize));
  const size_t cbExtraHeld = bytes.size() - kWaveFormatExSize;
  const uint16_t cbSize = endian::GetLE16(&bytes[kCbSizeOffset]);
  if (cbSize > cbExtraHeld)
    endian::PutLE16(&bytes[kCbSizeOffset], static_cast<uint16_t>(cbExtraHeld));
  formatBytes = std::move(bytes);
  return true;
}

WAVEFORMATEX ParseFormat(const std::vector<uint8_t>& bytes) {
  const uint8_t* p = bytes.data();
  WAVEFORMATEX wfx{};
  wfx.wFormatTag = endian::GetLE16(p + 0);
  wfx.nChannels = endian::GetLE16(p + 2);
  wfx.nSamplesPerSec = endian::GetLE32(p + 4);
  wfx.nAvgBytesPerSec = endian::GetLE32(p + 8);
  wfx.nBlockAlign = endian::GetLE16(p + 12);
  wfx.wBitsPerSample = endian::GetLE16(p + 14);
  wfx.cbSize = endian::GetLE16(p + 16);
  return wfx;
}

// The fact chunk's frame count, when the file has one.
std::optional<uint32_t> ReadFactFrames(FileRecord& file, const std::string& sPath) {
  const RiffChunk fact = FindRiffChunk(sPath, "fact");
  uint8_t bytes[4];
  if (fact.lOffset == 0 || fact.lSize < sizeof bytes ||
      FileSeek(file, fact.lOffset, FILE_BEGIN) != int64_t{fact.lOffset} ||
      FileRead(file, bytes, sizeof bytes) != sizeof bytes)
    return std::nullopt;
  return endian::GetLE32(bytes);
}

// Headers that would size buffers and converters after hostile numbers are
// refused like unreadable files. Uncompressed records must also be ones the
// PCM converter reads; coded ones are left to their codecs.
bool Acceptable(const WAVEFORMATEX& wfx) {
  if (!SaneRateAndChannels(wfx) || wfx.nBlockAlign == 0) return false;
  return !PcmFormat::IsUncompressed(wfx) || PcmFormat::From(wfx).has_value();
}

} // namespace

DecWAV::DecWAV() : formatBytes_(kWaveFormatExSize, 0) {}

bool DecWAV::EndOfStream() const { return !file_.IsOpen() || lFilePosition_ >= DataEnd(); }

const WAVEFORMATEX* DecWAV::WFXPointer() const {
  return reinterpret_cast<const WAVEFORMATEX*>(formatBytes_.data());
}

int32_t DecWAV::OpenSource(const std::string& Source) {
  CloseSource();
  if (!FileExists(Source)) return DECWAV_FAILED;
  const RiffChunk data = FindRiffChunk(Source, "data");
  const RiffChunk fmt = FindRiffChunk(Source, "fmt ");
  if (data.lOffset == 0 || fmt.lOffset == 0 || fmt.lSize < kMinFormatChunk) return DECWAV_FAILED;

  FileRecord file = FileOpen(Source, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  const int64_t cbFile = FileSize(file);
  if (!file.IsOpen() || cbFile < int64_t{data.lOffset}) return DECWAV_FAILED;
  std::vector<uint8_t> formatBytes;
  if (!ReadFormatChunk(file, fmt, formatBytes)) return DECWAV_FAILED;
  const WAVEFORMATEX wfx = ParseFormat(formatBytes);
  const auto& record = *reinterpret_cast<const WAVEFORMATEX*>(formatBytes.data());
  if (!Acceptable(record)) return DECWAV_FAILED;
  // A streaming writer's placeholder claims nothing.
  const bool bClaimsSize = data.lSize != 0 && data.lSize != kRiffUnknownSize;
  const uint64_t cbHeld =
      std::min<uint64_t>(data.lSize, static_cast<uint64_t>(cbFile - data.lOffset));
  auto timeline =
      WavTimeline::From(record, ReadFactFrames(file, Source), bClaimsSize ? data.lSize : cbHeld);
  if (!timeline) return DECWAV_FAILED;
  if (FileSeek(file, data.lOffset, FILE_BEGIN) != int64_t{data.lOffset}) return DECWAV_FAILED;

  file_ = std::move(file);
  lDataOffset_ = data.lOffset;
  // A truncated file, or one streamed with a placeholder size, holds less
  // than it declares; time and seeks follow what is there.
  cbData_ = cbHeld;
  bClaimsSize_ = bClaimsSize;
  cbClaimed_ = data.lSize;
  lFilePosition_ = data.lOffset;
  lLeadInFrames_ = 0;
  formatBytes_ = std::move(formatBytes);
  format_ = wfx;
  timeline_ = *timeline;
  tags_.ClearTags();
  return STRM_OK;
}

int32_t DecWAV::CloseSource() {
  FileClose(file_);
  lFilePosition_ = 0;
  lLeadInFrames_ = 0;
  return STRM_OK;
}

int32_t DecWAV::Read(void* pBuffer, int32_t cBytes, int32_t& cBytesRead) {
  cBytesRead = 0;
  if (!file_.IsOpen() || cBytes < 0 || (cBytes > 0 && !pBuffer)) return DECWAV_FAILED;
  const int64_t cbLeft = DataEnd() - lFilePosition_;
  if (cbLeft <= 0) return STRM_END;
  const bool bLast = cBytes > cbLeft;
  const int32_t cbWanted = bLast ? static_cast<int32_t>(cbLeft) : cBytes;
  const int32_t cbRead = FileRead(file_, pBuffer, cbWanted);
  if (cbRead < 0) {
    // The handle may have moved part of the way; follow it.
    const int64_t lPosition = FileTell(file_);
    if (lPosition >= 0) lFilePosition_ = lPosition;
    return DECWAV_FAILED;
  }
  lFilePosition_ += cbRead;
  cBytesRead = cbRead;
  // A short read means the file ended early (it shrank since it was opened).
  return bLast || cbRead < cbWanted ? STRM_END : STRM_OK;
}

int32_t DecWAV::SeekTo(int32_t Value, int32_t Mode) {
  if (!file_.IsOpen()) return STRM_OK;
  lLeadInFrames_ = 0;
  int64_t cbTarget = 0;
  // A percentage names a byte, not a frame: reading starts at its block.
  std::optional<int64_t> lTargetFrame;
  if (Mode == SEEK_PERCENT) {
    if (Value < 0 || Value > 100) return DECWAV_OUT_OF_RANGE;
    cbTarget = RoundHalfEven(Value / 100.0 * cbData_);
  } else if (Mode == SEEK_SECONDS) {
    if (Value < 0 || Value > Duration() / 1000.0) return DECWAV_OUT_OF_RANGE;
    lTargetFrame = int64_t{Value} * Samplerate();
    cbTarget = static_cast<int64_t>(timeline_->OffsetOfFrame(*lTargetFrame));
  }
  cbTarget = static_cast<int64_t>(
      timeline_->BlockStart(std::min<uint64_t>(static_cast<uint64_t>(cbTarget), cbData_)));
  int64_t lTarget = int64_t{lDataOffset_} + cbTarget;
  if (format_.wFormatTag == WAVE_FORMAT_MPEGLAYER3 && cbTarget > 0) {
    lTarget = Mp3FrameHolding(lTarget);
    cbTarget = lTarget - lDataOffset_;
  }
  if (FileSeek(file_, lTarget, FILE_BEGIN) != lTarget) return DECWAV_FAILED;
  lFilePosition_ = lTarget;
  lLeadInFrames_ =
      lTargetFrame ? timeline_->FramesBefore(*lTargetFrame, static_cast<uint64_t>(cbTarget)) : 0;
  return STRM_OK;
}

int64_t DecWAV::Mp3FrameHolding(int64_t lOffset) {
  // A frame holds at most 1441 bytes (320 kbit/s at 32 kHz, 160 kbit/s at
  // 8 kHz, padded): the frame that holds lOffset starts within one before it.
  constexpr int64_t kLargestFrame = 1441;
  const int64_t lFrom = std::max<int64_t>(lDataOffset_, lOffset - kLargestFrame);
  const int64_t cbWindow = std::min<int64_t>(
      lOffset - lFrom + 2 * kLargestFrame + Mp3FrameHeader::kSize, DataEnd() - lFrom);
  if (cbWindow <= 0 || FileSeek(file_, lFrom, FILE_BEGIN) != lFrom) return lOffset;
  std::vector<uint8_t> bytes(static_cast<size_t>(cbWindow));
  const int32_t cbRead = FileRead(file_, bytes.data(), static_cast<int32_t>(bytes.size()));
  if (cbRead <= 0) return lOffset;
  const std::span<const uint8_t> window = std::span(bytes).first(static_cast<size_t>(cbRead));
  const auto first = FirstConfirmedMp3Frame(window);
  if (!first) return lOffset;
  // Frame by frame up to the one whose bytes hold lOffset.
  size_t at = *first;
  const auto target = static_cast<size_t>(lOffset - lFrom);
  while (at < target) {
    const auto header = Mp3FrameHeader::Parse(window.subspan(at));
    if (!header || at + header->cbFrame > target ||
        !Mp3FrameHeader::Parse(window.subspan(std::min(at + header->cbFrame, window.size()))))
      break;
    at += header->cbFrame;
  }
  return lFrom + static_cast<int64_t>(at);
}

int32_t DecWAV::Samplerate() const { return ClampToInt32(format_.nSamplesPerSec); }
int16_t DecWAV::Channels() const { return static_cast<int16_t>(format_.nChannels); }

int16_t DecWAV::BitsPerSample() const {
  return format_.wBitsPerSample == 0 ? 16 : static_cast<int16_t>(format_.wBitsPerSample);
}

int32_t DecWAV::Bitrate() const { return timeline_ ? ClampToInt32(timeline_->BitsPerSecond()) : 0; }

int32_t DecWAV::Position() const {
  if (!file_.IsOpen()) return 0;
  return MsOfBytes(static_cast<uint64_t>(lFilePosition_ - lDataOffset_));
}

int32_t DecWAV::Duration() const { return MsOfBytes(cbData_); }

int32_t DecWAV::ClaimedDuration() const {
  return file_.IsOpen() && bClaimsSize_ ? MsOfBytes(cbClaimed_) : -1;
}

int32_t DecWAV::MsOfBytes(uint64_t cbBytes) const {
  return timeline_ ? MsOfUnits(timeline_->FramesIn(cbBytes), Samplerate()) : 0;
}

} // namespace trackfuse
