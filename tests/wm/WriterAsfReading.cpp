/*
 * Parses ASF bytes apart from the writer and checks that the sizes and counts in them agree.
 * AsfObjects splits the file, and the Read functions pick objects by GUID and copy little-endian
 * fields at fixed offsets into plain structs. The Expect functions compare those values with the
 * file itself; the data check runs the header check first. ExpectDecodesAsProbed takes a path
 * instead and leaves the judgement to ffmpeg and ffprobe. Nothing is kept between calls.
 */
#include "tests/wm/WriterAsfReading.h"
#include "tests/support/AsfFiles.h"
#include "tests/support/MediaTools.h"
#include "tests/support/Shell.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/common/Unicode.h"

namespace trackfuse::wm::test {

using namespace trackfuse::test;

namespace {

uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
// The upper half is widened before the shift, since a 16-bit value would be promoted to a signed
// int and could overflow.
uint32_t Le32(const uint8_t* p) { return Le16(p) | (uint32_t{Le16(p + 2)} << 16); }
uint64_t Le64(const uint8_t* p) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i)
    v = (v << 8) | p[i];
  return v;
}

std::string Utf8OfLe16(const uint8_t* p, size_t cb) {
  std::u16string text;
  // cb counts bytes; an odd last byte is ignored.
  for (size_t i = 0; i + 1 < cb; i += 2)
    text += static_cast<char16_t>(Le16(p + i));
  while (!text.empty() && text.back() == u'\0')
    text.pop_back();
  return Utf8FromUtf16(text);
}

} // namespace

std::string Descriptor::Text() const { return Utf8OfLe16(value.data(), value.size()); }

Descriptions ReadDescriptions(const Bytes& file) {
  Descriptions d;
  for (const AsfObject& object : AsfObjects(file)) {
    // An object starts with a 16-byte GUID and an 8-byte size, so its content begins at 24.
    const uint8_t* p = &file[object.offset + 24];
    const uint8_t* end = &file[object.offset] + object.size;
    // Ten bytes hold the five 16-bit lengths; the texts follow back to back in the same order.
    if (object.guid == kAsfContentDescription && end - p >= 10) {
      ++d.nContentObjects;
      const uint8_t* text = p + 10;
      for (int i = 0; i < 5; ++i) {
        const uint16_t cb = Le16(p + 2 * i);
        d.fieldLengths.push_back(cb);
        // A length that runs past the object yields a marker instead of a read. The position only
        // moves forward, so the later fields get the marker too.
        d.fields.push_back(text + cb <= end ? Utf8OfLe16(text, cb) : "<past the object>");
        text += cb;
      }
    }
    if (object.guid == kAsfExtendedContentDescription && end - p >= 2) {
      ++d.nExtendedObjects;
      const uint16_t n = Le16(p);
      p += 2;
      for (uint16_t i = 0; i < n && end - p >= 2; ++i) {
        const uint16_t cbName = Le16(p);
        // The 6 bytes are name length, type and value length. With a 10-byte name the type is at
        // 12, the value length at 14 and the value at 16.
        if (end - p < 6 + cbName) break;
        const std::string name = Utf8OfLe16(p + 2, cbName);
        Descriptor descriptor;
        descriptor.type = Le16(p + 2 + cbName);
        const uint16_t cbValue = Le16(p + 4 + cbName);
        p += 6 + cbName;
        // A cut-off value ends the list without its descriptor, so fewer entries than the stored
        // count can come back.
        if (end - p < cbValue) break;
        descriptor.value.assign(p, p + cbValue);
        p += cbValue;
        d.extended.emplace_back(name, descriptor);
      }
    }
  }
  return d;
}

uint64_t FilePropertiesFileSize(const Bytes& file) {
  for (const AsfObject& object : AsfObjects(file))
    if (object.guid == kAsfFileProperties && object.size >= 48)
      return Le64(&file[object.offset + 40]);
  return 0;
}

DataTally ReadDataTally(const Bytes& file) {
  DataTally tally;
  for (const AsfObject& object : AsfObjects(file)) {
    const uint8_t* p = &file[object.offset];
    if (object.guid == kAsfFileProperties && object.size >= 104) {
      tally.nFilePackets = Le64(p + 56);
      tally.cbPacket = Le32(p + 92); // the least size; the most is the same
    }
    // 50 bytes precede the packets: the 24-byte object header, a 16-byte file ID, the 8-byte
    // packet count and 2 reserved bytes.
    if (object.guid == kAsfData && object.size >= 50) {
      tally.dataOffset = object.offset;
      tally.cbData = object.size;
      tally.nDataPackets = Le64(p + 40);
    }
  }
  return tally;
}

void ExpectHeaderAddsUp(const Bytes& file) {
  EXPECT_EQ(FilePropertiesFileSize(file), file.size());
  size_t nChildren = 0;
  for (const AsfObject& o : AsfObjects(file))
    nChildren += o.offset < AsfHeaderSize(file);
  EXPECT_EQ(AsfHeaderChildCount(file), nChildren);
}

void ExpectDataAddsUp(const Bytes& file) {
  ExpectHeaderAddsUp(file);
  const DataTally tally = ReadDataTally(file);
  // The size stays 0 if no File Properties Object was read, and the sums below would then mean
  // nothing.
  ASSERT_GT(tally.cbPacket, 0u);
  EXPECT_EQ(tally.dataOffset + tally.cbData, file.size());
  // Ten packets of 3200 bytes, for example, need a size of 32050.
  EXPECT_EQ(tally.cbData, 50 + tally.nDataPackets * tally.cbPacket);
  EXPECT_EQ(tally.nFilePackets, tally.nDataPackets);
}

double ExpectDecodesAsProbed(const std::string& sPath, uint32_t nFrameSamples) {
  const std::string stderrText =
      Run("ffmpeg -v error -nostdin -i " + Quote(sPath) + " -f null - 2>&1").stdoutText;
  EXPECT_EQ(stderrText, "") << sPath;
  const ProbedStream probed = Ffprobe(sPath);
  const size_t cbFrame = size_t{2} * probed.channels;
  const double dDecoded =
      probed.sampleRate && cbFrame
          ? static_cast<double>(FfmpegDecode(sPath).size() / cbFrame) / probed.sampleRate
          : 0;
  // At 44100 Hz and 2048 samples the tolerance is 2049 / 44100 + 0.001, about 0.047 s. The max
  // keeps a probed rate of 0 from dividing by zero.
  EXPECT_NEAR(probed.durationSeconds, dDecoded,
              (nFrameSamples + 1.0) / std::max<uint32_t>(probed.sampleRate, 1) + 0.001)
      << sPath;
  return dDecoded;
}

} // namespace trackfuse::wm::test
