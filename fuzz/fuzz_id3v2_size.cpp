// The ID3v2 size reader over any bytes at the start of a file, and a tag
// written over what it found: the bytes after the old tag must come through
// untouched, behind a tag that reads back at the size written.
//
// Input: the file. Its first byte also picks the record written.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Control/tags/mdlID3Tags.h"
#include "fuzz/FuzzSupport.h"

namespace {

using namespace trackfuse;

[[noreturn]] void Fail(const char* sWhat, long long a = 0, long long b = 0) {
  std::fprintf(stderr, "fuzz_id3v2_size: %s (%lld, %lld)\n", sWhat, a, b);
  std::abort();
}

std::vector<uint8_t> ReadBack(const std::string& sPath) {
  std::ifstream in(sPath, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), {});
}

int64_t TagSizeIn(const std::string& sPath) {
  FileRecord file = FileOpen(sPath, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  if (!file.IsOpen()) Fail("cannot open the scratch file");
  return ID3v2TagSize(file, 0);
}

TagRecord RecordFor(uint8_t choice) {
  TagRecord tags;
  switch (choice % 3) {
  case 1:
    tags.Title = "Ŝtelo 日本";
    tags.Genre = "rock";
    break;
  case 2:
    tags.Comment = std::string(3000, 'c');
    break;
  default:
    break;
  }
  return tags;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string sPath = fuzz::ScratchDir::Get().File("in.mp3");
  if (!fuzz::WriteWholeFile(sPath, data, size)) Fail("cannot write the scratch file");
  const int64_t cbOld = TagSizeIn(sPath);
  if (cbOld != 0 && (cbOld < 10 || cbOld > static_cast<int64_t>(size)))
    Fail("tag size outside the file", cbOld, static_cast<long long>(size));

  if (!WriteID3v2(sPath, RecordFor(size ? data[0] : 0))) Fail("tag not written");
  const std::vector<uint8_t> after = ReadBack(sPath);
  const int64_t cbNew = TagSizeIn(sPath);
  if (cbNew < 2058 && cbNew != cbOld) Fail("new tag size", cbNew, cbOld);
  const auto cbKept = size - static_cast<size_t>(cbOld);
  if (after.size() != static_cast<size_t>(cbNew) + cbKept)
    Fail("file size after the write", static_cast<long long>(after.size()), cbNew);
  if (cbKept && std::memcmp(after.data() + cbNew, data + cbOld, cbKept) != 0)
    Fail("bytes after the tag changed", cbNew, cbOld);
  return 0;
}
