/*
 * Builds the complete manual page as one string of roff source, from the command table the caller
 * passes and from tables of prose kept here. Render appends the sections in page order; the
 * helpers return text that ends in a newline, because a macro is recognised at the start of a
 * line. Prose, names and option texts pass through Roff once on their way in, and macros and font
 * codes are added around the result. Text given to Bold or Italic must therefore still be plain,
 * and text already holding roff codes must not go through Roff again.
 */
#include "ManualPage.h"

#include <cctype>
#include <csignal>

#include "ExitStatus.h"
#include "Version.h"

namespace trackfuse::cli {

namespace {

// Plain text as roff input: backslashes and dashes kept literal, and no line
// taken for a request.
std::string Roff(const std::string& sText) {
  std::string sOut;
  // Starts true because several callers place the result at the beginning of a line. In the middle
  // of one, as in Bold, the extra mark prints nothing.
  bool bLineStart = true;
  for (char ch : sText) {
    // Roff would read a line starting with a dot or an apostrophe as a request and drop its text.
    // The zero-width \& takes that first place, so ".5 s" becomes "\&.5 s"; the character itself
    // is appended below.
    if (bLineStart && (ch == '.' || ch == '\'')) sOut += "\\&";
    if (ch == '\\')
      sOut += "\\e";
    else if (ch == '-')
      sOut += "\\-";
    else
      sOut += ch;
    // A text may hold several lines, so the guard is armed again after each newline.
    bLineStart = ch == '\n';
  }
  return sOut;
}

// \fR selects the roman font rather than the previous one. The two helpers do not nest: Bold
// around Italic would escape the inner font codes and print them as text.
std::string Bold(const std::string& sText) { return "\\fB" + Roff(sText) + "\\fR"; }
std::string Italic(const std::string& sText) { return "\\fI" + Roff(sText) + "\\fR"; }

// "-o, --output OUT" as --help shows it, with the names bold and the
// argument italic.
std::string OptionHead(const OptionSpec& spec) {
  // For o, output and OUT this gives "\fB\-o\fR, \fB\-\-output\fR \fIOUT\fR". It has to stay on
  // one line, since .TP takes the next input line as the tag.
  std::string sHead;
  // A zero shortName means the option has a long form only.
  if (spec.shortName) sHead += Bold(std::string{'-', spec.shortName}) + ", ";
  sHead += Bold(std::string("--") + spec.longName);
  // A null argName marks a switch that takes no argument.
  if (spec.argName) sHead.append(" ").append(Italic(spec.argName));
  return sHead;
}

std::string Synopsis(std::span<const Subcommand> commands) {
  std::string s = ".SH SYNOPSIS\n";
  // Without .br, roff would fill the synopses into one running paragraph.
  for (const Subcommand& command : commands)
    s += Bold(std::string("trackfuse ") + command.szName) + " " + Roff(command.szSynopsis) +
         "\n.br\n";
  s += Bold("trackfuse") + " " + Bold("--help") + " | " + Bold("--version") + "\n";
  return s;
}

// Makes one subsection of COMMANDS: the summary as a sentence, then a tagged paragraph for each
// option, in the order pfnOptions gives them.
std::string CommandSection(const Subcommand& command) {
  std::string s = ".SS " + Bold(command.szName) + "\n";
  std::string sSummary = command.szSummary;
  // The table's summaries are turned into sentences here, with a capital and a full stop, so they
  // should not end in one themselves. The test keeps the first character from being touched in an
  // empty string.
  if (!sSummary.empty()) sSummary[0] = static_cast<char>(std::toupper(sSummary[0]));
  s += Roff(sSummary) + ".\n";
  // A command without options has a null pfnOptions, which must not be called; its section ends
  // with the summary.
  if (!command.pfnOptions) return s;
  for (const OptionSpec& spec : command.pfnOptions())
    s += ".TP\n" + OptionHead(spec) + "\n" + Roff(spec.help) + "\n";
  return s;
}

struct ExitStatusRow {
  int iStatus;
  const char* szMeaning;
};

// The numbers come from the constants and the function the program exits with, so the page follows
// a change there, but the meanings have to be kept in step by hand. Rows print in this order, and
// the two "The same for" rows rely on the interrupt row standing before them.
constexpr ExitStatusRow kExitStatusRows[] = {
    {kExitOk, "The command did what was asked: every file was read, the join ended and no "
              "error was reported."},
    {kExitFailed, "An error was reported. An input of a join that does not open is named with "
                  "why and nothing is written (with --keep-going the output holds the others); "
                  "--no-clobber kept an existing output; a fault of the output (a full disk, a "
                  "destination removed during the join, a reader of standard output that went "
                  "away) ends the join with one line, and the file keeps what was written, "
                  "finished; info goes on with the next file; codecs could not list the "
                  "catalogue."},
    {kExitUsage, "The command line cannot be run as given, or asks for what no target can do "
                 "(a --rate or --channels beyond the target's limits, a --rate out of reach of "
                 "an input, --vbr-min above --vbr-max, --length 0, -o - for ape or wma or to a "
                 "terminal, a list that cannot be read or holds a bad time); nothing is "
                 "written."},
    {kExitInterrupted, "The join was interrupted with Ctrl-C (SIGINT): the output is finished "
                       "with what was joined so far, and a line on standard error says how "
                       "long it is. A second Ctrl-C ends at once."},
    {ExitStatusForSignal(SIGTERM), "The same for SIGTERM."},
    {ExitStatusForSignal(SIGHUP), "The same for SIGHUP, e.g. a closed terminal."},
};

std::string ExitStatusSection() {
  std::string s = ".SH EXIT STATUS\n";
  // The number is the tag of a .TP paragraph and the meaning its indented body.
  for (const ExitStatusRow& row : kExitStatusRows)
    s += ".TP\n" + Bold(std::to_string(row.iStatus)) + "\n" + Roff(row.szMeaning) + "\n";
  return s;
}

// One element is one paragraph. Adjacent literals are joined by the compiler, so a comma missing
// between two elements silently merges their paragraphs, and a space missing at the end of a piece
// merges two words. Write plain text here: dashes and backslashes are escaped later.
constexpr const char* kDescription[] = {
    "trackfuse is a command-line host of the Trackfuse audio-join component.",
    "join decodes its inputs in order and writes one file; one input is converted or cut "
    "(convert is another name for join). --rate and --channels set the join's sample rate and "
    "channel count for every target but acm, within the target's limits and 1024 times of every "
    "input's rate; without them the first input fixes them, and later inputs are converted to "
    "it. --start and --length apply to the input that follows them only; they take S, S.frac, "
    "M:S[.frac] or H:M:S[.frac] (1:02.5), to the millisecond, and are exact to the frame. A "
    "--length past the end of its input joins to its end, with a warning.",
    "Every input is opened before anything is written: one that does not open is named with "
    "why, one line each, and nothing is written, unless --keep-going joins the others. @FILE "
    "and --list FILE add the inputs FILE lists, one a line, each path optionally followed by "
    "START [LENGTH]; blank lines and lines starting with # are skipped, a line that names an "
    "existing file as a whole is a path (spaces and all), and relative paths are taken from "
    "FILE's folder.",
    "-o - writes the audio, and nothing else, to standard output (wav unless --to says acm, mp3, "
    "ogg, opus or flac; not to a terminal). Without mp3 options an MP3 is what lame writes by "
    "default: "
    "128 kbit/s CBR at quality 3, with an Info frame.",
    "An input of - is a WAV, FLAC, MP3 or Ogg Vorbis stream read from standard input, copied "
    "once into a temporary file that is removed at once; every - entry reads that copy. On a "
    "terminal, join shows a progress line: the whole join's percent, the time elapsed and "
    "left, and the speed against real time.",
    "A chained Ogg Vorbis input is joined link by link; a link of another rate or channel "
    "count is converted as a later input is.",
    "info shows each file's sample rate, channels, bits, bitrate, duration and tags. Tags have "
    "the same seven names in every format: title, artist, album, year, track, genre and "
    "comment (an Ogg's date is year, its tracknumber track, its description comment; an APE "
    "tag's Title is title, and so on); tags without one follow as the file names them. "
    "--json prints one object per file and line with the keys path, samplerate, channels, "
    "bits, bitrate, duration_ms, tags (the common names) and raw (every tag as the file "
    "names it); values of one name are joined with \";\".",
    "codecs acm lists the format tags of the installed conversion drivers, each with its "
    "formats indented under it. join --to acm writes a WAV file in the last format whose tag "
    "name contains --acm-tag and whose own name contains --acm-format (both case-sensitive), "
    "among those the first input converts to; a pair that matches none is refused before "
    "anything is written.",
    "codecs wma lists the WMA codecs, each with its formats indented under it, by index. join "
    "--to wma writes format --wma-format of codec --wma-codec; without them, the first format "
    "of codec 0 at the first input's sample rate and channel count whose bit rate is nearest "
    "128 kbit/s.",
    "formats lists the source formats with their extensions and the targets with their limits; "
    "--json prints them as one JSON document.",
    "cd drives lists the CD drives (this machine's optical drives and the images given with "
    "--image) and the tracks of each disc; cd tracks writes a disc's track files "
    "(Track01.cda, ...) into a folder. join reads track files like audio files; with "
    "--cd-image, those of a CUE/BIN image.",
    "Errors are printed on standard error as \"trackfuse: error N: TEXT\".",
};

std::string DescriptionSection() {
  std::string s = ".SH DESCRIPTION\n";
  // Empty for the first paragraph, which .SH already begins; the later ones are separated by .PP.
  const char* szBefore = "";
  for (const char* szParagraph : kDescription) {
    s += szBefore + Roff(szParagraph) + "\n";
    szBefore = ".PP\n";
  }
  return s;
}

// One element is one command line, printed as it stands. The parentheses around the last one show
// that its two literals are meant to be a single example.
constexpr const char* kExamples[] = {
    "trackfuse join -o side-a.wav 01.wav 02.wav 03.wav",
    "trackfuse join -o intro.wav --start 30 --length 10 long.wav short.wav",
    "trackfuse join -o phone.wav --rate 8000 --channels 1 --bits 8 a.wav b.wav",
    "trackfuse join -o out.mp3 in.flac",
    "trackfuse convert -o cut.wav --start 1:02.5 --length 30 in.wav",
    "trackfuse join -n -v -o talk.ogg --rate 22050 --channels 1 --ogg-quality 6.5 a.wav b.flac",
    "trackfuse join -o side-b.wav --list side-b.txt 07.wav @bonus.txt",
    "trackfuse join -o - --to mp3 a.flac b.ogg > mix.mp3",
    "trackfuse join -o - a.flac b.ogg | lame - out.mp3",
    "trackfuse info --json side-a.wav",
    "trackfuse codecs acm --rate 22050 --channels 1 --bits 8",
    "trackfuse codecs wma",
    "trackfuse formats --json",
    "cat a.flac | trackfuse join -o out.wav - b.wav",
    "trackfuse join -o joined.wma --wma-codec 0 --wma-format 3 a.mp3 b.wma",
    "trackfuse join -o joined.ape --ape-level high a.flac b.ape",
    "trackfuse join -o mix.opus --opus-bitrate 128 a.flac b.mp3",
    "trackfuse cd drives",
    "trackfuse cd tracks --drive D cd",
    "trackfuse join -o album.wav cd/Track01.cda cd/Track02.cda",
    ("trackfuse join --acm-tag PCM --acm-format \"22.050 kHz, 8 Bit, Mono\" -o small.wav a.wav "
     "b.wav"),
};

std::string ExamplesSection() {
  // .nf turns filling off so that each command keeps its own line; the .fi at the end turns it on
  // again for the section that follows.
  std::string s = ".SH EXAMPLES\n.nf\n";
  for (const char* szExample : kExamples)
    s += Roff(szExample) + "\n";
  return s + ".fi\n";
}

} // namespace

std::string ManualPage::Render(std::span<const Subcommand> commands) {
  // The .TH arguments are the title, the section, an empty date, the source and the manual's name.
  // This text skips Roff, so its dash is escaped by hand and kVersion must not contain a double
  // quote, which would end its argument early. The "name \- description" form under NAME is what
  // whatis and apropos index.
  std::string s = std::string(".TH TRACKFUSE 1 \"\" \"trackfuse ") + kVersion +
                  "\" \"User Commands\"\n"
                  ".SH NAME\ntrackfuse \\- join audio files into one\n";
  s += Synopsis(commands);
  s += DescriptionSection();
  // The heading is written here because CommandSection yields only the .SS subsections beneath it.
  // The commands keep the order they have in the synopsis.
  s += ".SH COMMANDS\n";
  for (const Subcommand& command : commands)
    s += CommandSection(command);
  s += ExitStatusSection();
  s += ExamplesSection();
  s += ".SH SEE ALSO\n" + Bold("sox") + "(1), " + Bold("ffmpeg") + "(1), " + Bold("ffprobe") +
       "(1)\n";
  return s;
}

} // namespace trackfuse::cli
