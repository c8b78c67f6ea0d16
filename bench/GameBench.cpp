// Benchmarks of the game as a whole: a frame against the bare physics step,
// the frame cost as the track grows, scene loads, and headless playthroughs.
// Run: build/bench/bench_stilts (see bench/README.md).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "CountingAllocator.h"
#include "app/AutoplayBot.h"
#include "app/GameSession.h"
#include "app/HeadlessRunner.h"
#include "app/Options.h"
#include "app/ShippedContent.h"
#include "game/BlockData.h"
#include "platform/core/Node.h"
#include "platform/core/Runtime.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/services/Time.h"
#include "ui/GameUI.h"

namespace fs = std::filesystem;
using stilts::app::AutoplayBot;
using stilts::app::GameSession;
using stilts::app::Options;

namespace {

using Clock = std::chrono::steady_clock;

using stilts::app::test::ContentDir;

fs::path ScratchDir(const std::string& what) {
  fs::path p =
      fs::temp_directory_path() / ("stilts-bench-" + std::to_string(::getpid()) + "-" + what);
  fs::create_directories(p);
  return p;
}

Options BaseOptions(int level, const fs::path& content = {}) {
  Options o;
  o.headless = true;
  o.autoplay = true;
  o.echoLog = false;
  o.level = level;
  o.seed = 7;
  o.dataDir = ScratchDir("data-" + std::to_string(level)).string();
  fs::remove(fs::path(o.dataDir) / "progress.json");
  if (!content.empty()) o.contentDir = content.string();
  return o;
}

// Cubes of the level layout the display shows now.
size_t CubesInActiveLevel() {
  auto* ui = stilts::GameUI::Inst.Get();
  if (!ui) return 0;
  for (auto& level : ui->Levels)
    if (level && level->ActiveSelf())
      return level->GetComponentsInChildren<stilts::BlockData>().size();
  return 0;
}

// The shipped level with the most cubes.
int LargestShippedLevel() {
  static int best = [] {
    int bestLevel = 1;
    size_t bestCubes = 0;
    for (int level = 1; level <= 10; ++level) {
      GameSession s(BaseOptions(level));
      s.Frame({}, GameSession::kFrameSeconds);  // the display picks the layout at its start
      size_t n = CubesInActiveLevel();
      if (n > bestCubes) bestCubes = n, bestLevel = level;
    }
    return bestLevel;
  }();
  return best;
}

// A session with the bot at the wheel, past the start so that the character runs.
struct Play {
  explicit Play(Options o) : options(std::move(o)) { Restart(); }
  void Restart() {
    session.reset();
    session = std::make_unique<GameSession>(options);
    bot = AutoplayBot{};
    for (int i = 0; i < 90; ++i) Step();
  }
  void Step() { session->Frame(bot.Next(session->Rt()), GameSession::kFrameSeconds); }
  Options options;
  std::unique_ptr<GameSession> session;
  AutoplayBot bot;
};

platform::PhysicsWorld* WorldOf(GameSession& s) {
  return dynamic_cast<platform::PhysicsWorld*>(s.Rt().ActiveScene()->Physics());
}

// One game frame of the largest level while the character runs (everything but
// drawing) against the bare Bullet step of the same world, in one run. Arg 0
// times the bare steps in blocks of 25 after every 30 frames, so they run with
// Bullet's data and code hot in the caches; arg 1 takes one bare step after 25
// of every 30 frames, so that both meet the caches as the game leaves them.
void BM_FrameVsPhysicsStep(benchmark::State& state) {
  const bool interleaved = state.range(0) != 0;
  Play play(BaseOptions(LargestShippedLevel()));
  double frameNs = 0, stepNs = 0;
  int64_t frames = 0, steps = 0;
  int64_t gameSteps = 0;  // fixed steps inside the timed frames
  uint64_t allocs = 0;
  int64_t quietFrames = 0;  // frames that allocated nothing
  auto bareStep = [&] {
    platform::PhysicsWorld* world = WorldOf(*play.session);
    auto t0 = Clock::now();
    world->StepSimulationOnly(0.02f);
    stepNs += std::chrono::duration<double, std::nano>(Clock::now() - t0).count();
    ++steps;
  };
  for (auto _ : state) {
    for (int i = 0; i < 30; ++i) {
      // Only frames of a running attempt count; the next attempt is set up untimed.
      if (play.session->AttemptEnded()) play.Restart();
      platform::FrameInput in = play.bot.Next(play.session->Rt());
      uint64_t a0 = stilts::bench::AllocationCount();
      stilts::bench::TraceAllocations(true);
      int64_t s0 = platform::Time::FixedStepCount();
      auto t0 = Clock::now();
      play.session->Frame(in, GameSession::kFrameSeconds);
      frameNs += std::chrono::duration<double, std::nano>(Clock::now() - t0).count();
      gameSteps += platform::Time::FixedStepCount() - s0;
      stilts::bench::TraceAllocations(false);
      uint64_t made = stilts::bench::AllocationCount() - a0;
      allocs += made;
      quietFrames += made == 0;
      ++frames;
      if (interleaved && i % 6 != 5) bareStep();
    }
    if (!interleaved)
      for (int i = 0; i < 25; ++i) bareStep();
  }
  state.counters["frame_us"] = frameNs / frames / 1000.0;
  state.counters["bullet_step_us"] = stepNs / steps / 1000.0;
  // Frames come at 60 Hz and fixed steps at 50 Hz: one frame in six runs no
  // step. The honest figure is the game's cost per fixed step it simulated;
  // the per-frame one is kept beside it.
  state.counters["frame_per_step"] = (frameNs / frames) / (stepNs / steps);
  state.counters["game_step_us"] = frameNs / static_cast<double>(gameSteps) / 1000.0;
  state.counters["game_step_per_bullet_step"] =
      (frameNs / static_cast<double>(gameSteps)) / (stepNs / steps);
  state.counters["allocs_per_frame"] = static_cast<double>(allocs) / static_cast<double>(frames);
  state.counters["frames_without_alloc"] =
      static_cast<double>(quietFrames) / static_cast<double>(frames);
  state.counters["level"] = play.options.level.value_or(0);
}
BENCHMARK(BM_FrameVsPhysicsStep)
    ->ArgName("interleaved")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(40);

// The game's fixed step left alone: no bare steps in between (those move the
// world on behind the game's back, and the carried cubes, which only the game
// moves, drop into Bullet's tree of still objects and cost the next game step
// their way back). Against Bullet's own step inside the game's: the same world
// at the same moment, so the rest is the game's own work.
void BM_GameStep(benchmark::State& state) {
  Play play(BaseOptions(LargestShippedLevel()));
  platform::PhysicsWorld::TimeSimulation(true);
  double frameNs = 0, bulletNs = 0;
  int64_t frames = 0, gameSteps = 0;
  for (auto _ : state) {
    for (int i = 0; i < 30; ++i) {
      if (play.session->AttemptEnded()) play.Restart();
      platform::FrameInput in = play.bot.Next(play.session->Rt());
      platform::PhysicsWorld* world = WorldOf(*play.session);
      double b0 = world->SimulationSeconds();
      int64_t s0 = platform::Time::FixedStepCount();
      auto t0 = Clock::now();
      play.session->Frame(in, GameSession::kFrameSeconds);
      auto t1 = Clock::now();
      if (WorldOf(*play.session) != world) continue;  // the frame loaded a scene
      frameNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
      bulletNs += (world->SimulationSeconds() - b0) * 1e9;
      gameSteps += platform::Time::FixedStepCount() - s0;
      ++frames;
    }
  }
  platform::PhysicsWorld::TimeSimulation(false);
  double steps = static_cast<double>(std::max<int64_t>(gameSteps, 1));
  state.counters["frame_us"] = frameNs / static_cast<double>(frames) / 1000.0;
  state.counters["game_step_us"] = frameNs / steps / 1000.0;
  state.counters["bullet_in_step_us"] = bulletNs / steps / 1000.0;
  state.counters["game_step_per_bullet_in_step"] = frameNs / std::max(bulletNs, 1.0);
  state.counters["own_work_per_step_us"] = (frameNs - bulletNs) / steps / 1000.0;
}
BENCHMARK(BM_GameStep)->Unit(benchmark::kMillisecond)->Iterations(40);

// A track of about `cubes` cubes: stacks of pick-ups and of obstacles beside the lanes.
fs::path GeneratedContent(int cubes) {
  fs::path dir = ScratchDir("content-" + std::to_string(cubes));
  fs::copy(ContentDir(), dir, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  std::ofstream track(dir / "levels" / "01.track");
  track << "# generated for the scaling benchmark\nroad 6\n";
  int placed = 0;
  while (placed < cubes) {
    int pairs = std::min(20, std::max(1, (cubes - placed) / 2));
    track << "stack yellow " << pairs << "\nroad 1\n";
    placed += 2 * pairs;
  }
  track << "road 4\nfinish 20\n";
  return dir;
}

void BM_FrameScaling(benchmark::State& state) {
  int cubes = static_cast<int>(state.range(0));
  static std::map<int, fs::path> contents;
  if (!contents.count(cubes)) contents[cubes] = GeneratedContent(cubes);
  Play play(BaseOptions(1, contents[cubes]));
  size_t inScene = CubesInActiveLevel();
  uint64_t allocs = 0;
  int64_t quietFrames = 0;  // frames that allocated nothing (bot included)
  int64_t frames = 0;
  double botNs = 0, frameNs = 0;
  // Manual time: the game's frame. The bot's reading of the track is timed on
  // its own (bot_us). Only frames of a running attempt count; the next
  // attempt is set up untimed.
  for (auto _ : state) {
    if (play.session->AttemptEnded()) play.Restart();
    uint64_t a0 = stilts::bench::AllocationCount();
    auto b0 = Clock::now();
    platform::FrameInput in = play.bot.Next(play.session->Rt());
    auto t0 = Clock::now();
    play.session->Frame(in, GameSession::kFrameSeconds);
    auto t1 = Clock::now();
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    botNs += std::chrono::duration<double, std::nano>(t0 - b0).count();
    frameNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
    uint64_t made = stilts::bench::AllocationCount() - a0;
    allocs += made;
    quietFrames += made == 0;
    ++frames;
  }
  state.counters["cubes"] = static_cast<double>(inScene);
  state.counters["bot_us"] = botNs / static_cast<double>(frames) / 1000.0;
  state.counters["frame_us"] = frameNs / static_cast<double>(frames) / 1000.0;
  state.counters["allocs_per_frame"] = static_cast<double>(allocs) / static_cast<double>(frames);
  state.counters["frames_without_alloc"] =
      static_cast<double>(quietFrames) / static_cast<double>(frames);
}
BENCHMARK(BM_FrameScaling)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMicrosecond)
    ->UseManualTime()
    ->Iterations(1500);

// Loading the game scene (the largest level shows), from nothing, up to its
// first frame (the display picks and shows its layout at its start).
void BM_SceneLoad(benchmark::State& state) {
  Options o = BaseOptions(LargestShippedLevel());
  for (auto _ : state) {
    GameSession s(o);
    s.Frame({}, GameSession::kFrameSeconds);
    benchmark::DoNotOptimize(s.Frames());
  }
}
BENCHMARK(BM_SceneLoad)->Unit(benchmark::kMillisecond);

// A level of about N cubes from nothing to its first frame: loading, laying
// the track into the physics world, the first step.
void BM_LevelActivation(benchmark::State& state) {
  int cubes = static_cast<int>(state.range(0));
  fs::path content = GeneratedContent(cubes);
  size_t inScene = 0;
  for (auto _ : state) {
    GameSession s(BaseOptions(1, content));
    s.Frame({}, GameSession::kFrameSeconds);
    s.Frame({}, GameSession::kFrameSeconds);  // the first fixed step falls in the second frame
    inScene = CubesInActiveLevel();
  }
  state.counters["cubes"] = static_cast<double>(inScene);
}
BENCHMARK(BM_LevelActivation)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);

// Reloading the game scene inside a running session, as the end screens do.
void BM_LevelReload(benchmark::State& state) {
  GameSession s(BaseOptions(LargestShippedLevel()));
  for (auto _ : state) {
    s.Rt().RequestLoad("Game");
    s.Frame({}, GameSession::kFrameSeconds);
  }
}
BENCHMARK(BM_LevelReload)->Unit(benchmark::kMillisecond);

// The bot wins level 1 headless; frames simulated per second of wall time.
void BM_HeadlessPlaythrough(benchmark::State& state) {
  int64_t frames = 0;
  double seconds = 0;
  bool won = true;
  for (auto _ : state) {
    Options o = BaseOptions(1);
    auto t0 = Clock::now();
    stilts::app::RunResult r = stilts::app::HeadlessRunner::Play(o);
    seconds += std::chrono::duration<double>(Clock::now() - t0).count();
    frames += r.frames;
    won = won && r.outcome == "win";
  }
  double fps = static_cast<double>(frames) / seconds;
  state.counters["sim_fps"] = fps;
  state.counters["x_realtime_60fps"] = fps / 60.0;
  state.counters["won"] = won ? 1 : 0;
}
BENCHMARK(BM_HeadlessPlaythrough)->Unit(benchmark::kMillisecond)->Iterations(5);

// Each shipped level played whole by the bot, headless: how fast, and what
// came of it (so builds can be checked to play alike: web/bench.sh --levels).
void BM_WholeRun(benchmark::State& state) {
  const int level = static_cast<int>(state.range(0));
  stilts::app::RunResult r;
  double seconds = 0;
  for (auto _ : state) {
    Options o = BaseOptions(level);
    auto t0 = Clock::now();
    r = stilts::app::HeadlessRunner::Play(o);
    seconds += std::chrono::duration<double>(Clock::now() - t0).count();
  }
  state.counters["won"] = r.outcome == "win" ? 1 : 0;
  state.counters["steps"] = r.steps;
  state.counters["coins"] = r.coins;
  state.counters["frames"] = static_cast<double>(r.frames);
  state.counters["x_realtime_60fps"] =
      static_cast<double>(r.frames) * static_cast<double>(state.iterations()) / 60.0 / seconds;
}
BENCHMARK(BM_WholeRun)
    ->ArgName("level")
    ->Apply([](benchmark::internal::Benchmark* b) {
      for (int level : stilts::app::test::ShippedLevels()) b->Arg(level);
    })
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
