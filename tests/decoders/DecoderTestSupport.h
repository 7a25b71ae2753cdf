#pragma once
// What the decoder suites share: reading a decoder to its end and making
// fixtures with the outside tools.

#include <cstdint>
#include <string>

#include "Control/stream/cSoundSTRM.h"
#include "tests/support/TestFiles.h"

namespace trackfuse::test {

// Everything left, in reads of cbPiece bytes, until a read returns non-zero
// (which must be STRM_END); fails the test if that never comes, or if a
// read that does not end delivers nothing.
Bytes ReadToEnd(cSoundSTRM& decoder, int32_t cbPiece);

// Runs sCommand with {in} and {out} replaced by the quoted paths.
void RunTool(const std::string& sCommand, const std::string& sIn, const std::string& sOut);

} // namespace trackfuse::test
