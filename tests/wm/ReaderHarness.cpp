/*
 * Wraps the reader's COM-style calls so that tests get plain values: a format, collected PCM or a
 * list of attributes. A test creates a reader, opens a path, may choose an output format, and then
 * reads samples or attributes. Status codes that a test may want to judge are returned, while
 * breaches of the calling protocol are recorded as test failures on the spot. Those checks use
 * EXPECT, because ASSERT cannot be used in functions that return a value.
 */
#include "tests/wm/ReaderHarness.h"

#include <cstring>

#include <gtest/gtest.h>

#include "platform/common/Unicode.h"

namespace trackfuse::test {

using namespace wm;

WmPtr<IWMSyncReader> NewReader() {
  WmPtr<IWMSyncReader> reader;
  EXPECT_EQ(WMCreateSyncReader(nullptr, WMT_RIGHT_PLAYBACK, reader.put()), S_OK);
  return reader;
}

HRESULT OpenPath(IWMSyncReader& reader, const std::string& sPathUtf8) {
  // The converted path is a temporary that lives until Open returns.
  return reader.Open(Utf16FromUtf8(sPathUtf8).c_str());
}

WAVEFORMATEX FormatOf(IWMOutputMediaProps& props) {
  uint32_t cb = 0;
  EXPECT_EQ(props.GetMediaType(nullptr, &cb), S_OK);
  // The first call gave only the size. Words of 64 bits give the record the alignment its pointers
  // need, and the count is rounded up: 90 bytes take 12 words.
  std::vector<uint64_t> record((cb + 7) / 8);
  auto* type = reinterpret_cast<WM_MEDIA_TYPE*>(record.data());
  EXPECT_EQ(props.GetMediaType(type, &cb), S_OK);
  EXPECT_TRUE(type->majortype == WMMEDIATYPE_Audio);
  EXPECT_TRUE(type->subtype == WMMEDIASUBTYPE_PCM);
  WAVEFORMATEX wfx{};
  // pbFormat points into the record, which is freed on return, so the format is copied out.
  std::memcpy(&wfx, type->pbFormat, sizeof wfx);
  return wfx;
}

HRESULT ChooseFormat(IWMSyncReader& reader, uint32_t nOutput, uint32_t nFormat) {
  WmPtr<IWMOutputMediaProps> props;
  const HRESULT hr = reader.GetOutputFormat(nOutput, nFormat, props.put());
  // Without props there is nothing to set, so the caller gets the code of the first step, such as
  // that for a format number out of range.
  if (hr != S_OK) return hr;
  return reader.SetOutputProps(nOutput, props.get());
}

ReadResult ReadSamples(IWMSyncReader& reader, size_t nCalls, uint16_t wStreamNum) {
  ReadResult result;
  uint64_t expectedTime = 0;
  for (size_t i = 0; i < nCalls; ++i) {
    WmPtr<INSSBuffer> sample;
    uint64_t time = 0, duration = 0;
    // These start at values that a correct call must replace, so an output the reader forgets to
    // fill in is noticed.
    uint32_t flags = 1, output = 99;
    uint16_t stream = 99;
    result.end =
        reader.GetNextSample(wStreamNum, sample.put(), &time, &duration, &flags, &output, &stream);
    // The samples gathered so far are kept along with the code that ended the reading. If all
    // nCalls succeed, end stays S_OK, and that is how ReadToEnd recognizes a reading that did not
    // end.
    if (result.end != S_OK) return result;
    uint8_t* data = nullptr;
    uint32_t cb = 0;
    EXPECT_EQ(sample->GetBufferAndLength(&data, &cb), S_OK);
    // The bytes are copied because the buffer is released when sample goes out of scope at the end
    // of this pass.
    result.pcm.insert(result.pcm.end(), data, data + cb);
    if (result.nSamples == 0)
      result.firstTime = time;
    else if (time != expectedTime)
      result.bContiguous = false;
    // A sample at 0 lasting 100 must be followed by one at exactly 100; a gap or an overlap clears
    // bContiguous. The first sample has no predecessor and only sets firstTime.
    expectedTime = result.endTime = time + duration;
    if (flags != 0) result.bFlagsZero = false;
    // Outputs count from 0 and streams from 1, so output 0 must report stream 1.
    EXPECT_EQ(stream, output + 1);
    result.outputs.push_back(output);
    ++result.nSamples;
  }
  return result;
}

ReadResult ReadToEnd(IWMSyncReader& reader, uint16_t wStreamNum) {
  const ReadResult result = ReadSamples(reader, 1'000'000, wStreamNum);
  if (result.end == S_OK) ADD_FAILURE() << "reading did not end";
  return result;
}

std::string AttributeRead::Text() const {
  std::u16string text(value.size() / 2, u'\0');
  std::memcpy(text.data(), value.data(), text.size() * 2);
  // One terminating zero is dropped if present, so values stored with and without it give the same
  // text.
  if (!text.empty() && text.back() == u'\0') text.pop_back();
  return Utf8FromUtf16(text);
}

uint64_t AttributeRead::Number() const {
  uint64_t v = 0;
  // Values shorter than 8 bytes fill the low bytes of the zeroed result, given a little-endian
  // machine; of longer ones just the first 8 bytes count.
  std::memcpy(&v, value.data(), std::min<size_t>(value.size(), sizeof v));
  return v;
}

std::vector<AttributeRead> ReadAttributes(IWMSyncReader& reader) {
  std::vector<AttributeRead> all;
  WmPtr<IWMHeaderInfo3> header;
  EXPECT_EQ(reader.QueryInterface(IID_IWMHeaderInfo3, header.put_void()), S_OK);
  if (!header) return all;
  uint16_t n = 0;
  EXPECT_EQ(header->GetAttributeCountEx(kAllStreams, &n), S_OK);
  for (uint16_t i = 0; i < n; ++i) {
    uint16_t cchName = 0;
    uint32_t cbValue = 0;
    WMT_ATTR_DATATYPE type{};
    // The first call passes null buffers and gets the lengths, the second fills buffers of that
    // size. Both must report the same type.
    EXPECT_EQ(header->GetAttributeByIndexEx(kAllStreams, i, nullptr, &cchName, &type, nullptr,
                                            nullptr, &cbValue),
              S_OK);
    std::u16string name(cchName, u'\0');
    AttributeRead read;
    read.value.resize(cbValue);
    EXPECT_EQ(header->GetAttributeByIndexEx(kAllStreams, i, name.data(), &cchName, &read.type,
                                            nullptr, read.value.data(), &cbValue),
              S_OK);
    EXPECT_EQ(read.type, type);
    // The reported name length can include the terminating zero, so the name is cut at the first
    // one; otherwise comparisons in FindAttribute would fail.
    name.resize(std::char_traits<char16_t>::length(name.c_str()));
    read.name = Utf8FromUtf16(name);
    all.push_back(std::move(read));
  }
  return all;
}

// The result points into the given vector, so that must outlive it. Of several attributes with the
// same name the first is returned, and null means there is none.
const AttributeRead* FindAttribute(const std::vector<AttributeRead>& all, const std::string& name) {
  for (const AttributeRead& a : all)
    if (a.name == name) return &a;
  return nullptr;
}

} // namespace trackfuse::test
