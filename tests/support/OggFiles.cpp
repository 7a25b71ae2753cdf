/*
 * Splits the bytes of an Ogg file into pages, and puts whole files to oggdec, ogginfo, opusinfo
 * and mutagen. OggPages works on bytes in memory, and OggBytesThroughPacket turns its result and a
 * packet count into a byte count. The other functions take a path and run a tool through the
 * shell; the two Problems functions share InfoProblems and return text, while the rest fail the
 * current test when their tool exits non-zero.
 */
#include "tests/support/OggFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "platform/common/Endian.h"
#include "tests/support/Shell.h"

namespace trackfuse::test {

std::vector<OggPage> OggPages(const Bytes& file) {
  std::vector<OggPage> pages;
  size_t pos = 0;
  while (pos + 27 <= file.size() && endian::IsFourCC(&file[pos], "OggS")) {
    const uint8_t* p = &file[pos];
    const size_t nSegments = p[26];
    // The segment table has to lie within the file before its lengths are summed; it can take up
    // to 255 bytes after the 27 of the fixed header.
    if (pos + 27 + nSegments > file.size()) break;
    OggPage page;
    page.offset = pos;
    page.flags = p[5];
    page.granule = static_cast<int64_t>(endian::GetLE64(p + 6));
    page.serial = endian::GetLE32(p + 14);
    page.sequence = endian::GetLE32(p + 18);
    size_t cbBody = 0;
    for (size_t i = 0; i < nSegments; ++i) {
      cbBody += p[27 + i];
      // A segment shorter than 255 ends a packet. One of 600 bytes is stored as 255, 255, 90, and
      // one of exactly 510 as 255, 255, 0; a page whose last segment is 255 leaves its packet
      // open.
      if (p[27 + i] < 255) ++page.packetsEnded;
    }
    page.size = 27 + nSegments + cbBody;
    if (pos + page.size > file.size()) break;
    pages.push_back(page);
    pos += page.size;
  }
  return pages;
}

size_t OggBytesThroughPacket(const std::vector<OggPage>& pages, int nPackets) {
  size_t cb = 0;
  int nEnded = 0;
  for (const OggPage& page : pages) {
    // Pages count whole, so packets that share the last page are included. With 1, 2 and 5 packets
    // ended per page, asking for 3 sums the first two pages. Asking for more than there are gives
    // the size of all pages.
    if (nEnded >= nPackets) break;
    cb += page.size;
    nEnded += page.packetsEnded;
  }
  return cb;
}

Bytes OggdecDecode(const std::string& sPath) {
  CommandResult r = Run("oggdec -Q -R -b 16 -e 0 -s 1 -o - " + Quote(sPath));
  if (r.exitCode != 0) ADD_FAILURE() << "oggdec could not decode " << sPath;
  return Bytes(r.stdoutText.begin(), r.stdoutText.end());
}

namespace {

// What an info tool prints when it warns or fails; empty when clean.
std::string InfoProblems(const std::string& sTool, const std::string& sPath) {
  const CommandResult r = Run(sTool + " " + Quote(sPath) + " 2>&1");
  std::string lower = r.stdoutText;
  // The unsigned char parameter matters: std::tolower is undefined for negative values, which
  // bytes above 127 may be as plain char.
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  // Both the exit code and the text are checked, as a warning need not change the exit code. The
  // text is returned in its own case.
  const bool bClean = r.exitCode == 0 && lower.find("warning") == std::string::npos &&
                      lower.find("error") == std::string::npos;
  return bClean ? "" : r.stdoutText;
}

} // namespace

std::string OgginfoProblems(const std::string& sPath) { return InfoProblems("ogginfo", sPath); }

std::string OpusinfoProblems(const std::string& sPath) { return InfoProblems("opusinfo", sPath); }

std::string OpusinfoValue(const std::string& sPath, const std::string& sLabel) {
  const std::string sKey = sLabel + ": ";
  for (const std::string& line : Lines(RunOrFail("opusinfo " + Quote(sPath)))) {
    const size_t at = line.find(sKey);
    if (at == std::string::npos) continue;
    const std::string sValue = line.substr(at + sKey.size());
    // A line with "Original sample rate: 44100 Hz" yields "44100"; the unit is cut at the space.
    return sValue.substr(0, sValue.find(' '));
  }
  return {};
}

std::vector<std::string> MutagenOpusComments(const std::string& sPath) {
  // Debian's python, where python3-mutagen installs the module.
  static const char kScript[] = "import sys, mutagen.oggopus\n"
                                "for k, v in mutagen.oggopus.OggOpus(sys.argv[1]).tags:\n"
                                "    line = '%s=%s\\n' % (k.upper(), v)\n"
                                "    sys.stdout.buffer.write(line.encode('utf-8'))\n";
  // The path reaches the script as sys.argv[1], not as part of its source, so no Python escaping
  // is needed. Writing encoded bytes keeps the output UTF-8 under any locale.
  return Lines(RunOrFail("/usr/bin/python3 -c " + Quote(kScript) + " " + Quote(sPath)));
}

} // namespace trackfuse::test
