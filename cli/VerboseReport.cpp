/*
 * Composes the notes that describe a join about to run and hands them one at a time to ReportNote.
 * Print sets the order: the target with its settings, the join's format, then a line per input.
 * The target's settings come from the request, while the join's format is asked of the configured
 * component and completed from the first input. The helpers in the unnamed namespace only turn
 * values into text and keep no state.
 */
#include "VerboseReport.h"

#include <cstdio>

#include "Diagnostics.h"
#include "OpusChoices.h"
#include "TargetTable.h"
#include "TimeArgument.h"

namespace trackfuse::cli {

namespace {

// Indexed directly by the request's lApeLevel, which must therefore lie in 0 to 4 when a note is
// written.
constexpr const char* kApeLevelNames[] = {"fast", "normal", "high", "extra-high", "insane"};

// Shown when the request names neither a nominal bit rate nor a quality; it affects the note, not
// the join.
constexpr float kDefaultOggQuality = 4;

// %g drops trailing zeros: 4 gives "4" and 4.5 gives "4.5", where std::to_string would write
// "4.000000".
std::string Decimal(float f) {
  char sz[32];
  std::snprintf(sz, sizeof sz, "%g", static_cast<double>(f));
  return sz;
}

std::string Kbps(int32_t lKbps) { return std::to_string(lKbps) + " kbit/s"; }

// CBR reads Bitrate, ABR reads ABRBitrate, and any other mode is told as VBR. A VBR minimum of 32
// and maximum of 192 add ", 32..192 kbit/s"; the range is left out only when both are 0.
std::string Mp3Settings(const MP3_Properties& p) {
  std::string s;
  if (p.VBR == OFF_VBR)
    s = "CBR " + Kbps(p.Bitrate);
  else if (p.VBR == ABR_VBR)
    s = "ABR " + Kbps(p.ABRBitrate);
  else
    s = "VBR quality " + std::to_string(p.VBRQuality) +
        (p.VBRMinBitrate || p.VBRMaxBitrate
             ? ", " + std::to_string(p.VBRMinBitrate) + ".." + Kbps(p.VBRMaxBitrate)
             : std::string());
  s += ", quality " + std::to_string(p.Quality);
  if (p.SampleRate) s += ", resampled to " + std::to_string(p.SampleRate) + " Hz";
  s += IsTrue(p.WriteVBRTag) ? ", Xing/Info frame" : ", no Xing/Info frame";
  return s;
}

// The first pair holding lValue gives the name; "?" keeps the note printable for a value the table
// lacks.
template <size_t N>
const char* NameOf(const std::array<std::pair<const char*, int32_t>, N>& names, int32_t lValue) {
  for (const auto& [szName, value] : names)
    if (value == lValue) return szName;
  return "?";
}

std::string Channels(int32_t nChannels) {
  return std::to_string(nChannels) + (nChannels == 1 ? " channel" : " channels");
}

} // namespace

void VerboseReport::Print() const {
  ReportNote("target: " + TargetTable::NameOf(request_.eTarget) + ", " + TargetSettings() +
             (request_.bToStdout ? ", to standard output" : ", to " + request_.sDestination));
  ReportNote("join format: " + JoinFormat());
  for (size_t i = 0; i < inputs_.size(); ++i) {
    const SurveyedInput& input = inputs_[i];
    ReportNote("input " + std::to_string(i + 1) + ": " + input.sPath + ": " +
               std::to_string(input.lSampleRate) + " Hz, " + Channels(input.nChannels) + ", " +
               std::to_string(input.nBitsPerSample) + " bits, " + FormatTimeMs(input.msDuration));
  }
}

std::string VerboseReport::TargetSettings() const {
  switch (request_.eTarget) {
  case JOIN_TO_WAV:
    return request_.bNoHeader ? "PCM, no header" : "PCM";
  case JOIN_TO_ACM:
    return "tag '" + request_.AcmTag() + "', format '" + request_.AcmFormat() + "'";
  case JOIN_TO_MP3:
    return "LAME, " + Mp3Settings(request_.mp3.Properties());
  case JOIN_TO_OGG:
    if (request_.lOggBitrate) return "Vorbis, nominal " + Kbps(*request_.lOggBitrate);
    return "Vorbis, quality " + Decimal(request_.fOggQuality.value_or(kDefaultOggQuality));
  case JOIN_TO_WMA:
    return "codec " + std::to_string(request_.lWmaCodec.value_or(0)) + ", format " +
           (request_.lWmaFormat ? std::to_string(*request_.lWmaFormat) : "by the join's format");
  case JOIN_TO_APE:
    return std::string("Monkey's Audio, level ") + kApeLevelNames[request_.lApeLevel];
  case JOIN_TO_OPUS:
    return OpusSettings();
  case JOIN_TO_FLAC:
    return "FLAC, level " + std::to_string(request_.lFlacLevel);
    break;
  }
  return "";
}

std::string VerboseReport::OpusSettings() const {
  return std::string("Opus, ") + NameOf(kOpusModes, request_.lOpusMode) + " " +
         (request_.lOpusBitrate ? Kbps(request_.lOpusBitrate) : "at opusenc's default rate") +
         ", complexity " + std::to_string(request_.lOpusComplexity) + ", application " +
         NameOf(kOpusApplications, request_.lOpusApplication);
}

// A rate or channel count of 0 from the component stands for the first input's value. With 48000
// and 0 and a stereo first input the text is "48000 Hz, 2 channels"; the remark about the first
// input needs both to be 0. Except for an ACM target, which returns early, inputs_ must not be
// empty.
std::string VerboseReport::JoinFormat() const {
  if (request_.eTarget == JOIN_TO_ACM) return "the ACM format's";
  int32_t lRate = 0;
  int16_t nChannels = 0;
  join_.JoinFormat(lRate, nChannels);
  const SurveyedInput& first = inputs_.front();
  const bool bAsFirst = !lRate && !nChannels;
  if (!lRate) lRate = first.lSampleRate;
  if (!nChannels) nChannels = first.nChannels;
  return std::to_string(lRate) + " Hz, " + Channels(nChannels) +
         (bAsFirst ? " (the first input's)" : "");
}

} // namespace trackfuse::cli
