// The seedable source of uniform random integers.
#pragma once

#include <cstdint>

namespace platform {

class RandomSource {
 public:
  // The seed a process starts with.
  static constexpr uint64_t kInitialSeed = 0x5717175ull;
  static void Seed(uint64_t seed);
  // Uniform integer in [minInclusive, maxExclusive); minInclusive when the range is empty.
  static int Range(int minInclusive, int maxExclusive);
  static float Value();  // uniform in [0, 1)
};

}  // namespace platform
