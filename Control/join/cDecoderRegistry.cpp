/*
 * Chooses and opens the decoder for a path. The registry owns the decoders, so the pointers it
 * hands out last only as long as it does.
 */
#include "Control/join/cDecoderRegistry.h"

#include <algorithm>
#include <cctype>

#include "Control/join/SourceSignature.h"

namespace trackfuse {

namespace {
std::string Lower(std::string s) {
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
  // A dot in a folder name does not count: in "/a.b/song" the last dot, at 2, precedes the last
  // slash, at 4.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  return Lower(sPath.substr(dot + 1));
}

cSoundSTRM* cDecoderRegistry::DecoderFor(const std::string& sExtension) const {
  if (sExtension.empty()) return nullptr;
  for (const auto& decoder : decoders_) {
    const auto list = decoder->Extensions();
    // Only the decoder's side is lowered here, so sExtension must arrive in lower case to match.
    if (std::any_of(list.begin(), list.end(),
                    [&](const std::string& e) { return Lower(e) == sExtension; }))
      return decoder.get();
  }
  return nullptr;
}

cSoundSTRM* cDecoderRegistry::FindDecoder(const std::string& sPath) const {
  return DecoderFor(ExtensionOf(sPath));
}

cDecoderRegistry::OpenedSource cDecoderRegistry::OpenDecoder(const std::string& sPath) const {
  OpenedSource named{FindDecoder(sPath), 1};
  if (named.pDecoder) {
    named.lResult = named.pDecoder->OpenSource(sPath);
    if (named.lResult == 0) return named;
  }
  cSoundSTRM* pByContent = DecoderFor(ExtensionByContent(sPath));
  // The decoder that just failed is not tried twice, and a failure here leaves the named decoder's
  // code as the result.
  if (pByContent && pByContent != named.pDecoder && pByContent->OpenSource(sPath) == 0)
    return {pByContent, 0};
  return {nullptr, named.lResult};
}

} // namespace trackfuse
