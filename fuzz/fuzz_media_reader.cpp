// The media service's reader over arbitrary file contents: whatever
// libavformat makes of the bytes, opened, its header attributes read, its
// samples read to the end, and one seek into the middle.
//
// Input: one byte that chooses the file name's extension, then the file.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/log.h>
}

#include "fuzz/FuzzSupport.h"
#include "platform/common/Unicode.h"
#include "platform/wm/WmPtr.h"
#include "platform/wm/wmsdk.h"

namespace {

using namespace trackfuse;
using namespace trackfuse::wm;

// Aborting is what makes a broken expectation count as a crash, so the fuzzer keeps the input; the
// number printed is the value that broke it.
[[noreturn]] void Fail(const char* sWhat, unsigned long long a = 0) {
  std::fprintf(stderr, "fuzz_media_reader: %s (%llu)\n", sWhat, a);
  std::abort();
}

// Each attribute is fetched in two calls: the first, with null buffers, yields the lengths, and
// the second fills buffers of exactly those lengths, so a write past them shows under the address
// sanitizer.
void ReadAttributes(IWMSyncReader& reader) {
  WmPtr<IWMHeaderInfo3> header;
  if (reader.QueryInterface(IID_IWMHeaderInfo3, header.put_void()) != S_OK)
    Fail("no header interface");
  uint16_t n = 0;
  if (header->GetAttributeCountEx(kAllStreams, &n) != S_OK) Fail("no attribute count");
  for (uint16_t i = 0; i < n; ++i) {
    uint16_t cchName = 0;
    uint32_t cbValue = 0;
    WMT_ATTR_DATATYPE type{};
    if (header->GetAttributeByIndexEx(kAllStreams, i, nullptr, &cchName, &type, nullptr, nullptr,
                                      &cbValue) != S_OK)
      Fail("attribute lengths refused", i);
    std::vector<char16_t> name(cchName);
    std::vector<uint8_t> value(cbValue);
    if (header->GetAttributeByIndexEx(kAllStreams, i, name.data(), &cchName, &type, nullptr,
                                      value.data(), &cbValue) != S_OK)
      Fail("attribute refused", i);
    // Text is UTF-16, so its last two bytes must both be zero; even an empty text takes 2 bytes.
    // Testing cbValue < 2 first keeps both index expressions from wrapping below zero.
    if (type == WMT_TYPE_STRING && (cbValue < 2 || value[cbValue - 1] || value[cbValue - 2]))
      Fail("a text without its NUL", cbValue);
  }
}

// Samples until the end, at most nMaxCalls; each one's length inside its
// buffer, in whole frames, starting where the last one ended.
void ReadSamples(IWMSyncReader& reader, uint32_t cbFrame, size_t nMaxCalls) {
  // The first sample may start at any time, as it does after a seek, so tiling is checked only
  // from the second one on.
  bool bFirst = true;
  uint64_t expected = 0;
  for (size_t i = 0; i < nMaxCalls; ++i) {
    WmPtr<INSSBuffer> sample;
    uint64_t time = 0, duration = 0;
    uint32_t flags = 0, output = 0;
    const HRESULT hr =
        reader.GetNextSample(0, sample.put(), &time, &duration, &flags, &output, nullptr);
    if (hr == NS_E_NO_MORE_SAMPLES || hr == E_FAIL) {
      // Both results count as an end, and a repeated call must return the same one.
      if (reader.GetNextSample(0, sample.put(), &time, &duration, &flags, &output, nullptr) != hr)
        Fail("the end did not stay the end");
      return;
    }
    if (hr != S_OK) Fail("unexpected result", static_cast<uint32_t>(hr));
    uint8_t* data = nullptr;
    uint32_t cb = 0, cbMax = 0;
    if (sample->GetBufferAndLength(&data, &cb) != S_OK || sample->GetMaxLength(&cbMax) != S_OK)
      Fail("sample refused its bytes");
    // cbFrame must not be zero here, which the caller checks beforehand. Refusing cb == 0 also
    // keeps data[cb - 1] below valid.
    if (cb == 0 || cb > cbMax || cb % cbFrame) Fail("sample length", cb);
    // The volatile read of the first and last byte cannot be optimised away, so a buffer shorter
    // than its stated length is noticed.
    volatile uint8_t touch = data[0] ^ data[cb - 1];
    (void)touch;
    // A sample at 1000 lasting 200 obliges the next to start at exactly 1200; a gap and an overlap
    // both fail.
    if (!bFirst && time != expected) Fail("samples do not tile", time);
    bFirst = false;
    expected = time + duration;
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A static initialiser runs once per process, so the log level is set before the first input
  // only.
  static const bool bQuiet = (av_log_set_level(AV_LOG_QUIET), true);
  (void)bQuiet;
  if (size < 1) return 0;
  static const char* const kExtensions[] = {"wma", "mp3", "wmv", "bin", "m4a", "opus", "mka", "wv"};
  // The modulo maps any byte to an entry: 10 % 8 is 2, which gives "input.wmv".
  const std::string path = fuzz::ScratchDir::Get().File(
      std::string("input.") + kExtensions[data[0] % std::size(kExtensions)]);
  if (!fuzz::WriteWholeFile(path, data + 1, size - 1)) return 0;

  WmPtr<IWMSyncReader> reader;
  if (WMCreateSyncReader(nullptr, WMT_RIGHT_PLAYBACK, reader.put()) != S_OK) Fail("no reader");
  // Refusing arbitrary bytes is a normal outcome, so it ends the run without a failure.
  if (reader->Open(Utf16FromUtf8(path).c_str()) != S_OK) return 0;
  ReadAttributes(*reader);
  uint32_t nOutputs = 0;
  if (reader->GetOutputCount(&nOutputs) != S_OK) Fail("no output count");
  if (nOutputs == 0) return 0;
  WmPtr<IWMOutputMediaProps> props;
  if (reader->GetOutputProps(0, props.put()) != S_OK) Fail("no output props");
  uint32_t cbType = 0;
  if (props->GetMediaType(nullptr, &cbType) != S_OK) Fail("no media type size");
  // 64-bit elements align the record for the pointers inside it, and the size is rounded up: 90
  // bytes need 12 elements. The vector must outlive type, which points into it.
  std::vector<uint64_t> record((cbType + 7) / 8);
  auto* type = reinterpret_cast<WM_MEDIA_TYPE*>(record.data());
  if (props->GetMediaType(type, &cbType) != S_OK) Fail("no media type");
  const auto* wfx = reinterpret_cast<const WAVEFORMATEX*>(type->pbFormat);
  if (wfx->nBlockAlign == 0) Fail("no block size");

  // The cap bounds the time spent on a file that yields very many samples.
  ReadSamples(*reader, wfx->nBlockAlign, 3000);
  uint64_t duration = 0;
  WmPtr<IWMHeaderInfo3> header;
  reader->QueryInterface(IID_IWMHeaderInfo3, header.put_void());
  uint16_t cchName = 0;
  uint32_t cbValue = sizeof duration;
  WMT_ATTR_DATATYPE attrType{};
  // The result is not checked: if nothing is written, duration stays 0 and the seek goes to the
  // start. cbValue limits the write to eight bytes.
  header->GetAttributeByIndexEx(kAllStreams, 0, nullptr, &cchName, &attrType, nullptr,
                                reinterpret_cast<uint8_t*>(&duration), &cbValue);
  // A range length of 0 means up to the end of the file. A refused seek is accepted with either of
  // the two codes below.
  const HRESULT hr = reader->SetRange(duration / 2, 0);
  if (hr == S_OK)
    ReadSamples(*reader, wfx->nBlockAlign, 1000);
  else if (hr != E_FAIL && hr != NS_E_INVALID_REQUEST)
    Fail("seek result", uint32_t(hr));
  if (reader->Close() != S_OK) Fail("close refused");
  return 0;
}
