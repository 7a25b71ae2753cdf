#pragma once
// The decoders of one component, in registration order, and the choice of
// decoder for a path by its extension.

#include <memory>
#include <string>
#include <vector>

#include "Control/stream/cSoundSTRM.h"

namespace trackfuse {

class cDecoderRegistry {
public:
  void RegisterDecoder(std::unique_ptr<cSoundSTRM> decoder);
  // The first decoder whose extension list holds the path's extension (the
  // text after the last dot of the file name, any case); nullptr if none.
  cSoundSTRM* FindDecoder(const std::string& sPath) const;
  size_t Count() const { return decoders_.size(); }

  static std::string ExtensionOf(const std::string& sPath);

private:
  std::vector<std::unique_ptr<cSoundSTRM>> decoders_;
};

} // namespace trackfuse
