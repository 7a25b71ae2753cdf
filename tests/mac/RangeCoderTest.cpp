// The range coder's two halves against each other: symbols of every kind of
// total come back, carries included; a decoder that renormalises at the end
// (as jmac does, reading frame after frame) ends exactly at the encoder's
// last byte; what follows changes nothing; a cut stream is reported.
#include <gtest/gtest.h>

#include <random>

#include "platform/mac/codec/RangeDecoder.h"
#include "platform/mac/codec/RangeEncoder.h"

namespace trackfuse::ape {
namespace {

struct Symbol {
  uint32_t start;
  uint32_t width;
  uint32_t total; // 0: a shift symbol out of 1 << bits
  int bits;
};

// Random symbols, every tenth run of them pressed against the top of their
// range so the low end keeps rising into runs of 0xFF bytes and carries.
std::vector<Symbol> RandomSymbols(uint32_t seed, size_t count) {
  std::mt19937 random(seed);
  std::vector<Symbol> symbols;
  bool atTop = false;
  for (size_t i = 0; i < count; ++i) {
    if (i % 50 == 0) atTop = random() % 10 == 0;
    Symbol s{};
    if (random() % 2) {
      s.bits = 1 + static_cast<int>(random() % 16);
      s.total = 0;
      const uint32_t total = 1u << s.bits;
      s.width = 1 + random() % std::min<uint32_t>(total, 64);
      s.start = atTop ? total - s.width : random() % (total - s.width + 1);
    } else {
      s.total = 1 + random() % 65536;
      s.width = 1 + random() % std::min<uint32_t>(s.total, 64);
      s.start = atTop ? s.total - s.width : random() % (s.total - s.width + 1);
    }
    symbols.push_back(s);
  }
  return symbols;
}

std::vector<uint8_t> EncodeSymbols(const std::vector<Symbol>& symbols) {
  std::vector<uint8_t> out;
  RangeEncoder encoder(out);
  for (const Symbol& s : symbols) {
    if (s.total)
      encoder.EncodeWithTotal(s.start, s.width, s.total);
    else
      encoder.EncodeWithShift(s.start, s.width, s.bits);
  }
  encoder.Finish();
  return out;
}

// The symbols decoded back; the first one that differs fails the test.
void ExpectDecodes(const std::vector<Symbol>& symbols, RangeDecoder& decoder) {
  for (size_t i = 0; i < symbols.size(); ++i) {
    const Symbol& s = symbols[i];
    const uint32_t at = s.total ? decoder.PeekWithTotal(s.total) : decoder.PeekWithShift(s.bits);
    ASSERT_TRUE(at >= s.start && at < s.start + s.width) << "symbol " << i;
    decoder.Consume(s.start, s.width);
  }
}

TEST(RangeCoder, SymbolsComeBackAndTheFrameEndsWhereTheDecoderFinishes) {
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE(seed);
    const std::vector<Symbol> symbols = RandomSymbols(seed, 1 + seed * 97);
    const std::vector<uint8_t> bytes = EncodeSymbols(symbols);
    RangeDecoder decoder(bytes);
    ExpectDecodes(symbols, decoder);
    EXPECT_LE(decoder.BytesRead(), bytes.size());
    decoder.FinishFrame();
    EXPECT_FALSE(decoder.Failed());
    EXPECT_EQ(decoder.BytesRead(), bytes.size());
  }
}

TEST(RangeCoder, WhatFollowsTheStreamChangesNothing) {
  const std::vector<Symbol> symbols = RandomSymbols(7, 3000);
  const std::vector<uint8_t> bytes = EncodeSymbols(symbols);
  for (uint8_t fill : {uint8_t{0x00}, uint8_t{0xFF}, uint8_t{0x5A}}) {
    std::vector<uint8_t> followed = bytes;
    followed.insert(followed.end(), 16, fill);
    RangeDecoder decoder(followed);
    ExpectDecodes(symbols, decoder);
    EXPECT_FALSE(decoder.Failed());
  }
}

TEST(RangeCoder, AStreamCutShortFails) {
  const std::vector<Symbol> symbols = RandomSymbols(11, 500);
  std::vector<uint8_t> bytes = EncodeSymbols(symbols);
  bytes.pop_back();
  RangeDecoder decoder(bytes);
  for (const Symbol& s : symbols) {
    const uint32_t at = s.total ? decoder.PeekWithTotal(s.total) : decoder.PeekWithShift(s.bits);
    (void)at;
    decoder.Consume(s.start, s.width);
  }
  decoder.FinishFrame();
  EXPECT_TRUE(decoder.Failed());
  EXPECT_EQ(decoder.BytesRead(), bytes.size());
}

TEST(RangeCoder, AnEmptyStreamIsTheSkippedByteAndOneWindow) {
  std::vector<uint8_t> bytes;
  RangeEncoder encoder(bytes);
  encoder.Finish();
  EXPECT_EQ(bytes, std::vector<uint8_t>(5, 0));
  EXPECT_TRUE(RangeDecoder(std::span<const uint8_t>()).Failed());
}

} // namespace
} // namespace trackfuse::ape
