/*
 * Turns argv into a checked JoinRequest by way of one option table, from which the help is written
 * as well. Arguments are applied in command-line order to a shared ParseState: an option runs its
 * row's function, an operand becomes an input or a list of inputs. Rules that span several options
 * cannot be judged while arguments are still arriving, so the rows only note what was given, and
 * Check settles the target and applies those rules at the end.
 */
#include "JoinOptions.h"
#include "OpusChoices.h"

#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "InputList.h"
#include "NamedChoice.h"
#include "NumberArgument.h"
#include "OptionParser.h"
#include "TargetTable.h"
#include "TimeArgument.h"
#include "UsageError.h"

namespace trackfuse::cli {

namespace {

// The widest channel count any target takes; each target's own is checked
// once the target is known.
constexpr int32_t kMaxChannelsOfAnyTarget = 256;

// The APE compression levels by name, as the component numbers them.
constexpr std::array<std::pair<const char*, int32_t>, 5> kApeLevels{{
    {"fast", 0},
    {"normal", 1},
    {"high", 2},
    {"extra-high", 3},
    {"insane", 4},
}};

// What the options have said so far; --start/--length wait for their input.
struct ParseState {
  JoinRequest request;
  // Set by --to alone. While it is empty, Check derives the target from the ACM options, from
  // standard output or from OUT's extension.
  std::optional<eJoinTo> eNamedTarget;
  // Held until the next input operand takes them; a value still here when parsing ends is an
  // error.
  std::optional<int32_t> msNextFrom, msNextLen;
  // The first option given that only one target takes, per target.
  std::vector<std::pair<eJoinTo, std::string>> targetOnlyOptions;
  std::string sAcmOption;    // first option that names an ACM format
  std::string sFormatOption; // first of --rate and --channels
  bool bHelp = false;
};

using Apply = void (*)(ParseState&, const std::string& sValue);

// A row's place in the table is its option number: the parser is built from Specs(), which keeps
// this order, and Parse indexes Table() with the number it gets back.
struct JoinOption {
  OptionSpec spec;
  // A plain function pointer is enough because the rows' lambdas capture nothing and work through
  // ParseState alone.
  Apply pfnApply;
};

// Keeps the first option per target, so that Check can name it if another target is chosen. After
// --bitrate, --quality and --bits the list holds --bitrate for mp3 and --bits for wav; --quality
// adds nothing.
void NoteTargetOnly(ParseState& state, eJoinTo eTarget, const char* szOption) {
  for (const auto& [eNoted, sOption] : state.targetOnlyOptions)
    if (eNoted == eTarget) return;
  state.targetOnlyOptions.emplace_back(eTarget, szOption);
}

void NoteWavOnly(ParseState& state, const char* szOption) {
  NoteTargetOnly(state, JOIN_TO_WAV, szOption);
}

// Shared by the mp3 options that take a bit rate: --bitrate, --vbr-min, --vbr-max and
// --abr-bitrate.
constexpr int32_t kMinKbps = 8, kMaxKbps = 320;
// Bounds the two WMA indexes at parse time, when it is not yet looked up how many codecs or
// formats there are.
constexpr int32_t kMaxIndex = 9999;

// Unlike the options noted per target, which are merely refused when the target differs, an ACM
// option also chooses the target: Check takes a non-empty sAcmOption as a request for acm.
void NoteAcm(ParseState& state, const char* szOption) {
  if (state.sAcmOption.empty()) state.sAcmOption = szOption;
}

// Kept apart from the per-target notes because these options suit every target except acm, which
// is the reverse of belonging to one.
void NoteJoinFormat(ParseState& state, const char* szOption) {
  if (state.sFormatOption.empty()) state.sFormatOption = szOption;
}

// Declared ahead of the table because the --list row calls it.
void AddList(ParseState& state, const std::string& sListPath);

// Later targets add their settings here, one row each.
const std::vector<JoinOption>& Table() {
  // Built on the first call and kept until the program ends, so the reference handed out stays
  // valid and every caller sees the same order.
  static const std::vector<JoinOption> table{
      {{"output", 'o', "OUT",
        "write the joined file to OUT (required); - writes it to standard output (wav, acm, "
        "mp3, ogg, opus or flac, not to a terminal)"},
       [](ParseState& s, const std::string& v) {
         // Both fields are set together, so the last -o wins as a whole: after "-o - -o a.wav" the
         // flag is false again and the destination is a.wav.
         s.request.bToStdout = v == "-";
         s.request.sDestination = s.request.bToStdout ? kStdoutDestination : v;
       }},
      {{"to", 0, "TARGET",
        "target format: wav|acm|mp3|wma|ogg|ape|opus|flac (default: from OUT's extension; "
        "wav for -o -)"},
       [](ParseState& s, const std::string& v) {
         // Only recorded here; contradictions with other options are left to Check, so --to may
         // stand before or after them.
         s.eNamedTarget = TargetTable::FromName(v);
         if (!s.eNamedTarget)
           throw UsageError("unknown target '" + v + "' (" + TargetTable::Names() + ")");
       }},
      {{"start", 0, "TIME",
        "start the next input TIME in: S, S.frac, M:S[.frac] or H:M:S[.frac], to the "
        "millisecond (more than 3 decimals are refused)"},
       [](ParseState& s, const std::string& v) {
         // A second --start before the next input replaces the first.
         s.msNextFrom = ParseTimeArgument("--start", v, 0);
       }},
      {{"length", 0, "TIME",
        "take only TIME of the next input, above 0 (without it, or past its end: to its end)"},
       [](ParseState& s, const std::string& v) {
         // No length is no window at all: 0 would say "nothing" and mean "all".
         s.msNextLen = ParseTimeArgument("--length", v, 1);
       }},
      {{"list", 0, "FILE",
        "add the inputs FILE lists (as @FILE does): one a line, each with an optional START "
        "[LENGTH]; blank lines and # comments skipped; relative paths from FILE's folder"},
       [](ParseState& s, const std::string& v) { AddList(s, v); }},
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
      {{"rate", 0, "HZ",
        "sample rate of the join, within the target's limits and 1024 times of every input's "
        "rate; not acm (default: the first input's)"},
       [](ParseState& s, const std::string& v) {
         // Noted so that Check can refuse the option for acm. The range below is the widest that
         // applies; the target's own limits and the reach from each input's rate are tested in
         // JoinPreflight::CheckFormat.
         NoteJoinFormat(s, "--rate");
         s.request.lSampleRate = ParseNumberArgument("--rate", v, 1, kMaxWavSampleRate);
       }},
      {{"channels", 0, "N",
        "channel count of the join, within the target's limits; not acm (default: the first "
        "input's)"},
       [](ParseState& s, const std::string& v) {
         NoteJoinFormat(s, "--channels");
         // The upper bound of 256 keeps the value well inside 16 bits, so the cast loses nothing.
         s.request.nChannels =
             static_cast<int16_t>(ParseNumberArgument("--channels", v, 1, kMaxChannelsOfAnyTarget));
       }},
      {{"bits", 0, "8|16", "wav: bits per sample (default: 8 for 8-bit PCM inputs, else 16)"},
       [](ParseState& s, const std::string& v) {
         NoteWavOnly(s, "--bits");
         int32_t nBits = ParseNumberArgument("--bits", v, 8, 16);
         // The range alone would let 9 to 15 through; this test is what refuses, say, 12.
         if (nBits != 8 && nBits != 16) throw UsageError("--bits must be 8 or 16, not " + v);
         s.request.nBitsPerSample = static_cast<int16_t>(nBits);
       }},
      {{"no-header", 0, nullptr, "wav: write the samples only, without a RIFF header"},
       [](ParseState& s, const std::string&) {
         // The note is for wav and not for acm, so --no-header together with --to acm is refused.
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
      {{"bitrate", 0, "KBPS",
        "mp3: constant bit rate, kbit/s (default: 128 kbit/s CBR, as lame's, with an Info "
        "frame; ignored with a VBR option)"},
       [](ParseState& s, const std::string& v) {
         NoteTargetOnly(s, JOIN_TO_MP3, "--bitrate");
         s.request.mp3.lBitrate = ParseNumberArgument("--bitrate", v, kMinKbps, kMaxKbps);
       }},
      {{"quality", 0, "Q", "mp3: encoder quality, 0 (best, slowest) to 9 (default 3, as lame's)"},
       [](ParseState& s, const std::string& v) {
         NoteTargetOnly(s, JOIN_TO_MP3, "--quality");
         s.request.mp3.lQuality = ParseNumberArgument("--quality", v, 0, 9);
       }},
      {{"vbr", 0, "MODE",
        "mp3: bit-rate mode: off (default), mt, rh (the default with a VBR option), abr or "
        "mtrh"},
       [](ParseState& s, const std::string& v) {
         NoteTargetOnly(s, JOIN_TO_MP3, "--vbr");
         s.request.mp3.eVbr = Mp3Choices::VbrModeFromName(v);
       }},
      {{"vbr-quality", 0, "Q",
        "mp3: VBR quality, 0 (best) to 9 (default 5); implies VBR and lifts the 64..128 kbit/s "
        "limits unless --vbr-min or --vbr-max are given"},
       [](ParseState& s, const std::string& v) {
         NoteTargetOnly(s, JOIN_TO_MP3, "--vbr-quality");
         s.request.mp3.lVbrQuality = ParseNumberArgument("--vbr-quality", v, 0, 9);
       }},
      {{"vbr-min", 0, "KBPS", "mp3: lowest VBR bit rate; implies VBR (default 64)"},
       [](ParseState& s, const std::string& v) {
         NoteTargetOnly(s, JOIN_TO_MP3, "--vbr-min");
         // Whether this lies above --vbr-max is left to Check, since either option may come first
         // and the one not given has a default.
         s.request.mp3.lVbrMin = ParseNumberArgument("--vbr-min", v, kMinKbps, kMaxKbps);
       }},
      {{"vbr-max", 0, "KBPS", "mp3: highest VBR bit rate; implies VBR (default 128)"},
       [](ParseState& s, const std::string& v) {
         NoteTargetOnly(s, JOIN_TO_MP3, "--vbr-max");
         s.request.mp3.lVbrMax = ParseNumberArgument("--vbr-max", v, kMinKbps, kMaxKbps);
       }},
      {{"abr-bitrate", 0, "KBPS", "mp3: average bit rate; implies --vbr abr (default 128)"},
       [](ParseState& s, const std::string& v) {
         NoteTargetOnly(s, JOIN_TO_MP3, "--abr-bitrate");
         s.request.mp3.lAbrBitrate = ParseNumberArgument("--abr-bitrate", v, kMinKbps, kMaxKbps);
       }},
      {{"mode", 0, "MODE",
        "mp3: channel mode: stereo (default), joint, dual, mono, not-set or force-joint"},
       [](ParseState& s, const std::string& v) {
         NoteTargetOnly(s, JOIN_TO_MP3, "--mode");
         s.request.mp3.eMode = Mp3Choices::ModeFromName(v);
       }},
      {{"out-rate", 0, "HZ", "mp3: sample rate of the MP3 (default: the encoder's choice)"},
       [](ParseState& s, const std::string& v) {
         NoteTargetOnly(s, JOIN_TO_MP3, "--out-rate");
         // Goes into the MP3 settings only and leaves the join's own rate, which --rate sets,
         // untouched; the two may be given together.
         s.request.mp3.lOutRate = ParseNumberArgument("--out-rate", v, 8000, 48000);
       }},
      {{"copyright", 0, nullptr, "mp3: set the copyright bit"},
       [](ParseState& s, const std::string&) {
         NoteTargetOnly(s, JOIN_TO_MP3, "--copyright");
         s.request.mp3.bCopyright = true;
       }},
      {{"original", 0, nullptr, "mp3: set the original bit"},
       [](ParseState& s, const std::string&) {
         NoteTargetOnly(s, JOIN_TO_MP3, "--original");
         s.request.mp3.bOriginal = true;
       }},
      {{"error-protection", 0, nullptr, "mp3: add a CRC to every frame"},
       [](ParseState& s, const std::string&) {
         NoteTargetOnly(s, JOIN_TO_MP3, "--error-protection");
         s.request.mp3.bErrorProtection = true;
       }},
      {{"strict-iso", 0, nullptr, "mp3: keep strictly to ISO 11172-3"},
       [](ParseState& s, const std::string&) {
         NoteTargetOnly(s, JOIN_TO_MP3, "--strict-iso");
         s.request.mp3.bStrictIso = true;
       }},
      {{"no-vbr-tag", 0, nullptr, "mp3: no Xing/Info frame at the start"},
       [](ParseState& s, const std::string&) {
         NoteTargetOnly(s, JOIN_TO_MP3, "--no-vbr-tag");
         s.request.mp3.bNoVbrTag = true;
       }},
      {{"vbr-hard-min", 0, nullptr, "mp3: hold to --vbr-min even in silence; implies VBR"},
       [](ParseState& s, const std::string&) {
         NoteTargetOnly(s, JOIN_TO_MP3, "--vbr-hard-min");
         s.request.mp3.bVbrHardMin = true;
       }},
      {{"ogg-quality", 0, "Q",
        "ogg: quality 0 to 10 with fractions (6.5), as oggenc's -q (default 4)"},
       [](ParseState& s, const std::string& v) {
         NoteTargetOnly(s, JOIN_TO_OGG, "--ogg-quality");
         // Parsed as a decimal because fractions such as 6.5 are valid here, then narrowed to the
         // float the request holds.
         s.request.fOggQuality =
             static_cast<float>(ParseDecimalArgument("--ogg-quality", v, 0, 10));
       }},
      {{"ogg-bitrate", 0, "KBPS", "ogg: nominal bit rate instead of a quality, kbit/s"},
       [](ParseState& s, const std::string& v) {
         NoteTargetOnly(s, JOIN_TO_OGG, "--ogg-bitrate");
         // That this excludes --ogg-quality is tested in Check, where the order of the two no
         // longer matters.
         s.request.lOggBitrate = ParseNumberArgument("--ogg-bitrate", v, 32, 500);
       }},
      {{"opus-bitrate", 0, "KBPS",
        "opus: bit rate 6 to 512 kbit/s (default: as opusenc, 96 for stereo, 64 for mono)"},
       [](ParseState& s, const std::string& v) {
         NoteTargetOnly(s, JOIN_TO_OPUS, "--opus-bitrate");
         s.request.lOpusBitrate = ParseNumberArgument("--opus-bitrate", v, 6, 512);
       }},
      {{"opus-mode", 0, "MODE", "opus: vbr (default), cvbr (constrained VBR) or cbr (hard CBR)"},
       [](ParseState& s, const std::string& v) {
         NoteTargetOnly(s, JOIN_TO_OPUS, "--opus-mode");
         // The request carries the number paired with the name in kOpusModes, not the name.
         s.request.lOpusMode = ChoiceFromName(kOpusModes, "--opus-mode", v);
       }},
      {{"opus-complexity", 0, "N", "opus: encoder complexity 0 to 10 (default 10)"},
       [](ParseState& s, const std::string& v) {
         NoteTargetOnly(s, JOIN_TO_OPUS, "--opus-complexity");
         s.request.lOpusComplexity = ParseNumberArgument("--opus-complexity", v, 0, 10);
       }},
      {{"opus-application", 0, "KIND",
        "opus: audio (default), voice (tuned for speech) or lowdelay (lowest delay)"},
       [](ParseState& s, const std::string& v) {
         NoteTargetOnly(s, JOIN_TO_OPUS, "--opus-application");
         s.request.lOpusApplication = ChoiceFromName(kOpusApplications, "--opus-application", v);
       }},
      {{"wma-codec", 0, "N", "wma: codec N of 'trackfuse codecs wma' (default 0)"},
       [](ParseState& s, const std::string& v) {
         NoteTargetOnly(s, JOIN_TO_WMA, "--wma-codec");
         s.request.lWmaCodec = ParseNumberArgument("--wma-codec", v, 0, kMaxIndex);
       }},
      {{"wma-format", 0, "N",
        "wma: format N of that codec (default: the first at the join's rate and channels, "
        "nearest 128 kbit/s)"},
       [](ParseState& s, const std::string& v) {
         NoteTargetOnly(s, JOIN_TO_WMA, "--wma-format");
         s.request.lWmaFormat = ParseNumberArgument("--wma-format", v, 0, kMaxIndex);
       }},
      {{"ape-level", 0, "LEVEL",
        "ape: compression: fast, normal (default), high, extra-high or insane"},
       [](ParseState& s, const std::string& v) {
         NoteTargetOnly(s, JOIN_TO_APE, "--ape-level");
         // Stored as the number beside the name in kApeLevels, so extra-high becomes 3.
         s.request.lApeLevel = ChoiceFromName(kApeLevels, "--ape-level", v);
       }},
      {{"flac-level", 0, "N", "flac: compression level 0 (fastest) to 8 (default 5)"},
       [](ParseState& s, const std::string& v) {
         NoteTargetOnly(s, JOIN_TO_FLAC, "--flac-level");
         s.request.lFlacLevel = ParseNumberArgument("--flac-level", v, 0, 8);
       }},
      {{"cd-image", 0, "CUE",
        "a CUE/BIN disc image served as a drive during the join, so that its track files "
        "(see 'trackfuse cd tracks') can be inputs; repeatable"},
       [](ParseState& s, const std::string& v) { s.request.cdImages.push_back(v); }},
      {{"keep-going", 0, nullptr,
        "join the inputs that open and report the others (exit 1), instead of writing nothing"},
       [](ParseState& s, const std::string&) { s.request.bKeepGoing = true; }},
      {{"no-clobber", 'n', nullptr, "do not replace an existing OUT (exit 1, nothing written)"},
       [](ParseState& s, const std::string&) { s.request.bNoClobber = true; }},
      {{"verbose", 'v', nullptr,
        "tell on stderr what was chosen: the target and its settings, the join's format, each "
        "input's format and length"},
       [](ParseState& s, const std::string&) { s.request.bVerbose = true; }},
      {{"quiet", 'q', nullptr, "no progress line"},
       [](ParseState& s, const std::string&) { s.request.bQuiet = true; }},
      {{"help", 'h', nullptr, "show this help and exit"},
       [](ParseState& s, const std::string&) { s.bHelp = true; }},
  };
  return table;
}

// Parse and Help each build their parser here, so both number and describe the options from the
// same table.
OptionParser MakeParser() { return OptionParser(JoinOptions::Specs()); }

// Hands the pending --start and --length to this input and clears them, so a window never reaches
// a second input. In "--start 5 a.wav b.wav" a.wav starts at 5000 ms, while b.wav keeps the
// defaults of JoinEntry. A path of - is stored as it stands; RunJoinCommand replaces it with the
// path of the copy.
void AddInput(ParseState& state, const std::string& sPath) {
  JoinEntry entry{sPath};
  if (state.msNextFrom) entry.msFrom = *state.msNextFrom;
  if (state.msNextLen) entry.msLen = *state.msNextLen;
  state.msNextFrom.reset();
  state.msNextLen.reset();
  state.request.entries.push_back(std::move(entry));
}

void AddList(ParseState& state, const std::string& sListPath) {
  // A list's lines carry their own times.
  if (state.msNextFrom || state.msNextLen)
    throw UsageError("--start and --length apply to an input, not to the list " + sListPath);
  // The list's inputs are inserted at this point in the order they were read, so operands before
  // and after the list keep their places in the join.
  for (JoinEntry& entry : InputList::Read(sListPath))
    state.request.entries.push_back(std::move(entry));
}

void AddOperand(ParseState& state, const std::string& sOperand) {
  // A lone @ is too short to name a list and is taken as an input of that name. "@songs.txt" reads
  // songs.txt as a list; an input whose own name begins with @ can be given as "./@name".
  if (sOperand.size() > 1 && sOperand.front() == '@')
    AddList(state, sOperand.substr(1));
  else
    AddInput(state, sOperand);
}

// A pipe cannot be sought back into: the targets that rewrite their headers
// at the end cannot write to one.
void CheckStdoutTarget(const JoinRequest& request) {
  if (request.eTarget == JOIN_TO_APE)
    throw UsageError("-o - cannot write ape: its headers and seek table are rewritten once the "
                     "join ends, which a pipe cannot take (use wav, acm, mp3, ogg, opus or flac)");
  if (request.eTarget == JOIN_TO_WMA)
    throw UsageError("-o - cannot write wma: its ASF header is rewritten once the join ends, "
                     "which a pipe cannot take (use wav, acm, mp3, ogg, opus or flac)");
  // Tested after the targets, so that someone asking for ape or wma at a terminal hears about the
  // target first; redirecting would not have helped.
  if (isatty(STDOUT_FILENO))
    throw UsageError("-o - will not write audio to a terminal; redirect or pipe it");
}

// The order of the tests matters: OUT and the inputs must be there, then the target is settled,
// and only then can options tied to a target be judged. The first broken rule throws UsageError,
// and the settled target is written into the request.
void Check(ParseState& state) {
  JoinRequest& request = state.request;
  // A window is left over when no input operand came after it, as in "a.wav --start 5".
  if (state.msNextFrom || state.msNextLen)
    throw UsageError("--start and --length apply to the input that follows them; none follows");
  if (request.sDestination.empty()) throw UsageError("missing -o OUT");
  if (request.entries.empty()) throw UsageError("no input files");
  std::optional<eJoinTo> eTarget = state.eNamedTarget;
  if (!state.sAcmOption.empty()) {
    // Naming an ACM format asks for the ACM target; another --to contradicts it.
    if (eTarget && *eTarget != JOIN_TO_ACM)
      throw UsageError(state.sAcmOption + " applies to the acm target only");
    // Wins over OUT's extension as well: "-o out.mp3 --acm-tag PCM" is a join to acm, because only
    // an explicit --to is held against it.
    eTarget = JOIN_TO_ACM;
  }
  // Standard output has no extension to go by, hence the fixed wav. For a file, FromPath may find
  // no target, which the next test reports.
  if (!eTarget)
    eTarget = request.bToStdout ? JOIN_TO_WAV : TargetTable::FromPath(request.sDestination);
  if (!eTarget)
    throw UsageError("can't tell the target from '" + request.sDestination + "'; use --to " +
                     TargetTable::Names());
  request.eTarget = *eTarget;
  // Compares with the settled target, so a mismatch is found however that target came about. "-o
  // out.ogg --bitrate 192" fails with a message that names --bitrate and the mp3 target.
  for (const auto& [eOptionTarget, sOption] : state.targetOnlyOptions)
    if (request.eTarget != eOptionTarget)
      throw UsageError(sOption + " applies to the " + TargetTable::NameOf(eOptionTarget) +
                       " target only");
  // Needs a test of its own, since the loop above only knows options that belong to a single
  // target.
  if (request.eTarget == JOIN_TO_ACM && !state.sFormatOption.empty())
    throw UsageError(state.sFormatOption +
                     " does not apply to the acm target: its format decides the rate and channels");
  if (request.bToStdout) CheckStdoutTarget(request);
  // Both options belong to ogg, so the loop over target-only options lets the pair through.
  if (request.fOggQuality && request.lOggBitrate)
    throw UsageError("--ogg-quality and --ogg-bitrate exclude each other");
  // Against the default of the one not given, too.
  const MP3_Properties mp3 = request.mp3.Properties();
  // With --vbr-min 160 alone and the default maximum of 128 that the help gives, 160 is above 128
  // and the command line is refused. Nothing is compared when neither option was given, or when
  // one of the two resulting bounds is 0.
  if ((request.mp3.lVbrMin || request.mp3.lVbrMax) && mp3.VBRMinBitrate && mp3.VBRMaxBitrate &&
      mp3.VBRMinBitrate > mp3.VBRMaxBitrate)
    throw UsageError("--vbr-min " + std::to_string(mp3.VBRMinBitrate) + " is above --vbr-max " +
                     std::to_string(mp3.VBRMaxBitrate));
}

} // namespace

// Any UsageError from a row, a list or Check passes through to the caller; the only empty result
// is the one after --help.
std::optional<JoinRequest> JoinOptions::Parse(int argc, char** argv) {
  ParseState state;
  // Arguments must be applied in order: this is how --start finds the input after it, and how a
  // repeated single-value option overrides the earlier one.
  for (const ParsedArg& arg : MakeParser().Parse(argc, argv)) {
    // kOperand marks an argument that is no option and is not a table index, so it has to be ruled
    // out before the lookup.
    if (arg.option == ParsedArg::kOperand)
      AddOperand(state, arg.value);
    else
      Table()[static_cast<size_t>(arg.option)].pfnApply(state, arg.value);
  }
  // Acted on before Check, so --help works without -o or inputs. A bad option value elsewhere on
  // the line has already thrown by now.
  if (state.bHelp) {
    std::fputs(Help(argv[0]).c_str(), stdout);
    return std::nullopt;
  }
  Check(state);
  // A member of a local is not moved by a plain return, so without std::move the whole request
  // would be copied.
  return std::move(state.request);
}

// Must keep the table's order and leave no row out, or the parser's option numbers would point at
// the wrong rows in Parse.
std::vector<OptionSpec> JoinOptions::Specs() {
  std::vector<OptionSpec> specs;
  for (const JoinOption& option : Table())
    specs.push_back(option.spec);
  return specs;
}

std::string JoinOptions::Help(const std::string& sCommand) {
  // Any other name gets join's wording; the name itself goes into the usage line unchanged.
  const bool bConvert = sCommand == "convert";
  // The option list in the middle comes from the table, so a new row shows up without a change
  // here. The prose around it is written by hand and has to be kept in step with the rules in
  // Check and with the exit statuses.
  return "Usage: trackfuse " + sCommand + " " + (bConvert ? kConvertSynopsis : kSynopsis) +
         (bConvert
              ? "\nConvert or cut one file; the options are join's.\n"
              : "\nJoin the inputs, in order, into one file; one input is converted or cut.\n") +
         "--start and --length apply to the input that follows them only; both are\n"
         "exact to the frame, and the start must lie inside that input. @FILE adds the\n"
         "inputs FILE lists, as --list FILE does; an input - is read from standard\n"
         "input (WAV, FLAC, MP3 or Ogg). Every input must open, or nothing is\n"
         "written (see --keep-going). --rate and --channels set the join's format for\n"
         "every target but acm; without them the first input decides.\n\n"
         "Options:\n" +
         MakeParser().Help() +
         "\nExit status: 0 joined, 1 an error was reported (an input that does not open,\n"
         "an OUT kept by --no-clobber, a fault of the output), 2 bad command line or\n"
         "options no target can honour, 130, 143 or 129 stopped by SIGINT, SIGTERM or\n"
         "SIGHUP (the output is finished with what was joined so far).\n";
}

} // namespace trackfuse::cli
