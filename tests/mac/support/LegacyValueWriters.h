#pragma once
// The encoding side of the value decoders of the versions before 3990, for
// the suites' encoder of old files: each mirrors its decoder in
// platform/mac/codec and keeps the RiceState as that one does. They return
// false for a value the version cannot carry.

#include <cstddef>
#include <cstdint>

#include "platform/mac/codec/RangeEncoder.h"
#include "platform/mac/codec/RiceState.h"
#include "tests/mac/support/BitWriter.h"

namespace trackfuse::ape::test {

// Before 3860 (WindowedRiceDecoder): one channel's values whole.
bool WriteWindowedRice(BitWriter& writer, const int32_t* values, size_t count);
// 3860 to 3899 (BitPackedResidualDecoder).
bool WriteBitPackedValue(BitWriter& writer, RiceState& state, int32_t value, int version);
// 3900 to 3989 (LegacyResidualDecoder).
bool EncodeLegacyRangeValue(RangeEncoder& encoder, RiceState& state, int32_t value, int version);

} // namespace trackfuse::ape::test
