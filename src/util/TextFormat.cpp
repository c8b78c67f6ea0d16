/*
 * Turns numbers into text at the end of a string the caller owns, leaving what is already there.
 * Integers go straight through to_chars. Floating-point values do too where the library offers it,
 * and otherwise go through a search that prints with more and more digits until the text reads
 * back as the same value.
 */
#include "util/TextFormat.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <type_traits>

namespace stilts {

void TextFormat::AppendInt(std::string& out, int64_t value) {
  // The longest value, -9223372036854775808, takes 20 characters, so the conversion cannot run out
  // of room.
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, value);
  out.append(buf, r.ptr);
}

std::string TextFormat::Reserved(size_t capacity) {
  std::string s;
  s.reserve(capacity);
  return s;
}

namespace {

// The fewest significant digits that read back to the same value, written
// fixed or scientific, whichever is shorter (fixed on a tie), as to_chars does.
template <typename T>
void ShortestByDigits(std::string& out, T value) {
  // NaN never equals itself, so the read-back test below could not succeed for it.
  if (std::isnan(value)) {
    out += std::signbit(value) ? "-nan" : "nan";
    return;
  }
  if (std::isinf(value)) {
    out += value < 0 ? "-inf" : "inf";
    return;
  }
  char sci[64];
  const int most = std::numeric_limits<T>::max_digits10;
  int digits = 1;
  // When no shorter text matches, the loop leaves digits at max_digits10, which is enough for any
  // value to read back.
  for (; digits < most; ++digits) {
    std::snprintf(sci, sizeof sci, "%.*e", digits - 1, static_cast<double>(value));
    T back;
    if constexpr (std::is_same_v<T, float>)
      back = std::strtof(sci, nullptr);
    else
      back = std::strtod(sci, nullptr);
    if (back == value) break;
  }
  std::snprintf(sci, sizeof sci, "%.*e", digits - 1, static_cast<double>(value));
  const char* e = std::strchr(sci, 'e');
  int exponent = e ? std::atoi(e + 1) : 0;
  char fixed[400];
  // For 1234.5, digits is 5 and exponent 3, so one decimal is kept and "1234.5" beats
  // "1.2345e+03". For 1e22 the fixed form takes 23 characters, so "1e+22" is used.
  int decimals = std::max(0, digits - 1 - exponent);
  std::snprintf(fixed, sizeof fixed, "%.*f", decimals, static_cast<double>(value));
  out += std::strlen(fixed) <= std::strlen(sci) ? fixed : sci;
}

template <typename T>
void Shortest(std::string& out, T value) {
#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, value);
  out.append(buf, r.ptr);
#else
  // The browser build's library has no floating-point to_chars.
  ShortestByDigits(out, value);
#endif
}

}  // namespace

void TextFormat::AppendShortestByDigits(std::string& out, float value) {
  ShortestByDigits(out, value);
}

void TextFormat::AppendShortestByDigits(std::string& out, double value) {
  ShortestByDigits(out, value);
}

void TextFormat::AppendShortest(std::string& out, float value) {
  Shortest(out, value);
}

void TextFormat::AppendShortest(std::string& out, double value) {
  Shortest(out, value);
}

}  // namespace stilts
