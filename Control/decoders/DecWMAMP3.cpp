/*
 * Decodes files with the Windows Media synchronous reader into 16-bit PCM. The reader is created
 * on demand and kept from file to file. Opening picks an output format, sets the range, reads the
 * header into tags, duration and bitrate, and decodes one sample ahead. Read copies out of that
 * current sample and calls FetchSample when it is used up; a seek moves the range and fetches
 * afresh. Sample_, SampleBytes_, SampleLength_ and SampleOffset_ describe one buffer and must
 * change together.
 */
#include "Control/decoders/DecWMAMP3.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "Control/decoders/WmAttributeValue.h"
#include "Control/stream/mdlFunctions.h"
#include "platform/common/Unicode.h"
#include "platform/wm/WmMediaType.h"

namespace trackfuse {

namespace {

using wm::Succeeded;

// Header attributes read as tags, compared as they are spelled.
struct TagAttribute {
  std::string_view sAttribute;
  const char* szTag;
};
// Two attributes lead to "artist". A file with both adds both, in the order its header lists them,
// not the order of this table.
constexpr TagAttribute kTagAttributes[] = {
    {"Author", "artist"},       {"WM/AlbumArtist", "artist"}, {"WM/AlbumTitle", "album"},
    {"WM/Genre", "genre"},      {"Title", "title"},           {"WM/TrackNumber", "tracknumber"},
    {"Description", "comment"}, {"WM/Year", "year"},
};

// 10000 units of 100 ns make a millisecond: 15000000 becomes 1500.
int64_t RoundedMs(uint64_t t100ns) { return RoundHalfEven(static_cast<double>(t100ns) / 10000.0); }

} // namespace

DecWMAMP3::DecWMAMP3() = default;

// A failure is not remembered, so each later open tries again to create the reader.
bool DecWMAMP3::ReaderReady() {
  if (Reader_) return true;
  // A missing service, or one without its exports, leaves no reader;
  // OpenSource reports it.
  try {
    if (binder_.Available() && !Succeeded(binder_.CreateSyncReader(Reader_.put()))) Reader_.reset();
  } catch (const ComponentError&) {
    Reader_.reset();
  }
  return static_cast<bool>(Reader_);
}

DecWMAMP3::~DecWMAMP3() {
  CloseSource();
  // The reader's code lives in the library: release it before unloading.
  Sample_.reset();
  Reader_.reset();
  binder_.Unload();
}

int32_t DecWMAMP3::OpenSource(const std::string& Source) {
  if (!ReaderReady()) return DECWMA_NO_READER;
  CloseSource();
  if (!Succeeded(Reader_->Open(Utf16FromUtf8(Source).c_str()))) return DECWMA_CANT_OPEN;
  // The output format is chosen before the first sample is decoded. The range names stream 1 from
  // frame 0, where a count of 0 means up to the end.
  if (!SelectOutput() || !Succeeded(Reader_->SetRangeByFrame(1, 0, 0)) || !ReadHeader()) {
    // Closed directly, because IsOpen_ is still false and CloseSource would return before reaching
    // the reader.
    Reader_->Close();
    Tags_.ClearTags();
    return DECWMA_UNUSABLE;
  }
  // Set before the first fetch, so that CloseSource does its full work if that fetch fails.
  IsOpen_ = true;
  AtEnd_ = false;
  SampleTime_ = 0;
  // A header that promises sound of which nothing decodes is a damaged file,
  // not an empty one: refused here rather than joined as silence.
  if (!FetchSample() && Duration100ns_ > 0) {
    CloseSource();
    return DECWMA_UNUSABLE;
  }
  return STRM_OK;
}

// Takes the first format that fits, output by output. An output whose formats cannot be counted is
// passed over rather than failing the open.
bool DecWMAMP3::SelectOutput() {
  uint32_t cOutputs = 0;
  if (!Succeeded(Reader_->GetOutputCount(&cOutputs))) return false;
  for (uint32_t i = 0; i < cOutputs; ++i) {
    uint32_t cFormats = 0;
    if (!Succeeded(Reader_->GetOutputFormatCount(i, &cFormats))) continue;
    for (uint32_t j = 0; j < cFormats; ++j)
      if (TryOutputFormat(i, j)) return true;
  }
  return false;
}

bool DecWMAMP3::TryOutputFormat(uint32_t i, uint32_t j) {
  wm::WmPtr<wm::IWMOutputMediaProps> props;
  if (!Succeeded(Reader_->GetOutputFormat(i, j, props.put()))) return false;
  wm::WmMediaType type;
  if (!type.FetchFrom(*props)) return false;
  const std::optional<WAVEFORMATEX> wfx = type.PcmFormat();
  if (!wfx) return false;
  // Overwritten by each PCM candidate, even one then turned down for its width, so the value
  // counts only after a true result.
  StreamFormat_ = *wfx;
  if (StreamFormat_.wBitsPerSample != 16) return false;
  props->SetMediaType(type.Record());
  Reader_->SetOutputProps(i, props.get());
  return true;
}

bool DecWMAMP3::ReadHeader() {
  // Cleared first, so a file that lacks one of these attributes does not show the previous file's
  // value.
  Tags_.ClearTags();
  Duration100ns_ = 0;
  BitrateAttr_ = 0;
  wm::WmPtr<wm::IWMHeaderInfo3> header;
  if (!Succeeded(Reader_->QueryInterface(wm::IID_IWMHeaderInfo3, header.put_void()))) return false;
  uint16_t cAttributes = 0;
  if (!Succeeded(header->GetAttributeCountEx(wm::kAllStreams, &cAttributes))) return false;
  for (uint16_t wIndex = 0; wIndex < cAttributes; ++wIndex)
    TakeAttribute(*header, wIndex);
  return true;
}

// Asks twice: the first call, without buffers, yields the lengths of name and value, the second
// fills buffers of that size. An attribute that fails either call is skipped and the rest of the
// header is still read.
void DecWMAMP3::TakeAttribute(wm::IWMHeaderInfo3& header, uint16_t wIndex) {
  uint16_t cchName = 0;
  uint32_t cbValue = 0;
  wm::WMT_ATTR_DATATYPE type{};
  if (!Succeeded(header.GetAttributeByIndexEx(wm::kAllStreams, wIndex, nullptr, &cchName, &type,
                                              nullptr, nullptr, &cbValue)))
    return;
  std::u16string name(cchName, u'\0');
  WmAttributeValue value{type, std::vector<uint8_t>(cbValue)};
  if (!Succeeded(header.GetAttributeByIndexEx(wm::kAllStreams, wIndex, name.data(), &cchName,
                                              &value.type, nullptr, value.bytes.data(), &cbValue)))
    return;
  // Trims to the length the second call reports and never grows past what was allocated.
  value.bytes.resize(std::min<size_t>(cbValue, value.bytes.size()));
  // Cut at the first null: a terminator kept in the name would make every comparison below fail.
  const std::string sName = Utf8FromUtf16(std::u16string_view(name).substr(0, name.find(u'\0')));

  if (sName == "Duration") {
    if (auto v = value.Number()) Duration100ns_ = *v;
  } else if (sName == "Bitrate") {
    if (auto v = value.Number()) BitrateAttr_ = static_cast<int32_t>(*v);
  } else {
    for (const TagAttribute& t : kTagAttributes)
      if (sName == t.sAttribute) Tags_.AddTag(t.szTag, value.Text());
  }
}

// Replaces the current sample with the next one. On failure the buffer is left empty, so Read
// finds nothing to copy, and SampleTime_ keeps the time of the last sample decoded.
bool DecWMAMP3::FetchSample() {
  // Released first, so the reader may reuse its memory.
  Sample_.reset();
  SampleBytes_ = nullptr;
  SampleLength_ = SampleOffset_ = 0;
  wm::WmPtr<wm::INSSBuffer> sample;
  uint64_t cnsTime = 0, cnsDuration = 0;
  uint32_t dwFlags = 0, dwOutput = 0;
  const wm::HRESULT hr =
      Reader_->GetNextSample(0, sample.put(), &cnsTime, &cnsDuration, &dwFlags, &dwOutput, nullptr);
  if (!Succeeded(hr)) {
    // Only running out of samples marks the end; any other error returns false with AtEnd_ false.
    AtEnd_ = hr == wm::NS_E_NO_MORE_SAMPLES;
    return false;
  }
  uint8_t* pData = nullptr;
  uint32_t cbData = 0;
  if (!Succeeded(sample->GetBufferAndLength(&pData, &cbData))) return false;
  SampleTime_ = cnsTime;
  // SampleBytes_ points into this buffer and is valid only as long as Sample_ holds it.
  Sample_ = std::move(sample);
  SampleBytes_ = pData;
  SampleLength_ = static_cast<int32_t>(std::min<uint32_t>(cbData, INT32_MAX));
  return true;
}

int32_t DecWMAMP3::Read(void* pBuffer, int32_t cBytes, int32_t& cBytesRead) {
  cBytesRead = 0;
  if (!IsOpen_ || cBytes < 0 || (cBytes > 0 && !pBuffer)) return STRM_END;
  auto* p = static_cast<uint8_t*>(pBuffer);
  // A request may span samples: with 96 bytes left and 200 wanted, it copies 96, fetches, then
  // copies 104. A sample of length 0 just leads to another fetch.
  while (cBytesRead < cBytes) {
    const int32_t cbTake = std::min(cBytes - cBytesRead, SampleLength_ - SampleOffset_);
    if (cbTake > 0) {
      std::memcpy(p + cBytesRead, SampleBytes_ + SampleOffset_, static_cast<size_t>(cbTake));
      SampleOffset_ += cbTake;
      cBytesRead += cbTake;
    }
    // Fetches only when bytes are still missing, so a request that exactly empties the sample
    // returns STRM_OK. A decoding error ends the stream just as the end of data does, and
    // cBytesRead keeps what was copied before.
    if (cBytesRead < cBytes && !FetchSample()) return STRM_END;
  }
  return STRM_OK;
}

int32_t DecWMAMP3::SeekTo(int32_t Value, int32_t Mode) {
  if (!IsOpen_) return DECWMA_OUT_OF_RANGE;
  const double dDurationMs = static_cast<double>(Duration());
  // A file without a known length can only start again.
  if (Duration100ns_ == 0 && Value != 0) return DECWMA_OUT_OF_RANGE;
  double dStart = 0;
  if (Mode == SEEK_PERCENT) {
    if (Value < 0 || Value > 100) return DECWMA_OUT_OF_RANGE;
    // For 240 s (2400000000 units) and 25 percent: 2400 ms per percent, times 25 is 60000 ms, or
    // 600000000 units.
    dStart = Value * (static_cast<double>(Duration100ns_) / 10000.0 / 100.0) * 10000.0;
  } else if (Mode == SEEK_SECONDS) {
    if (Value < 0 || Value > dDurationMs / 1000.0) return DECWMA_OUT_OF_RANGE;
    // Zero skips the division, which would be 0/0 for a file without a known length. Otherwise
    // seconds become a percentage first: 60 of 240 s is 25.
    if (Value > 0) {
      const double p = Value / (dDurationMs / 1000.0) * 100.0;
      dStart = static_cast<double>(Duration100ns_) / 10000.0 / 100.0 * p * 10000.0;
    }
  } else {
    return DECWMA_OUT_OF_RANGE;
  }
  if (!Succeeded(Reader_->SetRange(static_cast<uint64_t>(dStart), 0))) return DECWMA_OUT_OF_RANGE;
  AtEnd_ = false;
  // Drops the sample from the old position and decodes at the new one. Its result is not passed
  // on: a seek that leaves nothing to decode still returns STRM_OK, and the next Read reports the
  // end.
  FetchSample();
  return STRM_OK;
}

// Closes the file but keeps the reader for the next open. The sample is released before the reader
// is closed.
int32_t DecWMAMP3::CloseSource() {
  if (!Reader_) return DECWMA_NO_READER;
  if (!IsOpen_) return DECWMA_CANT_OPEN;
  Sample_.reset();
  Reader_->Close();
  IsOpen_ = false;
  AtEnd_ = false;
  SampleBytes_ = nullptr;
  SampleLength_ = SampleOffset_ = 0;
  Tags_.ClearTags();
  return STRM_OK;
}

// The start time of the current sample, so it advances by whole samples and not with the bytes
// Read has taken.
int32_t DecWMAMP3::Position() const { return ClampToInt32(RoundedMs(SampleTime_)); }

int32_t DecWMAMP3::Duration() const { return ClampToInt32(RoundedMs(Duration100ns_)); }

} // namespace trackfuse
