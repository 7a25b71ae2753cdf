/*
 * Owns the decoders and picks one for a path by comparing extensions in lower case. Only the text
 * of the path counts; the file is not opened.
 */
#include "Control/join/cDecoderRegistry.h"

#include <algorithm>
#include <cctype>

namespace trackfuse {

namespace {
std::string Lower(std::string s) {
  // The unsigned char parameter matters: std::tolower is undefined for negative values, which a
  // plain char above 127 can have.
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}
} // namespace

void cDecoderRegistry::RegisterDecoder(std::unique_ptr<cSoundSTRM> decoder) {
  if (decoder) decoders_.push_back(std::move(decoder));
}

std::string cDecoderRegistry::ExtensionOf(const std::string& sPath) {
  const auto slash = sPath.find_last_of('/');
  const auto dot = sPath.find_last_of('.');
  // A dot before the last slash belongs to a directory, so "/a.b/song" has no extension.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  return Lower(sPath.substr(dot + 1));
}

cSoundSTRM* cDecoderRegistry::FindDecoder(const std::string& sPath) const {
  const std::string ext = ExtensionOf(sPath);
  if (ext.empty()) return nullptr;
  for (const auto& decoder : decoders_) {
    const auto list = decoder->Extensions();
    if (std::any_of(list.begin(), list.end(),
                    [&](const std::string& e) { return Lower(e) == ext; }))
      return decoder.get();
  }
  return nullptr;
}

} // namespace trackfuse
