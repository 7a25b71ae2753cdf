/*
 * Reverses each four-byte word, so 01 02 03 04 becomes 04 03 02 01; a second call restores it.
 */
#include "platform/mac/file/StreamWordOrder.h"

#include <utility>

namespace trackfuse::ape {

void SwapStreamWords(std::span<uint8_t> bytes) {
  for (size_t i = 0; i + kStreamWordBytes <= bytes.size(); i += kStreamWordBytes) {
    std::swap(bytes[i], bytes[i + 3]);
    std::swap(bytes[i + 1], bytes[i + 2]);
  }
}

} // namespace trackfuse::ape
