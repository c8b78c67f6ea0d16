/*
 * Draws integers and floats from one process-wide engine, so each kind of draw advances the
 * sequence the other sees.
 */
#include "platform/services/RandomSource.h"

#include <random>

namespace platform {

namespace {
std::mt19937_64& Engine() {
  static std::mt19937_64 e(RandomSource::kInitialSeed);
  return e;
}
}  // namespace

void RandomSource::Seed(uint64_t seed) {
  Engine().seed(seed);
}

int RandomSource::Range(int lo, int hi) {
  if (hi <= lo) return lo;
  // This distribution includes both ends, hence hi - 1.
  std::uniform_int_distribution<int> d(lo, hi - 1);
  return d(Engine());
}

float RandomSource::Value() {
  std::uniform_real_distribution<float> d(0.0f, 1.0f);
  return d(Engine());
}

}  // namespace platform
