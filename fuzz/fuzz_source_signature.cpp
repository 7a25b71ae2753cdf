// The choice of a source's family by its leading bytes, over any file: the
// answer is one of the families the decoders claim, or none, and the same
// whether read from the file or from its first bytes when no ID3v2 tag is in
// front.
//
// Input: the file.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "Control/join/SourceSignature.h"
#include "fuzz/FuzzSupport.h"

namespace {

[[noreturn]] void Fail(const char* sWhat, const std::string& sText) {
  std::fprintf(stderr, "fuzz_source_signature: %s (%s)\n", sWhat, sText.c_str());
  std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace trackfuse;
  static const std::string sPath = fuzz::ScratchDir::Get().File("input.bin");
  if (!fuzz::WriteWholeFile(sPath, data, size)) Fail("cannot write the scratch file", sPath);
  static const std::set<std::string> kFamilies = {"",     "wav",  "cda",  "ogg", "wma", "ape",
                                                  "flac", "aiff", "aifc", "au",  "voc", "mp3",
                                                  "opus", "mp4",  "mka",  "wv",  "aac", "ac3"};
  const std::string sByFile = ExtensionByContent(sPath);
  if (!kFamilies.count(sByFile)) Fail("unknown family", sByFile);
  const std::string sByHead(ExtensionOfSignature({data, size}));
  if (!kFamilies.count(sByHead)) Fail("unknown family", sByHead);
  const bool bTagged = size >= 3 && std::memcmp(data, "ID3", 3) == 0;
  if (!bTagged && sByFile != sByHead) Fail("file and head disagree", sByFile + "/" + sByHead);
  return 0;
}
