/*
 * Runs sox, ffmpeg, ffprobe and mediainfo as shell commands and turns what they print into bytes,
 * numbers or strings. Paths go through Quote, so blanks and quotes in them survive the shell,
 * while sample formats and extra sox options go in as they are and must already be fit for it.
 * Decoders take raw samples from the tool's stdout. A tool that exits non-zero marks the current
 * test failed, yet the function still returns, so callers may see empty or partial results after a
 * failure. FfmpegComplaints differs: it hands back the messages and leaves the verdict to the
 * caller.
 */
#include "tests/support/MediaTools.h"

#include <gtest/gtest.h>

#include <sstream>

#include "tests/support/Shell.h"

namespace trackfuse::test {

void SoxTone(const std::string& sPath, uint32_t nRate, uint16_t nChannels, uint16_t nBits,
             double seconds, const std::string& sExtra, double hz) {
  // With -n there is no input, and sox applies format options to the next file named, so rate,
  // channels, bits and sExtra all describe the output. At the default 440 Hz the second sine is at
  // 660 Hz; gain -3 then scales the result to about 0.71 of its level.
  std::ostringstream cmd;
  // Repeatable: sox dithers with a seed of its own otherwise, and a suite
  // must meet the same bytes on every run.
  cmd << "sox -q -R -n -r " << nRate << " -c " << nChannels << " -b " << nBits << " " << sExtra
      << " " << Quote(sPath) << " synth " << seconds << " sine " << hz << " sine " << hz * 1.5
      << " gain -3";
  RunOrFail(cmd.str());
}

Bytes FfmpegDecode(const std::string& sPath, const std::string& sFormat, uint32_t nRate,
                   uint16_t nChannels) {
  std::ostringstream cmd;
  // One name serves as both container and codec: "s16le" becomes -f s16le -acodec pcm_s16le, so
  // the output has no header. It must therefore be a format for which ffmpeg has a pcm_ encoder.
  cmd << "ffmpeg -v error -nostdin -i " << Quote(sPath) << " -f " << sFormat << " -acodec pcm_"
      << sFormat;
  // Zero adds no option, which leaves ffmpeg at the source's own rate or channel count instead of
  // resampling.
  if (nRate) cmd << " -ar " << nRate;
  if (nChannels) cmd << " -ac " << nChannels;
  cmd << " -";
  CommandResult r = Run(cmd.str());
  if (r.exitCode != 0) ADD_FAILURE() << "ffmpeg could not decode " << sPath;
  // Reached after a failure too; whatever was decoded before the error is returned.
  return Bytes(r.stdoutText.begin(), r.stdoutText.end());
}

std::string FfmpegComplaints(const std::string& sPath) {
  // The null muxer writes no data, so with stderr merged in the text holds messages alone. The
  // exit code is not looked at here.
  return Run("ffmpeg -nostdin -v error -i " + Quote(sPath) + " -f null - 2>&1").stdoutText;
}

Bytes FfmpegDecodeAudioStream(const std::string& sPath, int nAudioStream,
                              const std::string& sFormat) {
  // The map counts audio streams only: nAudioStream 1 gives 0:a:1, the second audio stream even
  // when a video stream comes before it.
  CommandResult r = Run("ffmpeg -v error -nostdin -i " + Quote(sPath) +
                        " -map 0:a:" + std::to_string(nAudioStream) + " -f " + sFormat +
                        " -acodec pcm_" + sFormat + " -");
  if (r.exitCode != 0) ADD_FAILURE() << "ffmpeg could not decode " << sPath;
  return Bytes(r.stdoutText.begin(), r.stdoutText.end());
}

Bytes SoxDecode16(const std::string& sPath, const std::string& sInputOptions) {
  // sInputOptions must stand before the path to describe the input; the options after it fix the
  // output as little-endian 16-bit whatever the source holds.
  CommandResult r =
      Run("sox -q " + sInputOptions + " " + Quote(sPath) + " -t s16 -e signed-integer -L -");
  if (r.exitCode != 0) ADD_FAILURE() << "sox could not decode " << sPath;
  return Bytes(r.stdoutText.begin(), r.stdoutText.end());
}

ProbedStream Ffprobe(const std::string& sPath) {
  CommandResult r = Run("ffprobe -v error -select_streams a:0 -show_entries "
                        "stream=codec_name,sample_rate,channels,bits_per_sample,duration "
                        "-of default=noprint_wrappers=1 " +
                        Quote(sPath));
  // Fields ffprobe does not report keep their defaults, so a zero means "not given" as well as
  // zero.
  ProbedStream s;
  if (r.exitCode != 0) {
    ADD_FAILURE() << "ffprobe could not read " << sPath;
    return s;
  }
  std::istringstream in(r.stdoutText);
  std::string line;
  while (std::getline(in, line)) {
    auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string key = line.substr(0, eq), value = line.substr(eq + 1);
    if (key == "codec_name") s.codec = value;
    // Must come before the conversions: std::stoul and std::stod throw on "N/A". The codec name is
    // text and is taken before this check.
    if (value == "N/A") continue;
    if (key == "sample_rate") s.sampleRate = static_cast<uint32_t>(std::stoul(value));
    if (key == "channels") s.channels = static_cast<uint16_t>(std::stoul(value));
    if (key == "bits_per_sample") s.bits = static_cast<uint16_t>(std::stoul(value));
    if (key == "duration") s.durationSeconds = std::stod(value);
  }
  return s;
}

std::string FfprobeValue(const std::string& sPath, const std::string& sEntry) {
  CommandResult r = Run("ffprobe -v error -select_streams a:0 -show_entries " + Quote(sEntry) +
                        " -of default=noprint_wrappers=1:nokey=1 " + Quote(sPath));
  if (r.exitCode != 0) ADD_FAILURE() << "ffprobe could not read " << sPath;
  // Only the first line counts. Without a line break find gives npos, and substr then takes the
  // whole text.
  std::string value = r.stdoutText.substr(0, r.stdoutText.find('\n'));
  return value == "N/A" ? "" : value;
}

std::string FfprobeTag(const std::string& sPath, const std::string& sKey) {
  // The container is asked first, and the stream only when that gave nothing, so a tag present in
  // both comes from the container.
  for (const char* szLevel : {"format_tags=", "stream_tags="}) {
    CommandResult r =
        Run("ffprobe -v error -select_streams a:0 -show_entries " + Quote(szLevel + sKey) +
            " -of default=noprint_wrappers=1:nokey=1 " + Quote(sPath));
    if (r.exitCode != 0) ADD_FAILURE() << "ffprobe could not read " << sPath;
    std::string value = r.stdoutText;
    // Drops just the line end ffprobe adds; cutting at the first line break would shorten a tag of
    // several lines.
    if (!value.empty() && value.back() == '\n') value.pop_back();
    if (!value.empty()) return value;
  }
  return "";
}

namespace {

// The text of a JSON string starting at the quote at pos; escapes resolved
// for the characters mediainfo escapes (quote, backslash, slash, \uXXXX).
std::string JsonString(const std::string& json, size_t pos) {
  // Copies from the character after the opening quote up to the next unescaped quote, or to the
  // end of the text when none follows.
  std::string out;
  for (size_t i = pos + 1; i < json.size() && json[i] != '"'; ++i) {
    // A backslash that is the very last character has nothing to escape and is copied as it is.
    if (json[i] != '\\' || i + 1 >= json.size()) {
      out += json[i];
      continue;
    }
    const char e = json[++i];
    if (e == 'u' && i + 4 < json.size()) {
      const auto cp = static_cast<uint32_t>(std::stoul(json.substr(i + 1, 4), nullptr, 16));
      i += 4;
      if (cp < 0x80) {
        out += static_cast<char>(cp);
      } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
      } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
      }
    } else {
      // Apart from n and t, an escaped character stands for itself, which covers the quote,
      // backslash and slash.
      out += e == 'n' ? '\n' : e == 't' ? '\t' : e;
    }
  }
  return out;
}

} // namespace

std::string MediainfoValue(const std::string& sPath, const std::string& sSection,
                           const std::string& sKey) {
  const CommandResult r = Run("mediainfo --Output=JSON " + Quote(sPath));
  if (r.exitCode != 0) ADD_FAILURE() << "mediainfo could not read " << sPath;
  const std::string& json = r.stdoutText;
  // "@type": "General" opens a section; its keys follow until the brace.
  for (size_t at = json.find("\"@type\""); at != std::string::npos;
       at = json.find("\"@type\"", at + 1)) {
    // Steps over the colon first, so the quote found is the one opening the value and not one
    // belonging to "@type".
    const size_t typeQuote = json.find('"', json.find(':', at));
    if (typeQuote == std::string::npos || JsonString(json, typeQuote) != sSection) continue;
    const size_t sectionEnd = json.find('}', at);
    // The quotes around the key make it match whole: "Format" does not stop at "Format_Profile".
    const size_t key = json.find("\"" + sKey + "\"", at);
    // A key past the brace belongs to a later section. The first section of the wanted type
    // decides, so later ones of the same type are not searched.
    if (key == std::string::npos || key > sectionEnd) return "";
    // The 2 accounts for the quotes around the key, so the search for the colon starts right
    // behind it.
    const size_t quote = json.find('"', json.find(':', key + sKey.size() + 2));
    return quote == std::string::npos ? "" : JsonString(json, quote);
  }
  return "";
}

} // namespace trackfuse::test
