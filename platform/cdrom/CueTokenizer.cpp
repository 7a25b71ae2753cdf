/*
 * Cuts a line at blanks into words, taking a stretch that opens with a double quote as one word
 * without its quotes.
 */
#include "platform/cdrom/CueTokenizer.h"

namespace trackfuse::cdrom {

namespace {
// '\r' is a blank, so CRLF line ends leave nothing on an unquoted last word.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
} // namespace

std::vector<std::string> CueTokenizer::Split(std::string_view line) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && IsBlank(line[i]))
      ++i;
    if (i >= line.size()) break;
    std::string word;
    // A quote counts only at the start of a word; "" yields an empty word.
    if (line[i] == '"') {
      ++i;
      while (i < line.size() && line[i] != '"')
        word += line[i++];
      if (i < line.size()) ++i; // closing quote
    } else {
      while (i < line.size() && !IsBlank(line[i]))
        word += line[i++];
    }
    words.push_back(std::move(word));
  }
  return words;
}

} // namespace trackfuse::cdrom
