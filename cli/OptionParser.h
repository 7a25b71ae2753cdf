#pragma once
// GNU-style option parsing over getopt_long, in "return in order" mode: options
// and operands come back in the order they were given, so an option can apply
// to the operand that follows it. Problems throw UsageError.

#include <string>
#include <vector>

namespace trackfuse::cli {

struct OptionSpec {
  const char* longName; // without the leading dashes
  char shortName;       // 0 when there is no short form
  const char* argName;  // nullptr when the option takes no argument
  const char* help;
};

struct ParsedArg {
  static constexpr int kOperand = -1;
  int option = kOperand; // index into the option table, or kOperand
  std::string value;     // the option's argument or the operand
};

class OptionParser {
public:
  explicit OptionParser(std::vector<OptionSpec> specs);

  // argv[0] is the subcommand's name; the rest are its arguments.
  std::vector<ParsedArg> Parse(int argc, char** argv) const;

  // One line per option, aligned, for --help.
  std::string Help() const;

private:
  static constexpr int kLongOnlyBase = 256;
  std::string Name(int index) const;
  // "-o" or "--output" for a getopt code; given when the code names no option.
  std::string Spelling(int code, const char* given) const;
  int IndexOfGetoptCode(int code) const;

  std::vector<OptionSpec> specs_;
};

} // namespace trackfuse::cli
