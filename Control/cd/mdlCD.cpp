/*
 * Makes minute:second:frame addresses from text, integers or descriptor bytes, and turns them into
 * sector numbers. The text and byte forms pick out their parts and pass them to the three-integer
 * MakeMSF, which narrows each to a byte. Only the text form refuses input, by throwing; no form
 * checks that seconds stay below 60 or frames below 75.
 */
#include "Control/cd/mdlCD.h"

#include <charconv>
#include <cmath>

#include "platform/cdrom/Msf.h"
#include "trackfuse/Types.h"

namespace trackfuse {

namespace {

[[noreturn]] void RefuseArgument() {
  throw ComponentError(kErrInvalidCall, "Invalid procedure call or argument");
}

// Keeps the low eight bits without complaint: 256 becomes 0 and -1 becomes 255.
uint8_t ByteOf(int32_t n) { return static_cast<uint8_t>(n); }

int32_t WholeNumber(std::string_view sPart) {
  while (!sPart.empty() && sPart.front() == ' ')
    sPart.remove_prefix(1);
  while (!sPart.empty() && sPart.back() == ' ')
    sPart.remove_suffix(1);
  int32_t n = 0;
  const auto [end, ec] = std::from_chars(sPart.data(), sPart.data() + sPart.size(), n);
  // The number must fill the whole part, so "5x", an empty part and a value too large for 32 bits
  // are all refused.
  if (ec != std::errc() || end != sPart.data() + sPart.size()) RefuseArgument();
  return n;
}

// The frame part counts by its leading number ("05 " and "5.0" are frame 5,
// nothing is frame 0), as a frame typed after the last colon may carry more.
int32_t LeadingNumber(std::string_view sPart) {
  while (!sPart.empty() && sPart.front() == ' ')
    sPart.remove_prefix(1);
  double v = 0;
  const auto result = std::from_chars(sPart.data(), sPart.data() + sPart.size(), v);
  if (result.ec != std::errc() || !std::isfinite(v)) return 0;
  // The remainder keeps the value small enough for the cast while leaving the byte it ends up as
  // unchanged: 300 gives 44. Halves go to the even neighbour by default, so 2.5 gives 2.
  return static_cast<int32_t>(std::nearbyint(std::fmod(v, 256.0)));
}

} // namespace

int32_t MSFToLBA(const MSFAddress& msf) {
  return cdrom::LbaOfMsf({msf.Minute, msf.Second, msf.Frame});
}

MSFAddress MakeMSF(std::string_view sMSF) {
  const size_t first = sMSF.find(':');
  if (first == std::string_view::npos) RefuseArgument();
  const size_t second = sMSF.find(':', first + 1);
  if (second == std::string_view::npos) RefuseArgument();
  // Whatever follows the second colon goes to the lenient parser, so "1:2:3:4" is read as 1:2:3.
  return MakeMSF(WholeNumber(sMSF.substr(0, first)),
                 WholeNumber(sMSF.substr(first + 1, second - first - 1)),
                 LeadingNumber(sMSF.substr(second + 1)));
}

MSFAddress MakeMSF(int32_t nMinute, int32_t nSecond, int32_t nFrame) {
  return {ByteOf(nMinute), ByteOf(nSecond), ByteOf(nFrame)};
}

MSFAddress MakeMSF(int32_t, int32_t nMinute, int32_t nSecond, int32_t nFrame) {
  return MakeMSF(nMinute, nSecond, nFrame);
}

MSFAddress MakeMSF(std::span<const uint8_t> values) {
  if (values.size() == 3) return MakeMSF(values[0], values[1], values[2]);
  if (values.size() == 4) return MakeMSF(values[1], values[2], values[3]);
  return {};
}

} // namespace trackfuse
