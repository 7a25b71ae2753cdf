#pragma once
// Drives the media service's reader the way its users do: open by UTF-8
// path, formats by their records, samples to the end, attributes with the
// two-call protocol.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/wm/WmPtr.h"
#include "platform/wm/wmsdk.h"
#include "tests/support/TestFiles.h"

namespace trackfuse::test {

using wm::HRESULT;

wm::WmPtr<wm::IWMSyncReader> NewReader();
HRESULT OpenPath(wm::IWMSyncReader& reader, const std::string& sPathUtf8);

// The PCM format a props object describes.
WAVEFORMATEX FormatOf(wm::IWMOutputMediaProps& props);
// Chooses format nFormat of output nOutput for delivery.
HRESULT ChooseFormat(wm::IWMSyncReader& reader, uint32_t nOutput, uint32_t nFormat);

struct ReadResult {
  Bytes pcm;
  size_t nSamples = 0;
  HRESULT end = 0;         // what ended the reading
  uint64_t firstTime = 0;  // of the first sample
  bool bContiguous = true; // every sample starts where the one before ended
  bool bFlagsZero = true;
  std::vector<uint32_t> outputs; // output numbers the samples came from
  uint64_t endTime = 0;          // time + duration of the last sample
};
// GetNextSample(wStreamNum) until it fails (a failure of the test when that
// takes more than a million calls).
ReadResult ReadToEnd(wm::IWMSyncReader& reader, uint16_t wStreamNum = 0);
// At most nCalls samples, fewer when the reading ends.
ReadResult ReadSamples(wm::IWMSyncReader& reader, size_t nCalls, uint16_t wStreamNum = 0);

struct AttributeRead {
  std::string name; // UTF-8
  wm::WMT_ATTR_DATATYPE type;
  Bytes value;
  std::string Text() const; // a string attribute's UTF-8 text
  uint64_t Number() const;  // a DWORD, BOOL or QWORD attribute's value
};
// The file's attributes (stream kAllStreams), each read with null buffers
// first for the lengths.
std::vector<AttributeRead> ReadAttributes(wm::IWMSyncReader& reader);
const AttributeRead* FindAttribute(const std::vector<AttributeRead>& all, const std::string& name);

} // namespace trackfuse::test
