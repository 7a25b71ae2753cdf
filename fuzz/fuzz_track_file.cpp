// The track-file reader over arbitrary file contents.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Control/cd/DecCDA.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace trackfuse;
  static const std::string sPath = fuzz::ScratchDir::Get().File("Track01.cda");
  if (!fuzz::WriteWholeFile(sPath, data, size)) return 0;
  const std::optional<CdTrackFile> file = ReadCdTrackFile(sPath);
  if (!file) return 0;
  if (size < CdTrackFile::kBytes) std::abort();
  // What was read renders back to the bytes it came from.
  const auto bytes = file->Render();
  for (size_t i = 0; i < 36; ++i)
    if (bytes[i] != data[i]) std::abort();
  volatile int32_t sink = TrackStartOf(*file) + TrackLengthOf(*file);
  (void)sink;
  return 0;
}
