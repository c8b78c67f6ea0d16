// Equal to the bit, for caches of float results: a value recomputed from the
// same bits gives the same bits, where == would also take -0 for 0.
#pragma once

#include <cstring>
#include <type_traits>

namespace stilts {

template <class T>
bool SameBits(const T& a, const T& b) {
  static_assert(std::is_trivially_copyable_v<T>);
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

}  // namespace stilts
