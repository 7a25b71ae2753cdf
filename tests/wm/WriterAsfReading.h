#pragma once
// Reads back the description objects of an ASF file with an independent
// little parser, for the writer's and the header rewriter's suites.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tests/support/TestFiles.h"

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

// What the header says of the data: the File Properties Object's packet
// count and packet size, the Data Object's place, size and packet count.
struct DataTally {
  uint64_t nFilePackets = 0;
  uint32_t cbPacket = 0;
  uint64_t dataOffset = 0;
  uint64_t cbData = 0;
  uint64_t nDataPackets = 0;
};
DataTally ReadDataTally(const trackfuse::test::Bytes& file);

// ExpectHeaderAddsUp, and the Data Object ends the file with the whole
// packets both counts give.
void ExpectDataAddsUp(const trackfuse::test::Bytes& file);

// Fails the test unless ffmpeg decodes the file without a word on stderr
// and ffprobe's duration is the decoded length (the decoder drops one
// frame of nFrameSamples); returns the decoded length in seconds.
double ExpectDecodesAsProbed(const std::string& sPath, uint32_t nFrameSamples = 2048);

} // namespace trackfuse::wm::test
