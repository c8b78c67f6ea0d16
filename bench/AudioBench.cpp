// The mixer's audio-thread work: one device buffer with every voice sounding,
// and what a game frame's sounds cost the game thread. Both must stay far
// below real time and make no heap allocation.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "CountingAllocator.h"
#include "platform/audio/Mixer.h"
#include "platform/audio/MusicScore.h"
#include "platform/audio/Sound.h"

namespace {

platform::Sound Tone(size_t seconds) {
  std::vector<float> s(seconds * platform::Sound::kSampleRate);
  for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<float>(i % 97) / 97.0f - 0.5f;
  return platform::Sound("tone", std::move(s));
}

// One 512-sample device buffer with all voices busy at odd pitches.
void BM_MixerRenderAllVoices(benchmark::State& state) {
  static const platform::Sound sound = Tone(30);
  platform::Mixer mixer;
  for (size_t v = 0; v < platform::Mixer::kVoices; ++v)
    mixer.Play({&sound, 0.05f, 0.75f + 0.05f * static_cast<float>(v), v == 0});
  std::array<float, 512> out{};
  mixer.Render(out.data(), out.size());
  const uint64_t before = stilts::bench::AllocationCount();
  for (auto _ : state) {
    mixer.Render(out.data(), out.size());
    benchmark::DoNotOptimize(out.data());
  }
  const double blocks = static_cast<double>(state.iterations());
  state.counters["allocs/block"] =
      static_cast<double>(stilts::bench::AllocationCount() - before) / blocks;
  // Seconds of sound per second of work: how much faster than real time.
  state.counters["x_realtime"] = benchmark::Counter(blocks * 512.0 / platform::Mixer::kSampleRate,
                                                    benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MixerRenderAllVoices);

// A busy game frame: a few sounds queued, then the frame's 800 samples.
void BM_MixerFrameOfSounds(benchmark::State& state) {
  static const platform::Sound sound = Tone(1);
  platform::Mixer mixer;
  std::array<float, 800> out{};
  const uint64_t before = stilts::bench::AllocationCount();
  for (auto _ : state) {
    for (int i = 0; i < 4; ++i) mixer.Play({&sound, 0.2f, 1.0f + 0.1f * static_cast<float>(i)});
    mixer.Render(out.data(), out.size());
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["allocs/frame"] = static_cast<double>(stilts::bench::AllocationCount() - before) /
                                   static_cast<double>(state.iterations());
}
BENCHMARK(BM_MixerFrameOfSounds);

nlohmann::json ShippedScore(const std::string& name) {
  std::string dir = STILTS_CONTENT_DIR;
  if (const char* env = std::getenv("STILTS_CONTENT_DIR"); env && *env) dir = env;
  std::ifstream in(dir + "/music/" + name + ".json");
  return nlohmann::json::parse(in);
}

// A shipped score made whole (what a frame paid when the scene load made the
// music), against its longest single step (what a frame pays where the
// score is made a step at a time; with a thread for it, a frame pays nothing).
void BM_MusicScore(benchmark::State& state, const std::string& name) {
  const nlohmann::json score = ShippedScore(name);
  double longest = 0, whole = 0;
  size_t steps = 0;
  for (auto _ : state) {
    platform::Sound::Steps make = platform::MusicScore::Prepare(score);
    std::vector<float> out;
    steps = 0;
    const auto start = std::chrono::steady_clock::now();
    for (bool done = false; !done;) {
      const auto t0 = std::chrono::steady_clock::now();
      done = make(out);
      ++steps;
      longest = std::max(
          longest,
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    whole +=
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    benchmark::DoNotOptimize(out.data());
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["whole_ms"] = whole / n;
  state.counters["longest_step_ms"] = longest;
  state.counters["steps"] = static_cast<double>(steps);
  state.counters["step_per_whole"] = longest / (whole / n);
}
BENCHMARK_CAPTURE(BM_MusicScore, start, std::string("start"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MusicScore, play, std::string("play"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MusicScore, win_sting, std::string("win-sting"))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MusicScore, loss_sting, std::string("loss-sting"))
    ->Unit(benchmark::kMillisecond);

}  // namespace
