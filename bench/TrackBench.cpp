// The track layout check (every piece held against the ground laid before
// it) as tracks grow to the piece limit: straight, as scripts/scale-content.sh
// lays its cubes, and winding through a turn every other piece.
// Run: build/bench/bench_stilts --benchmark_filter=TrackLayout (see bench/README.md).
#include <benchmark/benchmark.h>

#include <string>

#include "levels/TrackGenerator.h"
#include "levels/TrackLevel.h"

namespace {

using stilts::app::TrackGenerator;
using stilts::app::TrackLevel;

// pieces in all, the finish last; a stack of ten pairs between roads or turns.
std::string Track(int pieces, bool winding) {
  std::string text;
  for (int i = 0; i < pieces - 1; ++i) {
    if (i % 2 == 0)
      text += "stack yellow 10\n";
    else if (!winding)
      text += "road 1\n";
    else
      text += i % 4 == 1 ? "turn right\n" : "turn left\n";
  }
  return text + "finish 3\n";
}

void BM_TrackLayoutCheck(benchmark::State& state) {
  const TrackLevel level =
      TrackLevel::Parse(Track(static_cast<int>(state.range(0)), state.range(1) != 0), "b.track");
  for (auto _ : state) TrackGenerator::CheckLayout(level, "b.track");
  state.counters["pieces"] = static_cast<double>(level.pieces.size());
  // Seconds a piece: flat as the track grows when the check is linear.
  state.counters["per_piece"] = benchmark::Counter(
      static_cast<double>(level.pieces.size()),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TrackLayoutCheck)
    ->ArgNames({"pieces", "winding"})
    ->ArgsProduct({{100, 500, 999}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
