#include "JoinOptions.h"

#include <cstdint>
#include <cstdio>
#include <limits>
#include <vector>

#include "NumberArgument.h"
#include "OptionParser.h"
#include "TargetTable.h"
#include "UsageError.h"

namespace trackfuse::cli {

namespace {

constexpr int32_t kMaxSeconds = std::numeric_limits<int32_t>::max();

// What the options have said so far; --start/--length wait for their input.
struct ParseState {
  JoinRequest request;
  std::optional<eJoinTo> eNamedTarget;
  std::optional<int32_t> lNextFromSecs, lNextLenSecs;
  std::string sWavOnlyOption; // first option that only a WAV target takes
  std::string sAcmOption;     // first option that names an ACM format
  bool bHelp = false;
};

using Apply = void (*)(ParseState&, const std::string& sValue);

struct JoinOption {
  OptionSpec spec;
  Apply pfnApply;
};

void NoteWavOnly(ParseState& state, const char* szOption) {
  if (state.sWavOnlyOption.empty()) state.sWavOnlyOption = szOption;
}

void NoteAcm(ParseState& state, const char* szOption) {
  if (state.sAcmOption.empty()) state.sAcmOption = szOption;
}

// Later targets add their settings here, one row each.
const std::vector<JoinOption>& Table() {
  static const std::vector<JoinOption> table{
      {{"output", 'o', "OUT", "write the joined file to OUT (required)"},
       [](ParseState& s, const std::string& v) { s.request.sDestination = v; }},
      {{"to", 0, "TARGET",
        "target format: wav|acm|mp3|wma|ogg|ape (default: from OUT's extension)"},
       [](ParseState& s, const std::string& v) {
         s.eNamedTarget = TargetTable::FromName(v);
         if (!s.eNamedTarget)
           throw UsageError("unknown target '" + v + "' (" + TargetTable::Names() + ")");
       }},
      {{"start", 0, "S", "start the next input S whole seconds in"},
       [](ParseState& s, const std::string& v) {
         s.lNextFromSecs = ParseNumberArgument("--start", v, 0, kMaxSeconds);
       }},
      {{"length", 0, "S", "take only S whole seconds of the next input (0: to its end)"},
       [](ParseState& s, const std::string& v) {
         s.lNextLenSecs = ParseNumberArgument("--length", v, 0, kMaxSeconds);
       }},
      {{"title", 0, "T", "title tag"},
       [](ParseState& s, const std::string& v) { s.request.tags.sTitle = v; }},
      {{"artist", 0, "A", "artist tag"},
       [](ParseState& s, const std::string& v) { s.request.tags.sArtist = v; }},
      {{"album", 0, "B", "album tag"},
       [](ParseState& s, const std::string& v) { s.request.tags.sAlbum = v; }},
      {{"year", 0, "Y", "year tag"},
       [](ParseState& s, const std::string& v) { s.request.tags.sYear = v; }},
      {{"genre", 0, "G", "genre tag"},
       [](ParseState& s, const std::string& v) { s.request.tags.sGenre = v; }},
      {{"comment", 0, "C", "comment tag"},
       [](ParseState& s, const std::string& v) { s.request.tags.sComment = v; }},
      {{"track", 0, "N", "track number tag"},
       [](ParseState& s, const std::string& v) { s.request.tags.sTrack = v; }},
      {{"rate", 0, "HZ", "wav: sample rate (default: the first input's)"},
       [](ParseState& s, const std::string& v) {
         NoteWavOnly(s, "--rate");
         s.request.lSampleRate = ParseNumberArgument("--rate", v, 1, 1'000'000);
       }},
      {{"channels", 0, "N", "wav: channel count (default: the first input's)"},
       [](ParseState& s, const std::string& v) {
         NoteWavOnly(s, "--channels");
         s.request.nChannels = static_cast<int16_t>(ParseNumberArgument("--channels", v, 1, 16));
       }},
      {{"bits", 0, "8|16", "wav: bits per sample (default: 8 for 8-bit PCM inputs, else 16)"},
       [](ParseState& s, const std::string& v) {
         NoteWavOnly(s, "--bits");
         int32_t nBits = ParseNumberArgument("--bits", v, 8, 16);
         if (nBits != 8 && nBits != 16) throw UsageError("--bits must be 8 or 16, not " + v);
         s.request.nBitsPerSample = static_cast<int16_t>(nBits);
       }},
      {{"no-header", 0, nullptr, "wav: write the samples only, without a RIFF header"},
       [](ParseState& s, const std::string&) {
         NoteWavOnly(s, "--no-header");
         s.request.bNoHeader = true;
       }},
      {{"acm-tag", 0, "TEXT",
        "acm: the format tag whose name contains TEXT (default: PCM); implies --to acm"},
       [](ParseState& s, const std::string& v) {
         NoteAcm(s, "--acm-tag");
         s.request.sAcmTag = v;
       }},
      {{"acm-format", 0, "TEXT",
        "acm: its last format whose name contains TEXT (default: 44.100 kHz, 16 Bit, Stereo); "
        "implies --to acm"},
       [](ParseState& s, const std::string& v) {
         NoteAcm(s, "--acm-format");
         s.request.sAcmFormat = v;
       }},
      {{"quiet", 'q', nullptr, "no progress line"},
       [](ParseState& s, const std::string&) { s.request.bQuiet = true; }},
      {{"help", 'h', nullptr, "show this help and exit"},
       [](ParseState& s, const std::string&) { s.bHelp = true; }},
  };
  return table;
}

OptionParser MakeParser() { return OptionParser(JoinOptions::Specs()); }

void AddInput(ParseState& state, const std::string& sPath) {
  JoinEntry entry{sPath};
  if (state.lNextFromSecs) entry.lFromSecs = *state.lNextFromSecs;
  if (state.lNextLenSecs) entry.lLenSecs = *state.lNextLenSecs;
  state.lNextFromSecs.reset();
  state.lNextLenSecs.reset();
  state.request.entries.push_back(std::move(entry));
}

void Check(ParseState& state) {
  JoinRequest& request = state.request;
  if (state.lNextFromSecs || state.lNextLenSecs)
    throw UsageError("--start and --length apply to the input that follows them; none follows");
  if (request.sDestination.empty()) throw UsageError("missing -o OUT");
  if (request.entries.empty()) throw UsageError("no input files");
  std::optional<eJoinTo> eTarget = state.eNamedTarget;
  if (!state.sAcmOption.empty()) {
    // Naming an ACM format asks for the ACM target; another --to contradicts it.
    if (eTarget && *eTarget != JOIN_TO_ACM)
      throw UsageError(state.sAcmOption + " applies to the acm target only");
    eTarget = JOIN_TO_ACM;
  }
  if (!eTarget) eTarget = TargetTable::FromPath(request.sDestination);
  if (!eTarget)
    throw UsageError("can't tell the target from '" + request.sDestination + "'; use --to " +
                     TargetTable::Names());
  request.eTarget = *eTarget;
  if (request.eTarget != JOIN_TO_WAV && !state.sWavOnlyOption.empty())
    throw UsageError(state.sWavOnlyOption + " applies to the wav target only");
}

} // namespace

std::optional<JoinRequest> JoinOptions::Parse(int argc, char** argv) {
  ParseState state;
  for (const ParsedArg& arg : MakeParser().Parse(argc, argv)) {
    if (arg.iOption == ParsedArg::kOperand)
      AddInput(state, arg.sValue);
    else
      Table()[static_cast<size_t>(arg.iOption)].pfnApply(state, arg.sValue);
  }
  if (state.bHelp) {
    std::fputs(Help().c_str(), stdout);
    return std::nullopt;
  }
  Check(state);
  return std::move(state.request);
}

std::vector<OptionSpec> JoinOptions::Specs() {
  std::vector<OptionSpec> specs;
  for (const JoinOption& option : Table())
    specs.push_back(option.spec);
  return specs;
}

std::string JoinOptions::Help() {
  return std::string("Usage: trackfuse join ") + kSynopsis +
         "\nJoin the inputs, in order, into one file.\n"
         "--start and --length apply to the input that follows them only; both are\n"
         "exact to the frame, and the start must lie inside that input.\n\n"
         "Options:\n" +
         MakeParser().Help() +
         "\nExit status: 0 joined, 1 an error was reported (the output holds the inputs\n"
         "that could be read), 2 bad command line, 130, 143 or 129 stopped by SIGINT,\n"
         "SIGTERM or SIGHUP (the output is finished with what was joined so far).\n";
}

} // namespace trackfuse::cli
