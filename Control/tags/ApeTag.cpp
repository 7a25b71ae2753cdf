#include "Control/tags/ApeTag.h"

#include <unistd.h>

#include <cstdint>
#include <cstring>

#include "Control/stream/mdlFunctions.h"
#include "platform/common/Endian.h"

namespace trackfuse {

namespace {

constexpr char kPreamble[] = "APETAGEX";
constexpr size_t kPreambleSize = 8;
constexpr int64_t kFooterSize = 32;
constexpr uint32_t kTagVersion = 1000;
// Value size and item flags.
constexpr size_t kItemFixedSize = 8;

// Reads cbWanted bytes at lOffset, all or nothing.
bool ReadAt(FileRecord& file, int64_t lOffset, void* pBuffer, int32_t cbWanted) {
  return FileSeek(file, lOffset, FILE_BEGIN) == lOffset &&
         FileRead(file, pBuffer, cbWanted) == cbWanted;
}

// The items of a tag block (the footer cut off), up to the first that runs
// past it.
std::vector<ApeTagItem> ParseItems(const std::vector<uint8_t>& block, uint32_t nItems) {
  std::vector<ApeTagItem> items;
  const char* const pBlock = reinterpret_cast<const char*>(block.data());
  size_t pos = 0;
  for (uint32_t i = 0; i < nItems; ++i) {
    // pos never passes the end of the block, so this unsigned subtraction cannot wrap; the checks
    // below keep that true for the next round.
    if (block.size() - pos < kItemFixedSize) break;
    const uint32_t cbValue = endian::GetLE32(block.data() + pos);
    const size_t keyStart = pos + kItemFixedSize;
    const size_t cbKey = strnlen(pBlock + keyStart, block.size() - keyStart);
    if (keyStart + cbKey == block.size()) break; // no zero byte ends the key
    const size_t valueStart = keyStart + cbKey + 1;
    if (cbValue > block.size() - valueStart) break;
    items.push_back({std::string(pBlock + keyStart, cbKey),
                     std::string(pBlock + valueStart, strnlen(pBlock + valueStart, cbValue))});
    // Steps by the declared size, not by the length of the text kept, so a value cut at its first
    // zero byte does not throw off the next item.
    pos = valueStart + cbValue;
  }
  return items;
}

void AppendLE32(std::vector<uint8_t>& out, uint32_t v) {
  uint8_t bytes[4];
  endian::PutLE32(bytes, v);
  out.insert(out.end(), bytes, bytes + 4);
}

} // namespace

std::vector<ApeTagItem> ReadApeTag(const std::string& sPath) {
  FileRecord file = FileOpen(sPath, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  if (!file.IsOpen()) return {};
  const int64_t cbFile = FileSize(file);
  uint8_t footer[kFooterSize];
  if (cbFile < kFooterSize || !ReadAt(file, cbFile - kFooterSize, footer, kFooterSize) ||
      std::memcmp(footer, kPreamble, kPreambleSize) != 0)
    return {};
  // The size counts the items and this footer. Without the cap below, a size larger than the file
  // would give a negative start offset.
  int64_t cbTag = endian::GetLE32(&footer[12]);
  if (cbTag > cbFile) cbTag = cbFile;
  if (cbTag <= kFooterSize) return {};
  std::vector<uint8_t> block(static_cast<size_t>(cbTag - kFooterSize));
  if (!ReadAt(file, cbFile - cbTag, block.data(), static_cast<int32_t>(block.size()))) return {};
  return ParseItems(block, endian::GetLE32(&footer[16]));
}

bool AppendApeTag(const std::string& sPath, const std::vector<ApeTagItem>& items) {
  std::vector<uint8_t> tag;
  for (const ApeTagItem& item : items) {
    // The key ends in a zero byte; the value has its size: a zero after it
    // would start a second value.
    AppendLE32(tag, static_cast<uint32_t>(item.sValue.size()));
    AppendLE32(tag, 0);
    tag.insert(tag.end(), item.sKey.begin(), item.sKey.end());
    tag.push_back(0);
    tag.insert(tag.end(), item.sValue.begin(), item.sValue.end());
  }
  const uint32_t cbTag = static_cast<uint32_t>(tag.size() + kFooterSize);
  tag.insert(tag.end(), kPreamble, kPreamble + kPreambleSize);
  AppendLE32(tag, kTagVersion);
  AppendLE32(tag, cbTag);
  AppendLE32(tag, static_cast<uint32_t>(items.size()));
  AppendLE32(tag, 0);
  tag.insert(tag.end(), 8, 0);

  FileRecord file = FileOpen(sPath, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, OPEN_ALWAYS);
  const int64_t cbEnd = file.IsOpen() ? FileSeek(file, 0, FILE_END) : -1;
  if (cbEnd < 0) return false;
  const bool bWritten = FileWrite(file, tag.data(), static_cast<int32_t>(tag.size())) ==
                            static_cast<int32_t>(tag.size()) &&
                        FileFlush(file) == 0;
  // A tag cut short is no tag: the file ends where it did (nothing is
  // pending after a failed write; the call leaves the failure's reason).
  if (!bWritten) (void)::ftruncate(file.Handle, static_cast<off_t>(cbEnd));
  return FileClose(file) == 0 && bWritten;
}

} // namespace trackfuse
