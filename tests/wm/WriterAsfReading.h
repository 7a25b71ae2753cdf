#pragma once
// Reads back the description objects of an ASF file with an independent
// little parser, for the writer's and the header rewriter's suites.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"

namespace trackfuse::wm::test {

struct Descriptor {
  uint16_t type = 0; // ASF's value type: 0 text, 1 bytes, 2 BOOL, 3 DWORD, 4 QWORD, 5 WORD
  std::vector<uint8_t> value;
  std::string Text() const; // a text value as UTF-8, without its NUL
};

struct Descriptions {
  int nContentObjects = 0;
  int nExtendedObjects = 0;
  // The Content Description Object's five fields in order (Title, Author,
  // Copyright, Description, Rating), as UTF-8, and their stored lengths.
  std::vector<std::string> fields;
  std::vector<uint16_t> fieldLengths;
  // The Extended Content Description Object's descriptors in order.
  std::vector<std::pair<std::string, Descriptor>> extended;
};
Descriptions ReadDescriptions(const trackfuse::test::Bytes& file);

// The File Properties Object's file size field.
uint64_t FilePropertiesFileSize(const trackfuse::test::Bytes& file);

// Fails the test unless the file size field is the file's and the Header
// Object's child count is the objects inside it.
void ExpectHeaderAddsUp(const trackfuse::test::Bytes& file);

} // namespace trackfuse::wm::test
