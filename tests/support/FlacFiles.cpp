/*
 * Reads FLAC files back through the flac and metaflac tools and Python's mutagen, and turns their
 * printed text into values the suites can compare. The audio frames are the exception: they are
 * cut from the file's bytes directly. A missing field or an unexpected message is recorded as a
 * test failure, and the function still returns a value.
 */
#include "tests/support/FlacFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "tests/support/Shell.h"

namespace trackfuse::test {

namespace {

std::string Metaflac(const std::string& sOptions, const std::string& sPath) {
  return RunOrFail("metaflac " + sOptions + " " + Quote(sPath));
}

uint64_t Number(const std::string& sText) { return std::stoull(sText); }

} // namespace

bool FlacTestPasses(const std::string& sPath, FlacMd5 md5) {
  const CommandResult result = Run("flac -s -t " + Quote(sPath) + " 2>&1");
  // flac names the file without its directory in this warning. The output has to match exactly, so
  // with kUnset a silent run fails too, and otherwise a single extra message does.
  const std::string sUnset = std::filesystem::path(sPath).filename().string() +
                             ": WARNING, cannot check MD5 signature since it was unset in the "
                             "STREAMINFO\n";
  if (result.exitCode == 0 && result.stdoutText == (md5 == FlacMd5::kUnset ? sUnset : ""))
    return true;
  ADD_FAILURE() << "flac -t " << sPath << ": " << result.stdoutText;
  return false;
}

Bytes FlacDecodeRaw(const std::string& sPath) {
  const std::string sPcm = RunOrFail("flac -s -d -c --force-raw-format --endian=little "
                                     "--sign=signed " +
                                     Quote(sPath));
  return Bytes(sPcm.begin(), sPcm.end());
}

FlacStreamInfo ReadFlacStreamInfo(const std::string& sPath) {
  FlacStreamInfo info;
  const std::string sList = Metaflac("--list --block-type=STREAMINFO", sPath);
  const auto Field = [&](const char* szName) {
    // The hex digits in the pattern serve the MD5 as well as the decimal numbers.
    const std::regex field(std::string("  ") + szName + ": ([0-9a-f]+)");
    std::smatch m;
    if (!std::regex_search(sList, m, field)) {
      ADD_FAILURE() << "no " << szName << " in " << sList;
      // Number can still convert this, so a missing field shows up as a failed test and not as an
      // exception from stoull.
      return std::string("0");
    }
    return m[1].str();
  };
  info.nSampleRate = static_cast<uint32_t>(Number(Field("sample_rate")));
  info.nChannels = static_cast<uint32_t>(Number(Field("channels")));
  info.nBitsPerSample = static_cast<uint32_t>(Number(Field("bits-per-sample")));
  info.nTotalSamples = Number(Field("total samples"));
  info.cbMinFrame = static_cast<uint32_t>(Number(Field("minimum framesize")));
  info.cbMaxFrame = static_cast<uint32_t>(Number(Field("maximum framesize")));
  info.sMd5 = Field("MD5 signature");
  return info;
}

FlacSeekTable ReadFlacSeekTable(const std::string& sPath) {
  FlacSeekTable table;
  const std::string sList = Metaflac("--list --block-type=SEEKTABLE", sPath);
  // Kept apart from the points, so that a table without points can be told from no table.
  table.bPresent = sList.find("type: 3 (SEEKTABLE)") != std::string::npos;
  const std::regex point("point \\d+: sample_number=(\\d+), stream_offset=(\\d+), "
                         "frame_samples=(\\d+)");
  for (std::sregex_iterator it(sList.begin(), sList.end(), point), end; it != end; ++it)
    table.points.push_back(
        {Number((*it)[1]), Number((*it)[2]), static_cast<uint32_t>(Number((*it)[3]))});
  return table;
}

Bytes FlacAudioFrames(const std::string& sPath) {
  const Bytes file = ReadFileBytes(sPath);
  size_t at = 4;
  // After the four-byte mark, each metadata block has a flag bit for the last block and a 24-bit
  // big-endian length. The bytes 80 00 00 22 mean the last block with 34 bytes, which moves at
  // from 4 to 42, where the frames begin.
  for (bool bLast = false; !bLast && at + 4 <= file.size();) {
    bLast = (file[at] & 0x80) != 0;
    at += 4 + (size_t{file[at + 1]} << 16 | size_t{file[at + 2]} << 8 | file[at + 3]);
  }
  EXPECT_TRUE(file.size() >= 4 && Slice(file, 0, 4) == (Bytes{'f', 'L', 'a', 'C'})) << sPath;
  return at < file.size() ? Slice(file, at, file.size() - at) : Bytes{};
}

std::map<std::string, std::string> MutagenFlacTags(const std::string& sPath) {
  // Line breaks inside a value become spaces, because the output is taken apart line by line
  // below.
  const std::string sScript = "import sys, mutagen.flac\n"
                              "f = mutagen.flac.FLAC(sys.argv[1])\n"
                              "for k, v in f.tags:\n"
                              "    print(k.upper() + '=' + v.replace('\\n', ' '))\n";
  std::map<std::string, std::string> tags;
  for (const std::string& sLine :
       Lines(RunOrFail("/usr/bin/python3 -c " + Quote(sScript) + " " + Quote(sPath)))) {
    const size_t at = sLine.find('=');
    // Splits at the first equals sign, so a value may contain more of them. When a key occurs
    // twice, emplace keeps the first value.
    if (at != std::string::npos) tags.emplace(sLine.substr(0, at), sLine.substr(at + 1));
  }
  return tags;
}

} // namespace trackfuse::test
