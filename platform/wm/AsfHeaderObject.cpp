/*
 * Loads the header at the front of an ASF file into memory and splits it into its child objects.
 * The fixed part is read first, since it holds the full size. The children are then walked in that
 * buffer by offset, without further file access.
 */
#include "platform/wm/AsfHeaderObject.h"

#include "platform/wm/AsfObjects.h"

namespace trackfuse::wm {

std::optional<std::vector<uint8_t>> ReadAsfHeaderObject(OutputFile& file, uint64_t cbFile) {
  std::vector<uint8_t> header(asf::kHeaderObjectFixedSize);
  if (cbFile < header.size() || !file.ReadAt(0, header.data(), header.size()) ||
      !asf::IsObject(header.data(), asf::kHeaderObject))
    return std::nullopt;
  const uint64_t cbHeader = asf::GetLE64(&header[16]);
  // Checked before the resize, so a bad size can neither force a huge allocation nor shrink the
  // buffer.
  if (cbHeader < header.size() || cbHeader > cbFile || cbHeader > asf::kMaxHeaderBytes)
    return std::nullopt;
  header.resize(static_cast<size_t>(cbHeader));
  if (!file.ReadAt(asf::kHeaderObjectFixedSize, &header[asf::kHeaderObjectFixedSize],
                   header.size() - asf::kHeaderObjectFixedSize))
    return std::nullopt;
  return header;
}

std::optional<std::vector<AsfChild>> AsfHeaderChildren(const std::vector<uint8_t>& header) {
  std::vector<AsfChild> children;
  for (size_t at = asf::kHeaderObjectFixedSize; at < header.size();) {
    if (header.size() - at < asf::kObjectHeaderSize) return std::nullopt;
    const uint64_t cbObject = asf::GetLE64(&header[at + 16]);
    // A size of 0 would keep the loop in place forever.
    if (cbObject < asf::kObjectHeaderSize || cbObject > header.size() - at) return std::nullopt;
    children.push_back({at, static_cast<size_t>(cbObject)});
    at += static_cast<size_t>(cbObject);
  }
  return children;
}

} // namespace trackfuse::wm
