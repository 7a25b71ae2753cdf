/*
 * Parses one subcommand's arguments with getopt_long, driven by a table of OptionSpec entries.
 * Parse builds getopt's short and long tables from the specs on each call, then turns the codes it
 * gets back into indexes into the spec table, or into kOperand. A long option's code is
 * kLongOnlyBase plus its index, above the character codes of short options, so the two can't
 * clash. The specs hold plain pointers, so their strings must outlive the parser.
 */
#include "OptionParser.h"

#include <getopt.h>

#include <algorithm>

#include "UsageError.h"

namespace trackfuse::cli {

OptionParser::OptionParser(std::vector<OptionSpec> specs) : specs_(std::move(specs)) {}

std::string OptionParser::Name(int index) const {
  return std::string("--") + specs_[static_cast<size_t>(index)].longName;
}

std::string OptionParser::Spelling(int code, const char* given) const {
  // Below kLongOnlyBase a code is the short option's own character; 0 belongs to no option and
  // ends up as given.
  if (code > 0 && code < kLongOnlyBase) return std::string("-") + static_cast<char>(code);
  int index = IndexOfGetoptCode(code);
  return index >= 0 ? Name(index) : std::string(given);
}

int OptionParser::IndexOfGetoptCode(int code) const {
  // With kLongOnlyBase at 256, code 259 is specs_[3].
  if (code >= kLongOnlyBase && code < kLongOnlyBase + static_cast<int>(specs_.size()))
    return code - kLongOnlyBase;
  for (size_t i = 0; i < specs_.size(); ++i)
    if (specs_[i].shortName != 0 && specs_[i].shortName == code) return static_cast<int>(i);
  return -1;
}

std::vector<ParsedArg> OptionParser::Parse(int argc, char** argv) const {
  // "-": operands are returned in place as code 1; ":": a missing argument is ':'.
  std::string sShort = "-:";
  std::vector<option> longOptions;
  for (size_t i = 0; i < specs_.size(); ++i) {
    const OptionSpec& spec = specs_[i];
    int hasArg = spec.argName ? required_argument : no_argument;
    if (spec.shortName != 0) {
      sShort += spec.shortName;
      if (spec.argName) sShort += ':';
    }
    longOptions.push_back({spec.longName, hasArg, nullptr, kLongOnlyBase + static_cast<int>(i)});
  }
  // getopt_long finds the end of the table by this all-zero entry.
  longOptions.push_back({nullptr, 0, nullptr, 0});

  std::vector<ParsedArg> parsed;
  // Keeps getopt from printing its own messages, as errors leave here as UsageError.
  opterr = 0;
  optind = 0; // start over: each subcommand parses its own argv
  for (;;) {
    int code = getopt_long(argc, argv, sShort.c_str(), longOptions.data(), nullptr);
    if (code == -1) break;
    if (code == 1) {
      parsed.push_back({ParsedArg::kOperand, optarg});
      continue;
    }
    if (code == ':')
      throw UsageError("option '" + Spelling(optopt, argv[optind - 1]) + "' requires an argument");
    if (code == '?') {
      // optopt tells the '?' cases apart: the code of a long option that was given an unwanted
      // argument, the character of an unknown short option, or 0 for a long name that is unknown
      // or ambiguous.
      if (optopt >= kLongOnlyBase)
        throw UsageError("option '" + Spelling(optopt, argv[optind - 1]) +
                         "' doesn't allow an argument");
      if (optopt != 0) throw UsageError("invalid option '" + Spelling(optopt, "") + "'");
      throw UsageError("unrecognized or ambiguous option '" + std::string(argv[optind - 1]) + "'");
    }
    int index = IndexOfGetoptCode(code);
    if (index < 0) throw UsageError("unexpected option");
    // optarg is null for an option without an argument, and a std::string can't be built from
    // null.
    parsed.push_back({index, optarg ? optarg : ""});
  }
  // Everything after "--" is an operand.
  for (int i = optind; i < argc; ++i)
    parsed.push_back({ParsedArg::kOperand, argv[i]});
  return parsed;
}

std::string OptionParser::Help() const {
  std::vector<std::string> heads;
  size_t cchWidest = 0;
  for (const OptionSpec& spec : specs_) {
    // Four blanks take the place of "-x, " so that the long names line up.
    std::string sHead = spec.shortName ? std::string("-") + spec.shortName + ", " : "    ";
    sHead += std::string("--") + spec.longName;
    if (spec.argName) sHead += std::string(" ") + spec.argName;
    cchWidest = std::max(cchWidest, sHead.size());
    heads.push_back(std::move(sHead));
  }
  std::string sHelp;
  for (size_t i = 0; i < specs_.size(); ++i) {
    // With a widest head of 20 characters, one of 15 is followed by 7 blanks.
    sHelp += "  " + heads[i] + std::string(cchWidest - heads[i].size() + 2, ' ');
    sHelp += specs_[i].help;
    sHelp += '\n';
  }
  return sHelp;
}

} // namespace trackfuse::cli
