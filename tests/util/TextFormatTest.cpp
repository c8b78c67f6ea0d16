/*
 * Checks that the digit-based float formatter yields the same text as std::to_chars, first on
 * chosen edge values, then on random bit patterns. Both helpers return strings, so signed zeros,
 * infinities and NaN are compared by spelling.
 */
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "util/TextFormat.h"

namespace stilts {
namespace {

template <typename T>
std::string ToChars(T v) {
  // to_chars writes no terminating null, so the string's length comes from r.ptr.
  char buf[128];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

template <typename T>
std::string ByDigits(T v) {
  std::string s;
  TextFormat::AppendShortestByDigits(s, v);
  return s;
}

// The printf fallback (used where the library lacks floating-point to_chars)
// writes what to_chars writes: shortest round trip, fixed or scientific.
TEST(TextFormatTest, DigitFallbackMatchesToCharsOnEdgeValues) {
  // to_chars takes the shorter form and prefers fixed on a tie: 0.00012 and 1.2e-04 are both seven
  // characters, so fixed wins, while 1e+06 beats 1000000.
  const float floats[] = {0.0f,
                          -0.0f,
                          1.0f,
                          -1.0f,
                          0.1f,
                          100.0f,
                          123456.0f,
                          1e6f,
                          1e7f,
                          12345678.0f,
                          1e20f,
                          1e-5f,
                          0.00012f,
                          3.14159265f,
                          std::numeric_limits<float>::max(),
                          std::numeric_limits<float>::min(),
                          std::numeric_limits<float>::denorm_min(),
                          std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity()};
  for (float f : floats) EXPECT_EQ(ByDigits(f), ToChars(f)) << "float " << ToChars(f);
  const double doubles[] = {0.1, 1.0 / 3.0, 1e100, 123456789012345680.0, 5e-324, 0.3, 2.5e-7};
  for (double d : doubles) EXPECT_EQ(ByDigits(d), ToChars(d)) << "double " << ToChars(d);
  EXPECT_EQ(ByDigits(std::nanf("")), ToChars(std::nanf("")));
}

TEST(TextFormatTest, DigitFallbackMatchesToCharsOnRandomFloats) {
  // The fixed seed makes a failure repeatable.
  std::mt19937 rng(7);
  std::uniform_int_distribution<uint32_t> bits;
  int checked = 0;
  for (int i = 0; i < 20000; ++i) {
    uint32_t b = bits(rng);
    float f;
    // Copying raw bits reaches subnormals, both signs and every exponent.
    std::memcpy(&f, &b, sizeof f);
    if (!std::isfinite(f)) continue;
    ASSERT_EQ(ByDigits(f), ToChars(f)) << "bits " << b;
    ++checked;
  }
  // About 1 in 128 patterns is infinity or NaN, so roughly 19844 of 20000 should remain.
  EXPECT_GT(checked, 19000);
}

}  // namespace
}  // namespace stilts
