#pragma once
// The fixed model of a value's overflow (how many pivots it holds): symbols
// 0..63 out of a total of 1 << 16. The small symbols have a table of their
// own per stream version; the rest, up to the escape, one count each.

#include <array>
#include <cstdint>

namespace trackfuse::ape {

class RangeDecoder;

class OverflowModel {
public:
  static constexpr int kTotalBits = 16;
  static constexpr uint32_t kSymbols = 64;
  // The last symbol: the overflow follows as raw bits.
  static constexpr uint32_t kEscape = kSymbols - 1;
  // What SymbolAt gives for a position no encoder makes.
  static constexpr uint32_t kInvalid = kSymbols;

  // Version 3980 on (the current model); and the one before it (3900 to 3979).
  static const OverflowModel& Current();
  static const OverflowModel& Before3980();

  uint32_t Start(uint32_t symbol) const {
    return symbol < kTabled ? starts_[symbol] : kSingleCountBase + symbol;
  }
  uint32_t Width(uint32_t symbol) const {
    return symbol < kTabled ? starts_[symbol + 1] - starts_[symbol] : 1;
  }
  uint32_t SymbolAt(uint32_t position) const;
  // The next symbol, consumed; kInvalid (and the decoder marked damaged) at a
  // position no encoder makes.
  uint32_t Decode(RangeDecoder& decoder) const;

private:
  static constexpr uint32_t kTabled = 21;
  // Symbol s >= kTabled starts at kSingleCountBase + s; the escape ends the total.
  static constexpr uint32_t kSingleCountBase = (1u << kTotalBits) - kSymbols;

  explicit constexpr OverflowModel(const std::array<uint16_t, kTabled + 1>& starts)
      : starts_(starts) {}

  std::array<uint16_t, kTabled + 1> starts_;
};

} // namespace trackfuse::ape
