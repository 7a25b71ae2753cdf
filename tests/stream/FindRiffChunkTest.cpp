/*
 * Builds small WAVE images byte by byte and checks where FindRiffChunk says a chunk's contents
 * start and how large the chunk declares itself. Chunk, Form and Ds64 nest: each returns finished
 * bytes that go into the body of an enclosing one, and a header may declare a size other than what
 * is stored. The table test writes each image to disk and looks one id up, with offset 0 and size
 * 0 meaning not found. The other tests cover a missing file, a folder, a sparse file with offsets
 * past 2 GiB, and the mmio calls that descend into forms, lists and chunks.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "Control/stream/mdlFunctions.h"
#include "platform/mmio/mmio.h"
#include "tests/support/TestFiles.h"

namespace trackfuse {
namespace {

using test::Bytes;
using test::Concat;
using test::TempDir;

void Append(Bytes& out, const Bytes& more) { out.insert(out.end(), more.begin(), more.end()); }

void AppendLE32(Bytes& out, uint32_t v) {
  for (int i = 0; i < 4; ++i)
    out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A chunk header with any declared size, then the contents actually stored
// (padded to even unless told otherwise).
Bytes Chunk(const std::string& id, uint32_t cbDeclared, const Bytes& contents, bool bPad = true) {
  // The id is copied as it is, so callers must pass exactly four characters; "fmt " needs its
  // trailing blank.
  Bytes out(id.begin(), id.end());
  AppendLE32(out, cbDeclared);
  Append(out, contents);
  // The pad byte is not counted in the declared size: a junk chunk of 3 bytes declares 3 but
  // occupies 4, so the next header starts at an even offset.
  if (bPad && contents.size() % 2) out.push_back(0);
  return out;
}
Bytes Chunk(const std::string& id, const Bytes& contents) {
  return Chunk(id, static_cast<uint32_t>(contents.size()), contents);
}

constexpr uint32_t kSizeFromBody = 1; // never a real form size here: 1 < 4
Bytes Form(const std::string& riffId, const std::string& type, const Bytes& body,
           uint32_t cbDeclared = kSizeFromBody) {
  Bytes out(riffId.begin(), riffId.end());
  // A form's size counts its four type characters but not the 8 bytes of id and size: a body of 42
  // bytes declares 46.
  AppendLE32(out,
             cbDeclared == kSizeFromBody ? static_cast<uint32_t>(body.size() + 4) : cbDeclared);
  out.insert(out.end(), type.begin(), type.end());
  Append(out, body);
  return out;
}

void AppendLE64(Bytes& out, uint64_t v) {
  AppendLE32(out, static_cast<uint32_t>(v));
  AppendLE32(out, static_cast<uint32_t>(v >> 32));
}

// An RF64 ds64 chunk: form, data and sample sizes, then a table of other
// chunks' sizes.
Bytes Ds64(uint64_t cbData, const std::vector<std::pair<std::string, uint64_t>>& table = {}) {
  Bytes contents;
  // The three sizes and the table count take 28 bytes, so with its header the chunk is 36 bytes
  // long; each table entry adds 12. The expected RF64 offsets are built on these numbers.
  AppendLE64(contents, 0x123456789);
  AppendLE64(contents, cbData);
  AppendLE64(contents, cbData / 4);
  AppendLE32(contents, static_cast<uint32_t>(table.size()));
  for (const auto& [id, cb] : table) {
    contents.insert(contents.end(), id.begin(), id.end());
    AppendLE64(contents, cb);
  }
  return Chunk("ds64", contents);
}

// Parentheses matter here: they give 16 bytes of 0x11, where braces would give a list of two
// bytes.
const Bytes kFmt16(16, 0x11);
const Bytes kTen(10, 0xAA);
constexpr uint32_t kInDs64 = 0xFFFFFFFF;

struct LayoutCase {
  const char* sWhat;
  Bytes file;
  const char* sId;
  uint32_t lOffset;
  uint64_t lSize;
};

TEST(FindRiffChunk, OddLayouts) {
  const Bytes fmtThenData = Concat({Chunk("fmt ", kFmt16), Chunk("data", kTen)});
  const Bytes oddFirst = Concat({Chunk("junk", Bytes(3, 1)), Chunk("data", kTen)});
  const Bytes dataFirstOdd = Concat({Chunk("data", Bytes(5, 2)), Chunk("fmt ", kFmt16)});
  // Takes 22 bytes in all: 8 of header, 4 of list type and 10 for ISFT, whose single byte is
  // padded.
  const Bytes listInfo = Chunk("LIST", Concat({Bytes{'I', 'N', 'F', 'O'}, Chunk("ISFT", {'x'})}));
  const Bytes dataInsideList =
      Chunk("LIST", Concat({Bytes{'a', 'd', 't', 'l'}, Chunk("data", kTen)}));
  // Offsets count from the start of the file to a chunk's contents. In the first row the form
  // header takes 12 bytes, the fmt chunk 8 + 16 and the data header 8, which gives 44. Sizes are
  // the declared ones, so data that stores 10 bytes but declares 1000 is expected to report 1000.
  const LayoutCase cases[] = {
      {"fmt then data", Form("RIFF", "WAVE", fmtThenData), "data", 44, 10},
      {"fmt itself", Form("RIFF", "WAVE", fmtThenData), "fmt ", 20, 16},
      {"odd chunk is padded", Form("RIFF", "WAVE", oddFirst), "data", 32, 10},
      {"after odd data", Form("RIFF", "WAVE", dataFirstOdd), "fmt ", 34, 16},
      {"LIST before data", Form("RIFF", "WAVE", Concat({listInfo, fmtThenData})), "data",
       static_cast<uint32_t>(12 + listInfo.size() + 8 + 16 + 8), 10},
      {"only direct children",
       Form("RIFF", "WAVE", Concat({Chunk("fmt ", kFmt16), dataInsideList})), "data", 0, 0},
      {"ids are case-sensitive", Form("RIFF", "WAVE", fmtThenData), "DATA", 0, 0},
      {"data runs past the end",
       Form("RIFF", "WAVE", Concat({Chunk("fmt ", kFmt16), Chunk("data", 1000, kTen)})), "data", 44,
       1000},
      {"streamed form size 0", Form("RIFF", "WAVE", fmtThenData, 0), "data", 44, 10},
      {"streamed form size FFFFFFFF", Form("RIFF", "WAVE", fmtThenData, 0xFFFFFFFF), "data", 44,
       10},
      {"chunk runs past its form",
       Form("RIFF", "WAVE", Concat({Chunk("junk", 0xFFFFFFF0, kTen), Chunk("data", kTen)})), "data",
       0, 0},
      {"header cut short", Concat({Form("RIFF", "WAVE", Chunk("fmt ", kFmt16)), Bytes{'d', 'a'}}),
       "data", 0, 0},
      {"form cut inside its type", Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A'}, "data", 0, 0},
      {"another form type", Form("RIFF", "AVI ", fmtThenData), "data", 0, 0},
      {"big-endian RIFX", Form("RIFX", "WAVE", fmtThenData), "data", 0, 0},
      {"RF64 data size in ds64",
       Form("RF64", "WAVE", Concat({Ds64(10), Chunk("fmt ", kFmt16), Chunk("data", kInDs64, kTen)}),
            kInDs64),
       "data", 12 + 36 + 24 + 8, 10},
      {"RF64 data past 4 GiB",
       Form("RF64", "WAVE",
            Concat({Ds64(0x100000010), Chunk("fmt ", kFmt16), Chunk("data", kInDs64, kTen)}),
            kInDs64),
       "data", 12 + 36 + 24 + 8, 0x100000010},
      {"RF64 chunk sized in the table",
       Form("RF64", "WAVE", Concat({Ds64(10, {{"junk", 77}}), Chunk("junk", kInDs64, kTen, false)}),
            kInDs64),
       "junk", 12 + 48 + 8, 77},
      {"RF64 size field that is not FFFFFFFF",
       Form("RF64", "WAVE", Concat({Ds64(999), Chunk("fmt ", kFmt16), Chunk("data", kTen)}),
            kInDs64),
       "data", 12 + 36 + 24 + 8, 10},
      {"RF64 without ds64 first",
       Form("RF64", "WAVE", Concat({Chunk("fmt ", kFmt16), Chunk("data", kTen)}), kInDs64), "data",
       0, 0},
      {"empty file", Bytes{}, "data", 0, 0},
      {"not RIFF at all", Bytes(100, 'z'), "data", 0, 0},
  };
  TempDir dir;
  for (const auto& c : cases) {
    const std::string sPath = dir.File("case.wav");
    test::WriteFileBytes(sPath, c.file);
    RiffChunk found = FindRiffChunk(sPath, c.sId);
    EXPECT_EQ(found.lOffset, c.lOffset) << c.sWhat;
    EXPECT_EQ(found.lSize, c.lSize) << c.sWhat;
  }
}

TEST(FindRiffChunk, MissingFileOrFolder) {
  TempDir dir;
  for (const std::string& sPath : {dir.File("missing.wav"), dir.Path()}) {
    RiffChunk found = FindRiffChunk(sPath, "data");
    EXPECT_EQ(found.lOffset, 0u) << sPath;
    EXPECT_EQ(found.lSize, 0u) << sPath;
  }
}

// Sizes and offsets past 2 GiB, in a sparse file: the bytes between the
// headers are holes.
TEST(FindRiffChunk, SizesAndOffsetsPastTwoGiBAreUnsigned) {
  TempDir dir;
  const std::string sPath = dir.File("big.wav");
  // 3 GiB and 768 MiB: the junk size and the data offset would turn negative in a signed 32-bit
  // integer, yet their sum, 0xF0000000, still fits an unsigned one.
  const uint32_t cbJunk = 0xC0000000u, cbData = 0x30000000u;
  const Bytes head = Form("RIFF", "WAVE", Chunk("fmt ", kFmt16), 0xFFFFFFFF);
  // With no contents only the 8 header bytes exist, and exactly those are written below.
  const Bytes junk = Chunk("junk", cbJunk, {});
  const Bytes data = Chunk("data", cbData, {});
  const int64_t lJunk = static_cast<int64_t>(head.size());
  const int64_t lData = lJunk + 8 + cbJunk;
  {
    int fd = ::open(sPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_NE(fd, -1);
    EXPECT_EQ(::pwrite(fd, head.data(), head.size(), 0), static_cast<ssize_t>(head.size()));
    EXPECT_EQ(::pwrite(fd, junk.data(), 8, lJunk), 8);
    EXPECT_EQ(::pwrite(fd, data.data(), 8, lData), 8);
    // Extends the file over the data chunk's declared contents, so that the chunk does not run
    // past the end.
    EXPECT_EQ(::ftruncate(fd, lData + 8 + cbData), 0);
    ::close(fd);
  }
  RiffChunk foundJunk = FindRiffChunk(sPath, "junk");
  EXPECT_EQ(foundJunk.lOffset, lJunk + 8);
  EXPECT_EQ(foundJunk.lSize, cbJunk);
  RiffChunk foundData = FindRiffChunk(sPath, "data");
  EXPECT_EQ(foundData.lOffset, lData + 8);
  EXPECT_EQ(foundData.lSize, cbData);
}

TEST(Mmio, DescendFindsListsAndStopsAtTheParent) {
  TempDir dir;
  const std::string sPath = dir.File("list.wav");
  const Bytes info = Chunk("LIST", Concat({Bytes{'I', 'N', 'F', 'O'}, Chunk("ISFT", {'a', 'b'})}));
  test::WriteFileBytes(sPath, Form("RIFF", "WAVE", Concat({info, Chunk("data", kTen)})));

  UniqueHMMIO mmio(mmioOpenA(sPath.c_str(), nullptr, MMIO_READ));
  ASSERT_TRUE(mmio);
  MMCKINFO riff{}, list{}, item{};
  // MMIO_TOUPPER turns the lower-case letters into "WAVE", the type the form really has.
  riff.fccType = mmioStringToFOURCCA("wave", MMIO_TOUPPER);
  ASSERT_EQ(mmioDescend(mmio.get(), &riff, nullptr, MMIO_FINDRIFF), MMIO_NOERROR);
  list.fccType = mmioStringToFOURCCA("INFO", 0);
  ASSERT_EQ(mmioDescend(mmio.get(), &list, &riff, MMIO_FINDLIST), MMIO_NOERROR);
  // The data offset points at the list type, 12 + 8 = 20, while the position has moved past those
  // four characters to 24, where the first child starts.
  EXPECT_EQ(list.dwDataOffset, 20u);
  EXPECT_EQ(mmioSeek(mmio.get(), 0, SEEK_CUR), 24);
  // "data" lies in the form but not in the list.
  item.ckid = mmioStringToFOURCCA("data", 0);
  // The failed search must not use up the list: ISFT lies before the point where the search gave
  // up, and the next call still has to find it.
  EXPECT_EQ(mmioDescend(mmio.get(), &item, &list, MMIO_FINDCHUNK), MMIOERR_CHUNKNOTFOUND);
  item.ckid = mmioStringToFOURCCA("ISFT", 0);
  ASSERT_EQ(mmioDescend(mmio.get(), &item, &list, MMIO_FINDCHUNK), MMIO_NOERROR);
  EXPECT_EQ(item.cksize, 2u);
  // Codes shorter than four characters are filled up with blanks.
  EXPECT_EQ(mmioStringToFOURCCA("ab", 0), mmioStringToFOURCCA("ab  ", 0));

  // On failure the open call returns null, and the reason arrives only through the structure
  // passed in.
  MMIOINFO failure{};
  EXPECT_EQ(mmioOpenA(dir.File("none").c_str(), &failure, MMIO_READ), nullptr);
  EXPECT_EQ(failure.wErrorRet, MMIOERR_FILENOTFOUND);
}

} // namespace
} // namespace trackfuse
