#pragma once
// Drives the media service's writer as its encoder user does: a codec format
// from the codec lists, a one-stream profile, the PCM input that matches,
// text attributes, blocks through AllocateSample and WriteSample.

#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "platform/wm/WmPtr.h"
#include "platform/wm/wmsdk.h"
#include "tests/support/TestFiles.h"

namespace trackfuse::wm::test {

using trackfuse::test::Bytes;

// One entry of the codec lists, as the lists describe it.
struct ListedFormat {
  uint32_t codecIndex = 0;
  uint32_t formatIndex = 0;
  std::string encoder; // FFmpeg's name for the codec ("wmav2")
  std::string description;
  uint32_t bitrate = 0;
  uint32_t sampleRate = 0; // read back from the description
  uint16_t channels = 0;
};
inline void PrintTo(const ListedFormat& f, std::ostream* os) {
  *os << f.encoder << " " << f.description;
}
// Every format of every audio codec, in list order.
std::vector<ListedFormat> AllListedFormats();
// "wmav2_128kbps_44kHz_stereo".
std::string TestNameOf(const ListedFormat& format);

WmPtr<IWMCodecInfo2> CodecInfo();

struct PcmInput {
  uint32_t rate = 44100;
  uint16_t channels = 2;
  uint16_t bits = 16;
  uint32_t BlockAlign() const { return uint32_t{channels} * bits / 8; }
};

// A writer set up up to BeginWriting (not called): profile, file name and
// the input format (any, listed or not); null (and a test failure) when a
// step fails.
WmPtr<IWMWriter> PreparedWriter(const std::string& sPath, uint32_t codecIndex, uint32_t formatIndex,
                                const PcmInput& input);

// Adds a text attribute as the encoder does (type text, the NUL counted).
HRESULT AddText(IWMWriter& writer, const std::u16string& name, const std::u16string& text);

// Writes pcm in blocks of cbBlock bytes; the first failing result, else 0.
HRESULT WriteBlocks(IWMWriter& writer, const Bytes& pcm, uint32_t cbBlock = 8192);

struct WriteRun {
  HRESULT begin = E_FAIL;
  HRESULT write = E_FAIL;
  HRESULT end = E_FAIL;
  bool Ok() const { return begin == S_OK && write == S_OK && end == S_OK; }
};
using TextAttributes = std::vector<std::pair<std::u16string, std::u16string>>;
// The whole run: prepared writer, attributes, BeginWriting, blocks, EndWriting.
WriteRun WriteWma(const std::string& sPath, uint32_t codecIndex, uint32_t formatIndex,
                  const PcmInput& input, const Bytes& pcm, const TextAttributes& texts = {});

// The seven texts the encoder writes, with non-ASCII letters.
TextAttributes SevenTexts();

} // namespace trackfuse::wm::test
