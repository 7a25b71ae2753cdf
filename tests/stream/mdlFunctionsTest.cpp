/*
 * Checks the helpers for bits, numbers, text, memory blocks, the OS version and buffered files
 * against fixed expected values. The plain helpers run through tables of cases, so one wrong
 * result does not hide the next. The file tests share a fixture with a temporary directory and
 * compare what a record reports with what its reads, writes and seeks should give. Some also look
 * at the file on disk, where bytes still held in the buffer do not show, so they depend on the
 * exact order and size of their calls.
 */
#include "Control/stream/mdlFunctions.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <string>
#include <thread>

#include "tests/support/Shell.h"
#include "tests/support/TestFiles.h"
#include "trackfuse/Types.h"

namespace trackfuse {
namespace {

using test::TempDir;

// Both sides are 64 bits wide, so signed and unsigned 32-bit results fit in one table. An expected
// 0xFFFFFFFF is 4294967295 here and does not equal -1.
struct NumberCase {
  const char* sWhat;
  int64_t lActual;
  int64_t lExpected;
};

struct TextCase {
  const char* sWhat;
  std::string sActual;
  std::string sExpected;
};

TEST(mdlFunctions, BitHelpersAndConversions) {
  const WAVEFORMATEX cd = MakePCMFormat(44100, 2, 16);
  const WAVEFORMATEX phone = MakePCMFormat(8000, 1, 8);
  // 12-bit on three channels is 4.5 bytes a frame: halves go to even.
  const WAVEFORMATEX odd = MakePCMFormat(8000, 3, 12);
  const Int64Halves small = DoubleToInt64(2048000);
  const Int64Halves fourGiB = DoubleToInt64(4294967296.0);
  // Doubles just below 2^64 are 2048 apart, so this is the largest one that still fits in 64
  // unsigned bits.
  const Int64Halves nearTop = DoubleToInt64(18446744073709549568.0); // 2^64 - 2048
  const Int64Halves minusOne = DoubleToInt64(-1);
  const Int64Halves tooBig = DoubleToInt64(18446744073709551616.0); // 2^64
  // Right shifts fill with zeros, so -1 by 28 leaves four bits, 15. Left shifts drop what passes
  // bit 31: 0x40000001 by 2 would be 0x100000004 and gives 4. A count of 32 gives 0, and a count
  // of -1 leaves the value alone. 804 is 0x0324, hence the bytes 3 and 36.
  const NumberCase cases[] = {
      {"ShiftRight(-1, 28)", ShiftRight(-1, 28), 15},
      {"ShiftRight(min, 31)", ShiftRight(std::numeric_limits<int32_t>::min(), 31), 1},
      {"ShiftLeft(1, 31)", ShiftLeft(1, 31), std::numeric_limits<int32_t>::min()},
      {"ShiftLeft(3, 31)", ShiftLeft(3, 31), std::numeric_limits<int32_t>::min()},
      {"ShiftLeft(0x40000001, 2)", ShiftLeft(0x40000001, 2), 4},
      {"ShiftRight(-8, 32)", ShiftRight(-8, 32), 0},
      {"ShiftLeft(-8, 32)", ShiftLeft(-8, 32), 0},
      {"ShiftRight(-8, 0)", ShiftRight(-8, 0), -8},
      {"ShiftLeft(5, -1)", ShiftLeft(5, -1), 5},
      {"HiByte(804)", HiByte(804), 3},
      {"LoByte(804)", LoByte(804), 36},
      {"LoWord(-1)", LoWord(-1), 0xFFFF},
      {"LoNibble(0xAB)", LoNibble(0xAB), 0xB},
      {"HiNibble(0xAB)", HiNibble(0xAB), 0xA},
      {"CountBackslashes(C:\\)", CountBackslashes("C:\\"), 1},
      {"CountBackslashes(abc)", CountBackslashes("abc"), 0},
      {"CountBackslashes(empty)", CountBackslashes(""), -1},
      {"CountBackslashes(\\\\srv\\share)", CountBackslashes("\\\\srv\\share"), 3},
      {"DoubleToInt64(2048000) low", small.lLow, 2048000},
      {"DoubleToInt64(2048000) high", small.lHigh, 0},
      {"DoubleToInt64(2^32) low", fourGiB.lLow, 0},
      {"DoubleToInt64(2^32) high", fourGiB.lHigh, 1},
      {"DoubleToInt64(2^64-2048) low", nearTop.lLow, 0xFFFFF800},
      {"DoubleToInt64(2^64-2048) high", nearTop.lHigh, 0xFFFFFFFF},
      {"DoubleToInt64(-1) low", minusOne.lLow, 0xFFFFFFFF},
      {"DoubleToInt64(-1) high", minusOne.lHigh, 0},
      {"DoubleToInt64(2^64) low", tooBig.lLow, 0},
      {"DoubleToInt64(2^64) high", tooBig.lHigh, 0},
      {"MakePCMFormat(44100,2,16) align", cd.nBlockAlign, 4},
      {"MakePCMFormat(44100,2,16) bytes/s", cd.nAvgBytesPerSec, 176400},
      {"MakePCMFormat(44100,2,16) tag", cd.wFormatTag, WAVE_FORMAT_PCM},
      {"MakePCMFormat(44100,2,16) cbSize", cd.cbSize, 0},
      {"MakePCMFormat(8000,1,8) align", phone.nBlockAlign, 1},
      {"MakePCMFormat(8000,1,8) bytes/s", phone.nAvgBytesPerSec, 8000},
      {"MakePCMFormat(8000,3,12) align", odd.nBlockAlign, 4},
      {"RoundHalfEven(0.5)", RoundHalfEven(0.5), 0},
      {"RoundHalfEven(1.5)", RoundHalfEven(1.5), 2},
      {"RoundHalfEven(2.5)", RoundHalfEven(2.5), 2},
      {"RoundHalfEven(-1.5)", RoundHalfEven(-1.5), -2},
      {"RoundHalfEven(2.5000001)", RoundHalfEven(2.5000001), 3},
      {"RoundHalfEven(NaN)", RoundHalfEven(std::nan("")), 0},
      {"RoundHalfEven(1e300)", RoundHalfEven(1e300), std::numeric_limits<int64_t>::max()},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.lActual, c.lExpected) << c.sWhat;
}

TEST(mdlFunctions, TextHelpers) {
  // The hex text has an even number of digits, so 1e20 with its 17 digits gets a leading zero. -1
  // comes out as its 32-bit pattern, but -3e9 is below the 32-bit range and gives an empty text.
  // Texts with a NUL inside need the explicit length, or std::string would stop at the NUL before
  // CutAtNul saw it.
  const TextCase cases[] = {
      {"DoubleToHex(10)", DoubleToHex(10), "0A"},
      {"DoubleToHex(0)", DoubleToHex(0), "00"},
      {"DoubleToHex(255)", DoubleToHex(255), "FF"},
      {"DoubleToHex(256)", DoubleToHex(256), "0100"},
      {"DoubleToHex(2.5)", DoubleToHex(2.5), "02"},
      {"DoubleToHex(-1)", DoubleToHex(-1), "FFFFFFFF"},
      {"DoubleToHex(2^31)", DoubleToHex(2147483648.0), "80000000"},
      {"DoubleToHex(2^32)", DoubleToHex(4294967296.0), "0100000000"},
      {"DoubleToHex(1e20)", DoubleToHex(1e20), "056BC75E2D63100000"},
      {"DoubleToHex(-3e9)", DoubleToHex(-3e9), ""},
      {"DoubleToHex(inf)", DoubleToHex(HUGE_VAL), ""},
      {"DoubleToHex(NaN)", DoubleToHex(std::nan("")), ""},
      {"PadZeros(7, 3)", PadZeros("7", 3), "007"},
      {"PadZeros(abc, 3)", PadZeros("abc", 3), "abc"},
      {"PadZeros(empty, 0)", PadZeros("", 0), ""},
      {"CutAtNul(ab\\0cd)", CutAtNul(std::string("ab\0cd", 5)), "ab"},
      {"CutAtNul(abc)", CutAtNul("abc"), "abc"},
      {"CutAtNul(\\0x)", CutAtNul(std::string("\0x", 2)), ""},
      {"TextFromAddress(nullptr)", TextFromAddress(nullptr), ""},
      {"TextFromAddress(hi)", TextFromAddress("hi"), "hi"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.sActual, c.sExpected) << c.sWhat;
}

TEST(mdlFunctions, PadZerosBelowTheLengthIsAnInvalidCall) {
  for (int16_t nWidth : {int16_t{2}, int16_t{-1}}) {
    try {
      PadZeros("abc", nWidth);
      ADD_FAILURE() << "no error for width " << nWidth;
    } catch (const ComponentError& e) {
      EXPECT_EQ(e.Number(), kErrInvalidCall);
      EXPECT_STREQ(e.what(), "Invalid procedure call or argument");
    }
  }
}

TEST(mdlFunctions, AllocBlockIsZeroFilledAndFreeBlockEmptiesIt) {
  MemBlock block = AllocBlock(64);
  ASSERT_TRUE(block.Address);
  EXPECT_EQ(block.Size, 64);
  for (int i = 0; i < 64; ++i)
    EXPECT_EQ(block.Address[i], 0) << i;
  FreeBlock(block);
  EXPECT_FALSE(block.Address);
  EXPECT_EQ(block.Size, 0);
  // Zero and negative sizes give an empty block, not an error.
  EXPECT_EQ(AllocBlock(0).Size, 0);
  EXPECT_EQ(AllocBlock(-5).Size, 0);
}

TEST(mdlFunctions, GetOSVersionReportsTheKernelRelease) {
  OSVERSIONINFO info = GetOSVersion();
  EXPECT_EQ(info.dwOSVersionInfoSize, 148u);
  EXPECT_EQ(info.dwPlatformId, VER_PLATFORM_WIN32_NT);
  std::string sRelease = test::RunOrFail("uname -r");
  // Cuts the release at its second dot: in 6.8.0-45 the dots are at 1 and 3, so the first three
  // characters, 6.8, remain.
  EXPECT_EQ(std::to_string(info.dwMajorVersion) + "." + std::to_string(info.dwMinorVersion),
            sRelease.substr(0, sRelease.find('.', sRelease.find('.') + 1)));
}

class FileOps : public ::testing::Test {
protected:
  TempDir dir_;
  std::string Path(const char* name) const { return dir_.File(name); }
};

TEST_F(FileOps, WriteReadSeekRoundTrip) {
  FileRecord file = FileOpen(Path("a.bin"), GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS);
  ASSERT_TRUE(file.IsOpen());
  EXPECT_EQ(file.Path, Path("a.bin"));
  EXPECT_EQ(FileWrite(file, "0123456789", 10), 10);
  EXPECT_EQ(FileTell(file), 10);
  // The size counts bytes that FileWrite still holds in the buffer.
  EXPECT_EQ(FileSize(file), 10);
  EXPECT_EQ(FileSeek(file, -4, FILE_END), 6);
  char buf[8] = {};
  // Short only at the end of the file, then nothing.
  EXPECT_EQ(FileRead(file, buf, 8), 4);
  EXPECT_EQ(std::string(buf, 4), "6789");
  EXPECT_EQ(FileRead(file, buf, 8), 0);
  EXPECT_EQ(FileSeek(file, 2, FILE_BEGIN), 2);
  EXPECT_EQ(FileSeek(file, 3, FILE_CURRENT), 5);
  // A target before the start and an unknown origin both fail without moving: the position stays
  // at the 5 reached above.
  EXPECT_EQ(FileSeek(file, -1, FILE_BEGIN), -1);
  EXPECT_EQ(FileSeek(file, 0, 7), -1);
  EXPECT_EQ(FileTell(file), 5);
  EXPECT_EQ(FileRead(file, buf, -1), -1);
}

TEST_F(FileOps, OffsetsPastTwoGiBStayPositive) {
  FileRecord file = FileOpen(Path("big.bin"), GENERIC_WRITE, 0, CREATE_ALWAYS);
  ASSERT_TRUE(file.IsOpen());
  // 3221225472, above the 32-bit maximum of 2147483647. The 3 is made 64 bits wide before the
  // shift, because an int would overflow in it.
  const int64_t lThreeGiB = int64_t{3} << 30;
  EXPECT_EQ(FileSeek(file, lThreeGiB, FILE_BEGIN), lThreeGiB);
  EXPECT_EQ(FileWrite(file, "x", 1), 1);
  EXPECT_EQ(FileTell(file), lThreeGiB + 1);
  EXPECT_EQ(FileSize(file), lThreeGiB + 1);
}

TEST_F(FileOps, Dispositions) {
  // The blocks below use this file in turn, and their order matters: CREATE_ALWAYS empties it, so
  // it comes after the two that expect four bytes.
  test::WriteFileBytes(Path("old.bin"), {1, 2, 3, 4});
  {
    FileRecord file = FileOpen(Path("old.bin"), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    EXPECT_EQ(FileSize(file), 4);
    EXPECT_EQ(FileWrite(file, "x", 1), -1) << "opened for reading only";
  }
  {
    FileRecord file = FileOpen(Path("old.bin"), GENERIC_WRITE, 0, OPEN_ALWAYS);
    EXPECT_EQ(FileSize(file), 4) << "OPEN_ALWAYS keeps what is there";
  }
  {
    FileRecord file = FileOpen(Path("old.bin"), GENERIC_WRITE, 0, CREATE_ALWAYS);
    EXPECT_EQ(FileSize(file), 0) << "CREATE_ALWAYS truncates";
  }
  EXPECT_FALSE(FileOpen(Path("none.bin"), GENERIC_READ, 0, OPEN_EXISTING).IsOpen());
  EXPECT_FALSE(test::PathExists(Path("none.bin")));
  EXPECT_TRUE(FileOpen(Path("new.bin"), GENERIC_WRITE, 0, OPEN_ALWAYS).IsOpen());
  EXPECT_TRUE(test::PathExists(Path("new.bin")));
  EXPECT_FALSE(FileOpen(Path("old.bin"), GENERIC_READ, 0, 99).IsOpen());
  // The system lets a directory be opened for reading, so FileOpen has to turn it down itself.
  EXPECT_FALSE(FileOpen(dir_.Path(), GENERIC_READ, 0, OPEN_EXISTING).IsOpen());
}

TEST_F(FileOps, CreatedFilesFollowTheUmask) {
  // The mask belongs to the whole process, so it is put back before a check can leave the test.
  // Under 027 a mode of 0666 becomes 0640.
  mode_t old = ::umask(027);
  FileRecord file = FileOpen(Path("m.bin"), GENERIC_WRITE, 0, CREATE_ALWAYS);
  ::umask(old);
  struct stat st;
  ASSERT_EQ(::stat(Path("m.bin").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(FileOps, ClosedRecordDoesNothing) {
  FileRecord file = FileOpen(Path("c.bin"), GENERIC_WRITE, 0, CREATE_ALWAYS);
  FileRecord moved = std::move(file);
  // Looking at the moved-from record is intended: the move has to leave it closed, so that one
  // record owns the handle.
  EXPECT_FALSE(file.IsOpen());
  EXPECT_TRUE(moved.IsOpen());
  EXPECT_EQ(FileClose(moved), 0);
  EXPECT_EQ(moved.Handle, -1);
  EXPECT_TRUE(moved.Path.empty());
  char c = 0;
  // Reads and writes on a closed record report 0 bytes, whereas seek and size report -1.
  EXPECT_EQ(FileRead(moved, &c, 1), 0);
  EXPECT_EQ(FileWrite(moved, &c, 1), 0);
  EXPECT_EQ(FileSeek(moved, 0, FILE_BEGIN), -1);
  EXPECT_EQ(FileSize(moved), -1);
}

// Bytes that tell their own offset apart.
test::Bytes Pattern(size_t cb, uint32_t seed) {
  test::Bytes b(cb);
  // The factor 131 alone repeats after 256 bytes, and i / 251 breaks that: with seed 0, offset 0
  // gives 0 but offset 256 gives 33536 + 1, which is 1 in the low byte.
  for (size_t i = 0; i < cb; ++i)
    b[i] = static_cast<uint8_t>((i * 131 + seed * 7 + i / 251) & 0xFF);
  return b;
}

TEST_F(FileOps, ReadsOfAnySizeFollowTheFile) {
  const test::Bytes data = Pattern(300000, 1);
  test::WriteFileBytes(Path("r.bin"), data);
  FileRecord file = FileOpen(Path("r.bin"), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  // Small reads read ahead; large ones take what was read ahead, then go
  // straight to the caller.
  size_t pos = 0;
  // The first nine sizes add up to 217877, so the last one asks for 200000 with 82123 left and
  // checks the short read at the end.
  for (size_t cb : {7u, 20000u, 3u, 16384u, 100u, 70000u, 16383u, 5000u, 90000u, 200000u}) {
    SCOPED_TRACE(cb);
    test::Bytes buf(cb);
    const size_t cbExpected = std::min(cb, data.size() - pos);
    ASSERT_EQ(FileRead(file, buf.data(), static_cast<int32_t>(cb)),
              static_cast<int32_t>(cbExpected));
    EXPECT_TRUE(std::equal(buf.begin(), buf.begin() + cbExpected, data.begin() + pos));
    pos += cbExpected;
    EXPECT_EQ(FileTell(file), static_cast<int64_t>(pos));
  }
}

TEST_F(FileOps, WritesGoOutWhereTheyReachAMultipleOfTheCapacity) {
  constexpr int64_t kCapacity = FileBuffer::kCapacity;
  const std::string path = Path("w.bin");
  FileRecord file = FileOpen(path, GENERIC_WRITE, 0, CREATE_ALWAYS);
  test::Bytes written;
  // Keeps in written what the file should hold in the end, while the size on disk shows how much
  // has gone out so far.
  auto put = [&](const test::Bytes& b) {
    EXPECT_EQ(FileWrite(file, b.data(), static_cast<int32_t>(b.size())),
              static_cast<int32_t>(b.size()));
    written.insert(written.end(), b.begin(), b.end());
  };
  put(Pattern(46, 0));
  // Puts the 46 bytes on disk early, so the writes that follow start off a multiple of the
  // capacity.
  ASSERT_EQ(FileFlush(file), 0);
  // A header's worth out of line: the blocks after it still go out in pieces
  // that end on multiples of the capacity, the block across one split.
  for (uint32_t i = 1; i <= 40; ++i)
    put(Pattern(8000, i));
  // 320046 bytes have been written by now; those past the first multiple are still held.
  EXPECT_EQ(test::FileSizeOf(path), kCapacity);
  for (uint32_t i = 41; i <= 80; ++i)
    put(Pattern(8000, i));
  EXPECT_EQ(test::FileSizeOf(path), 2 * kCapacity);
  // A write of the capacity or more goes out at once, after what is held.
  put(Pattern(FileBuffer::kCapacity + 5, 81));
  EXPECT_EQ(test::FileSizeOf(path), static_cast<int64_t>(written.size()));
  put(Pattern(10, 82));
  EXPECT_EQ(test::FileSizeOf(path), static_cast<int64_t>(written.size()) - 10);
  // After a seek the pieces follow the new position.
  ASSERT_EQ(FileSeek(file, 100, FILE_BEGIN), 100);
  const test::Bytes over = Pattern(kCapacity, 83);
  for (size_t cb = 0; cb < over.size(); cb += 1000) {
    const test::Bytes piece(over.begin() + cb, over.begin() + std::min(cb + 1000, over.size()));
    EXPECT_EQ(FileWrite(file, piece.data(), static_cast<int32_t>(piece.size())),
              static_cast<int32_t>(piece.size()));
  }
  std::copy(over.begin(), over.end(), written.begin() + 100);
  // Closing writes out what is still held, so it has to come before the file is read back.
  EXPECT_EQ(FileClose(file), 0);
  EXPECT_TRUE(test::ReadFileBytes(path) == written);
}

TEST_F(FileOps, AWriteAreaIsWrittenInPlaceUpToTheNextMultipleOfTheCapacity) {
  FileRecord file = FileOpen(Path("a.bin"), GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS);
  test::Bytes written;
  int nLent = 0;
  for (uint32_t i = 0; i < 40; ++i) {
    const test::Bytes block = Pattern(8000, i);
    // Lends room in the buffer where the next bytes belong, or null when the block does not fit
    // there. FileWrite then gets the same pointer and count; after a null it gets the caller's own
    // block.
    uint8_t* pArea = FileWriteArea(file, 8000);
    if (pArea) {
      std::copy(block.begin(), block.end(), pArea);
      ++nLent;
    }
    EXPECT_EQ(FileWrite(file, pArea ? pArea : block.data(), 8000), 8000);
    written.insert(written.end(), block.begin(), block.end());
  }
  // The 33rd block would cross the first multiple: it is copied, split.
  EXPECT_EQ(nLent, 39);
  ASSERT_EQ(FileSeek(file, 0, FILE_BEGIN), 0);
  test::Bytes back(written.size());
  ASSERT_EQ(FileRead(file, back.data(), static_cast<int32_t>(back.size())),
            static_cast<int32_t>(back.size()));
  EXPECT_TRUE(back == written);

  // Not while bytes read ahead are held, nor on a file opened for reading.
  ASSERT_EQ(FileSeek(file, 0, FILE_BEGIN), 0);
  uint8_t c = 0;
  // Reading one byte leaves the rest of the read-ahead in the buffer, the state that the next
  // check needs.
  ASSERT_EQ(FileRead(file, &c, 1), 1);
  EXPECT_EQ(FileWriteArea(file, 8), nullptr);
  FileRecord reader = FileOpen(Path("a.bin"), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  EXPECT_EQ(FileWriteArea(reader, 8), nullptr);
  EXPECT_EQ(FileWriteArea(file, -1), nullptr);
}

TEST_F(FileOps, ReadCollectsShortCountsUntilTheEnd) {
  ASSERT_EQ(::mkfifo(Path("pipe").c_str(), 0600), 0);
  // Opening a pipe normally waits until the other end is opened too, so the writer needs its own
  // thread.
  std::thread writer([&] {
    FileRecord out = FileOpen(Path("pipe"), GENERIC_WRITE, 0, OPEN_EXISTING);
    for (const char* piece : {"0123456789", "abcdefghij", "XYZ"}) {
      FileWrite(out, piece, static_cast<int32_t>(std::char_traits<char>::length(piece)));
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  FileRecord in = FileOpen(Path("pipe"), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  char buf[32] = {};
  // Asks for 32 bytes. A short count from the pipe is not yet the end, so FileRead goes on until
  // the writer is gone and returns 10 + 10 + 3 = 23.
  int32_t cbRead = FileRead(in, buf, sizeof buf);
  // Joined before the checks, since destroying a std::thread that is still joinable ends the
  // process.
  writer.join();
  EXPECT_EQ(cbRead, 23);
  EXPECT_EQ(std::string(buf, 23), "0123456789abcdefghijXYZ");
}

TEST_F(FileOps, FileExistsOnlyForOrdinaryReadableFiles) {
  test::WriteFileBytes(Path("f.bin"), {1});
  // Opening a pipe for reading normally waits for a writer, and there is none here, so a
  // FileExists that simply opened the path would hang.
  ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
  EXPECT_TRUE(FileExists(Path("f.bin")));
  EXPECT_FALSE(FileExists(Path("missing")));
  EXPECT_FALSE(FileExists(dir_.Path()));
  EXPECT_FALSE(FileExists(Path("fifo"))) << "and must not wait for a writer";
  EXPECT_FALSE(FileExists(""));
}

} // namespace
} // namespace trackfuse
