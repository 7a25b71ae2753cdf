#include "platform/wm/AsfHeaderRewriter.h"

#include <algorithm>
#include <cstdint>

#include "platform/common/Endian.h"
#include "platform/wm/AsfHeaderObject.h"
#include "platform/wm/AsfObjects.h"

namespace trackfuse::wm {

namespace {

using Bytes = std::vector<uint8_t>;

// The new header: the muxer's description objects left out, ours in the
// place of the first of them (else after the File Properties Object), its
// size, count and the file's size set. Empty when the old one is not sound.
Bytes SplicedHeader(const Bytes& header, const AsfObjectRun& inserted, uint64_t cbFileTail) {
  const auto objects = AsfHeaderChildren(header);
  if (!objects) return {};
  Bytes children;
  uint32_t nChildren = 0;
  bool bInserted = false, bFileProperties = false;
  size_t filePropertiesAt = 0;
  auto insert = [&] {
    children.insert(children.end(), inserted.bytes.begin(), inserted.bytes.end());
    nChildren += inserted.nObjects;
    bInserted = true;
  };
  for (const AsfChild& child : *objects) {
    const uint8_t* object = &header[child.at];
    if (asf::IsObject(object, asf::kContentDescriptionObject) ||
        asf::IsObject(object, asf::kExtendedContentDescriptionObject)) {
      if (!bInserted) insert();
      continue;
    }
    if (asf::IsObject(object, asf::kFilePropertiesObject)) {
      if (bFileProperties || child.size < asf::kFilePropertiesFileSizeOffset + sizeof(uint64_t))
        return {};
      bFileProperties = true;
      filePropertiesAt = children.size();
    }
    children.insert(children.end(), object, object + child.size);
    ++nChildren;
  }
  if (!bFileProperties) return {};
  if (!bInserted) {
    const size_t after = filePropertiesAt + asf::GetLE64(&children[filePropertiesAt + 16]);
    children.insert(children.begin() + static_cast<long>(after), inserted.bytes.begin(),
                    inserted.bytes.end());
    nChildren += inserted.nObjects;
  }
  Bytes spliced(header.begin(), header.begin() + asf::kHeaderObjectFixedSize);
  spliced.insert(spliced.end(), children.begin(), children.end());
  asf::PutLE64(&spliced[16], spliced.size());
  endian::PutLE32(&spliced[24], nChildren);
  const size_t fileSizeAt =
      asf::kHeaderObjectFixedSize + filePropertiesAt + asf::kFilePropertiesFileSizeOffset;
  asf::PutLE64(&spliced[fileSizeAt], spliced.size() + cbFileTail);
  return spliced;
}

// Moves [from, end) to start at to, front first when it moves down and back
// first when it moves up, so no byte is overwritten before it is copied.
bool MoveTail(OutputFile& file, uint64_t from, uint64_t end, uint64_t to, size_t cbBlock) {
  if (to == from) return true;
  Bytes block(std::min<uint64_t>(cbBlock, std::max<uint64_t>(end - from, 1)));
  if (to < from) {
    for (uint64_t at = from; at < end;) {
      const size_t cb = static_cast<size_t>(std::min<uint64_t>(block.size(), end - at));
      if (!file.ReadAt(at, block.data(), cb) || !file.WriteAt(at - (from - to), block.data(), cb))
        return false;
      at += cb;
    }
    return true;
  }
  for (uint64_t at = end; at > from;) {
    const size_t cb = static_cast<size_t>(std::min<uint64_t>(block.size(), at - from));
    at -= cb;
    if (!file.ReadAt(at, block.data(), cb) || !file.WriteAt(at + (to - from), block.data(), cb))
      return false;
  }
  return true;
}

} // namespace

bool AsfHeaderRewriter::ReplaceDescriptions(const std::string& sPathUtf8,
                                            const std::vector<Attribute>& attributes,
                                            size_t cbBlock) {
  const auto file = OutputFile::OpenExisting(sPathUtf8);
  return file && ReplaceDescriptions(*file, attributes, cbBlock) && file->Close();
}

bool AsfHeaderRewriter::ReplaceDescriptions(OutputFile& file,
                                            const std::vector<Attribute>& attributes,
                                            size_t cbBlock) {
  const auto inserted = AsfDescriptionObjects::Build(attributes);
  uint64_t cbFile = 0;
  if (!inserted || cbBlock == 0 || !file.Size(cbFile)) return false;
  const auto header = ReadAsfHeaderObject(file, cbFile);
  if (!header) return false;
  const uint64_t cbHeader = header->size();
  const uint64_t cbTail = cbFile - cbHeader;
  const Bytes spliced = SplicedHeader(*header, *inserted, cbTail);
  if (spliced.empty()) return false;
  const uint64_t cbNewHeader = spliced.size();
  if (cbNewHeader > cbHeader) {
    // Claim the room first: a full disk then fails here, before any byte
    // has moved, and the file stays as it was.
    const Bytes zeros(static_cast<size_t>(cbNewHeader - cbHeader));
    if (!file.WriteAt(cbFile, zeros.data(), zeros.size())) {
      file.Truncate(cbFile);
      return false;
    }
  }
  if (!MoveTail(file, cbHeader, cbFile, cbNewHeader, cbBlock)) return false;
  if (cbNewHeader < cbHeader && !file.Truncate(cbNewHeader + cbTail)) return false;
  return file.WriteAt(0, spliced.data(), spliced.size());
}

} // namespace trackfuse::wm
