#pragma once
// The decoders of one component, in registration order, and the choice of
// decoder for a path: by its extension, else by its leading bytes.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Control/stream/cSoundSTRM.h"

namespace trackfuse {

class cDecoderRegistry {
public:
  // What opening a path came to: the decoder that holds it open, or, when
  // none could open it, no decoder and the failure code of the one its
  // extension names (1 when there is no such decoder).
  struct OpenedSource {
    cSoundSTRM* pDecoder = nullptr;
    int32_t lResult = 1;
  };

  void RegisterDecoder(std::unique_ptr<cSoundSTRM> decoder);
  // The first decoder whose extension list holds the path's extension (the
  // text after the last dot of the file name, any case); nullptr if none.
  cSoundSTRM* FindDecoder(const std::string& sPath) const;
  // Opens sPath with the decoder its extension names; when there is none, or
  // it cannot open the file, with the decoder the file's leading bytes name.
  // A decoder whose library is missing throws, as its OpenSource does.
  OpenedSource OpenDecoder(const std::string& sPath) const;
  size_t Count() const { return decoders_.size(); }

  static std::string ExtensionOf(const std::string& sPath);

private:
  cSoundSTRM* DecoderFor(const std::string& sExtension) const;

  std::vector<std::unique_ptr<cSoundSTRM>> decoders_;
};

} // namespace trackfuse
