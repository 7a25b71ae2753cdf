#pragma once
// ASF (WMA) files for the suites: the objects of a file, read with a little
// parser of our own.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/TestFiles.h"

namespace trackfuse::test {

// A top-level object of an ASF header, read with an independent little
// parser: its GUID as text ("75B22633-668E-11CF-A6D9-00AA0062CE6C"), where
// it starts in the file and its size.
struct AsfObject {
  std::string guid;
  size_t offset = 0;
  uint64_t size = 0;
};
// The Header Object's children in file order, then the objects after the
// header; stops at the first bytes that are not a whole object.
std::vector<AsfObject> AsfObjects(const Bytes& file);
// The Header Object's own size and child count (0 when not ASF).
uint64_t AsfHeaderSize(const Bytes& file);
uint32_t AsfHeaderChildCount(const Bytes& file);
// The GUIDs of the ASF objects the suites look at.
inline constexpr const char* kAsfFileProperties = "8CABDCA1-A947-11CF-8EE4-00C00C205365";
inline constexpr const char* kAsfContentDescription = "75B22633-668E-11CF-A6D9-00AA0062CE6C";
inline constexpr const char* kAsfExtendedContentDescription =
    "D2D0A440-E307-11D2-97F0-00A0C95EA850";
inline constexpr const char* kAsfData = "75B22636-668E-11CF-A6D9-00AA0062CE6C";

} // namespace trackfuse::test
