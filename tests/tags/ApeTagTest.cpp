// The APE tag reader on damaged tags: it never reads outside the tag's
// block, caps the block at the file, and keeps the items before the damage.
#include "Control/tags/ApeTag.h"

#include <gtest/gtest.h>

#include "tests/support/TestFiles.h"

namespace trackfuse::test {
namespace {

using namespace std::string_literals;

// Puts the low byte first whatever the host's byte order: 1000 becomes E8 03 00 00.
std::string Le32(uint32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i)
    s[static_cast<size_t>(i)] = static_cast<char>(v >> (8 * i));
  return s;
}

// cbValue is written as given, not checked against sValue, so a case can claim a longer value than
// it holds.
std::string Item(uint32_t cbValue, const std::string& sKey, const std::string& sValue) {
  return Le32(cbValue) + Le32(0) + sKey + '\0' + sValue;
}

// Comes to 32 bytes: 8 + 4 * 4 + 8.
std::string Footer(uint32_t cbTag, uint32_t nItems) {
  return "APETAGEX"s + Le32(1000) + Le32(cbTag) + Le32(nItems) + Le32(0) + std::string(8, '\0');
}

// Joins each item as key=value, so one comparison checks names, values and order.
std::vector<std::string> KeysOf(const std::string& sFileBytes) {
  TempDir dir;
  WriteFileBytes(dir.File("a.ape"), Bytes(sFileBytes.begin(), sFileBytes.end()));
  std::vector<std::string> keys;
  for (const ApeTagItem& item : ReadApeTag(dir.File("a.ape")))
    keys.push_back(item.sKey + "=" + item.sValue);
  return keys;
}

TEST(ApeTag, ADamagedTagYieldsTheItemsBeforeTheDamage) {
  const std::string audio(200, 'x');
  // a takes 12 bytes and b 11. The value of A ends in a zero byte that the reader is expected to
  // drop, as the cases want "A=1".
  const std::string a = Item(2, "A", "1\0"s), b = Item(1, "B", "2");
  // The tag size counts the footer as well: 23 + 32 = 55 for a + b.
  const auto size = [](const std::string& items) {
    return static_cast<uint32_t>(items.size() + 32);
  };
  struct Case {
    const char* what;
    std::string file;
    std::vector<std::string> keys;
  };
  // Damaged items keep the tag size true, so the damage itself is what gets tested: the B claiming
  // 99 bytes still takes 11, like b, and the B with no zero after its key takes 4 + 4 + 4 = 12.
  // The oversized block has no audio before it, so a block capped at the file starts exactly at A.
  const Case cases[] = {
      {"whole", audio + a + b + Footer(size(a + b), 2), {"A=1", "B=2"}},
      {"count past the items", audio + a + b + Footer(size(a + b), 1000), {"A=1", "B=2"}},
      {"value past the block", audio + a + Item(99, "B", "2") + Footer(size(a + b), 2), {"A=1"}},
      {"key without its end",
       audio + a + Le32(1) + Le32(0) + "BBBB" + Footer(size(a) + 12, 2),
       {"A=1"}},
      {"block larger than the file", a + b + Footer(0x7FFFFFFF, 2), {"A=1", "B=2"}},
      {"block smaller than a footer", audio + a + Footer(16, 1), {}},
      {"file smaller than a footer", "APETAGEX"s + Le32(1000), {}},
      {"another tag", audio + "TAG" + std::string(125, ' '), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(KeysOf(c.file), c.keys);
  }
}

TEST(ApeTag, WrittenTagsReadBack) {
  TempDir dir;
  const std::string path = dir.File("new.ape");
  ASSERT_TRUE(AppendApeTag(path, {{"Title", "Été"}, {"Year", ""}}));
  const std::vector<ApeTagItem> items = ReadApeTag(path);
  // Stops the test on a mismatch, since the lines below index into items.
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].sKey, "Title");
  EXPECT_EQ(items[0].sValue, "Été");
  // An empty value must come back as an item, not be left out.
  EXPECT_EQ(items[1].sValue, "");
  EXPECT_FALSE(AppendApeTag(dir.File("no/such/folder.ape"), {}));
}

} // namespace
} // namespace trackfuse::test
