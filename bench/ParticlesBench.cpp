// Particles emitted into a full pool: the cost of one should not depend on
// the pool's size (a burst far past the capacity once scanned the whole pool
// for each new particle). Compare particles_per_s of the two sizes in one run.
#include <benchmark/benchmark.h>

#include "platform/widgets/ParticleEmitter.h"

namespace {

void BM_ParticleIntoAFullPool(benchmark::State& state) {
  platform::ParticleEmitter e;
  e.capacity = static_cast<int>(state.range(0));
  e.lifetime = {10, 10};
  e.Awake();
  const platform::Color white{1, 1, 1, 1};
  e.Emit(platform::Vec3{}, white, e.capacity);  // full
  constexpr int kPerRound = 64;  // below the smaller pool: every one replaces another
  for (auto _ : state) {
    e.Emit(platform::Vec3{}, white, kPerRound);
    benchmark::DoNotOptimize(e.At(0));
  }
  state.counters["particles_per_s"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * kPerRound, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ParticleIntoAFullPool)->Arg(64)->Arg(platform::ParticleEmitter::kMaxCapacity);

}  // namespace
