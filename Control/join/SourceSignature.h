#pragma once
// What a source file is by its leading bytes, for files whose extension names
// no decoder or the wrong one. The answer is an extension the decoder of that
// family claims, so that the choice stays with the decoders' own lists.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace trackfuse {

// The extension for the family whose signature starts head; empty when none
// does. Formats without a signature (VOX, headerless data) are never named.
std::string_view ExtensionOfSignature(std::span<const uint8_t> head);

// The same for the file at sPath, looking past an ID3v2 tag in front of the
// audio (MP3, and Monkey's Audio or FLAC files that carry one); empty when the
// file cannot be read or its bytes name no family.
std::string ExtensionByContent(const std::string& sPath);

} // namespace trackfuse
