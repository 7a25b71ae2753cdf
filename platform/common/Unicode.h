#pragma once
// UTF-8, UTF-16 and code points: the component's text is UTF-8, the media
// service exchanges UTF-16, tag formats want characters.

#include <string>
#include <string_view>

namespace trackfuse {

// Bytes that are not UTF-8 become U+FFFD, one per byte.
std::u32string CodePointsFromUtf8(std::string_view sUtf8);
std::string Utf8FromCodePoint(char32_t c);
std::u16string Utf16FromCodePoints(std::u32string_view codePoints);
// One byte per character; a character Latin-1 lacks becomes chReplacement.
std::string Latin1FromCodePoints(std::u32string_view codePoints, char chReplacement);

std::u16string Utf16FromUtf8(std::string_view sUtf8);
// Unpaired surrogates become U+FFFD.
std::string Utf8FromUtf16(std::u16string_view sUtf16);

} // namespace trackfuse
