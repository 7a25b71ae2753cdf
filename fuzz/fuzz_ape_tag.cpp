// The APE tag reader over arbitrary file endings.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Control/tags/ApeTag.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace trackfuse;
  static const std::string sPath = fuzz::ScratchDir::Get().File("input.ape");
  if (!fuzz::WriteWholeFile(sPath, data, size)) return 0;
  // Every item lies inside the file: together they can never outgrow it.
  size_t cbItems = 0;
  for (const ApeTagItem& item : ReadApeTag(sPath))
    cbItems += item.sKey.size() + item.sValue.size();
  if (cbItems > size) __builtin_trap();
  return 0;
}
