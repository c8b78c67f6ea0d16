// Equal to the bit, for caches of float results: a value recomputed from the
// same bits gives the same bits, where == would also take -0 for 0.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

namespace platform {

template <class T>
bool SameBits(const T& a, const T& b) {
  static_assert(std::is_trivially_copyable_v<T>);
  if constexpr (sizeof(T) % sizeof(uint32_t) == 0) {
    // Word by word: WebAssembly has no inline memcmp, and its library one
    // walks byte by byte; this is a few loads on every target.
    constexpr size_t kWords = sizeof(T) / sizeof(uint32_t);
    uint32_t x[kWords], y[kWords];
    std::memcpy(x, &a, sizeof x);
    std::memcpy(y, &b, sizeof y);
    uint32_t diff = 0;
    for (size_t i = 0; i < kWords; ++i) diff |= x[i] ^ y[i];
    return diff == 0;
  } else {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
  }
}

}  // namespace platform
