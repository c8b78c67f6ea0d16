// Drawing a frame as the track grows: the renderer and the widget overlay in a
// small hidden window (offscreen video driver), so that the CPU's share and
// the vertex work show and filling pixels does not. Run:
//   build/bench/bench_render --benchmark_repetitions=3 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "app/AutoplayBot.h"
#include "app/GameSession.h"
#include "app/Options.h"
#include "app/ShippedContent.h"
#include "app/gfx/Renderer.h"
#include "app/gfx/Window.h"

namespace fs = std::filesystem;
using stilts::app::AutoplayBot;
using stilts::app::GameSession;
using stilts::app::Options;

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kWidth = 54, kHeight = 96;

using stilts::app::test::ContentDir;

// The same generated track as the game benchmarks (and scripts/scale-content.sh).
fs::path GeneratedContent(int cubes) {
  fs::path dir = fs::temp_directory_path() /
                 ("stilts-render-" + std::to_string(::getpid()) + "-" + std::to_string(cubes));
  fs::create_directories(dir);
  fs::copy(ContentDir(), dir, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  std::ofstream track(dir / "levels" / "01.track");
  track << "road 6\n";
  for (int placed = 0; placed < cubes;) {
    int pairs = std::min(20, std::max(1, (cubes - placed) / 2));
    track << "stack yellow " << pairs << "\nroad 1\n";
    placed += 2 * pairs;
  }
  track << "road 4\nfinish 20\n";
  return dir;
}

struct Gfx {
  Gfx() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    window = std::make_unique<stilts::app::Window>(kWidth, kHeight, true, "bench");
    renderer = std::make_unique<stilts::app::Renderer>();
  }
  std::unique_ptr<stilts::app::Window> window;
  std::unique_ptr<stilts::app::Renderer> renderer;
};
Gfx& TheGfx() {
  static Gfx g;
  return g;
}

void BM_DrawFrame(benchmark::State& state) {
  int cubes = static_cast<int>(state.range(0));
  static std::map<int, fs::path> contents;
  if (!contents.count(cubes)) contents[cubes] = GeneratedContent(cubes);
  Gfx& gfx = TheGfx();
  Options o;
  o.headless = true;
  o.autoplay = true;
  o.echoLog = false;
  o.level = 1;
  o.seed = 7;
  o.contentDir = contents[cubes].string();
  o.dataDir =
      (fs::temp_directory_path() / ("stilts-render-data-" + std::to_string(::getpid()))).string();
  fs::remove(fs::path(o.dataDir) / "progress.json");
  GameSession session(o);
  session.Rt().SetScreenSize(kWidth, kHeight);
  AutoplayBot bot;
  for (int i = 0; i < 90; ++i) session.Frame(bot.Next(session.Rt()), GameSession::kFrameSeconds);
  for (auto _ : state) {
    auto t0 = Clock::now();
    gfx.renderer->Draw(kWidth, kHeight);
    glFinish();
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
    // The scene moves on between pictures, untimed, as in play.
    state.PauseTiming();
    session.Frame(bot.Next(session.Rt()), GameSession::kFrameSeconds);
    state.ResumeTiming();
  }
  state.counters["cubes"] = cubes;
}
BENCHMARK(BM_DrawFrame)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(300);

}  // namespace
