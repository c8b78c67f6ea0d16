// A long session: the headless game plays attempt after attempt in one
// process, every shipped level in turn, won by the bot and lost without
// steering, with the game-over screen's restart (and the interstitials it
// brings) reloading the scene each time. Nothing may pile up: the live
// objects after a reload of a level are the same every time, and the heap
// does not grow once the session has settled.
#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/AutoplayBot.h"
#include "app/GameSession.h"
#include "app/HeadlessOptions.h"
#include "app/Options.h"
#include "app/ShippedContent.h"
#include "platform/core/Runtime.h"
#include "platform/services/Log.h"
#include "platform/services/Store.h"
#include "sims/AdDisplay.h"
#include "support/ScratchDir.h"
#include "ui/GameUI.h"

#if defined(__SANITIZE_ADDRESS__)
#define STILTS_SOAK_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define STILTS_SOAK_ASAN 1
#endif
#endif
#ifdef STILTS_SOAK_ASAN
// From the sanitizer runtime (GCC ships no header for it).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace stilts::app {
namespace {

namespace fs = std::filesystem;

using test::ContentDir;
using test::ShippedLevels;

// Bytes the program holds on the heap right now. Counted by the allocator, so
// it moves only when blocks are allocated or freed: unlike the resident set it
// does not depend on which pages the allocator keeps or returns, nor on
// fragmentation, and under AddressSanitizer freed blocks waiting in its
// quarantine are not counted either.
size_t HeapInUse() {
#ifdef STILTS_SOAK_ASAN
  return __sanitizer_get_current_allocated_bytes();
#else
  struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
#endif
}

size_t ResidentBytes() {
  FILE* f = std::fopen("/proc/self/statm", "r");
  if (!f) return 0;
  unsigned long size = 0, resident = 0;
  int n = std::fscanf(f, "%lu %lu", &size, &resident);
  std::fclose(f);
  return n == 2 ? resident * static_cast<size_t>(::sysconf(_SC_PAGESIZE)) : 0;
}

int Attempts() {
  // The sanitizer build runs the same session, shorter, to stay inside CI's time.
  if (const char* env = std::getenv("STILTS_SOAK_ATTEMPTS"); env && *env)
    return std::max(200, std::atoi(env));
  return 300;
}

bool Same(const platform::RuntimeStats& a, const platform::RuntimeStats& b) {
  return a.nodes == b.nodes && a.components == b.components && a.routines == b.routines &&
         a.tweens == b.tweens && a.bodies == b.bodies && a.objects == b.objects;
}

std::string Show(const platform::RuntimeStats& s) {
  return "nodes=" + std::to_string(s.nodes) + " components=" + std::to_string(s.components) +
         " routines=" + std::to_string(s.routines) + " tweens=" + std::to_string(s.tweens) +
         " bodies=" + std::to_string(s.bodies) + " objects=" + std::to_string(s.objects);
}

TEST(Soak, HundredsOfAttemptsLeaveTheSameObjectsAndNoGrowingHeap) {
  // From this attempt on the session has settled (caches, pools and the ad
  // networks' state have reached their size); the heap may then grow by at
  // most kHeapBound until the end. A scene builds only the layout it shows, so
  // the heap is compared level by level.
  constexpr int kSettled = 50;
  constexpr size_t kHeapBound = 128 * 1024;
  constexpr int64_t kAttemptFrames = 60 * 180;  // an attempt that takes longer is stuck

  const int attempts = Attempts();
  const std::vector<int> levels = ShippedLevels();
  ASSERT_GE(levels.size(), 10u);
  // Settled also means every level has been played twice: with a few visits
  // per level (every fourth of them not steered, so ending elsewhere) the
  // first ones may still grow the pools and caches that size themselves to
  // what has been seen.
  const int settledAt = std::max(kSettled, 2 * static_cast<int>(levels.size()));
  ASSERT_GE(attempts, settledAt + 2 * static_cast<int>(levels.size()))
      << "too few attempts to see each level twice once settled";

  stilts::test::ScratchDir tmp;
  Options o = test::HeadlessOptions(tmp.Path());
  o.autoplay = true;
  o.level = levels[0];
  GameSession session(o);
  platform::Runtime& rt = session.Rt();
  AutoplayBot bot;

  // Live objects by level, right after a reload and a moment into the run (the
  // level's bodies awake, the attempt's routines and tweens going).
  constexpr int64_t kRunningFrame = 30;
  std::map<int, platform::RuntimeStats> atLoad, atRunning;
  std::map<int, int> played;
  int wins = 0, losses = 0, adsShown = 0, adsClosed = 0;
  std::map<int, size_t> heapSettled, heapMost;  // by the level on screen
  auto noteHeap = [&](int level, size_t heap) {
    heapSettled.emplace(level, heap);
    heapMost[level] = std::max(heapMost[level], heap);
  };
  size_t rssSettled = 0, rssMost = 0;

  for (int attempt = 0; attempt < attempts; ++attempt) {
    const int level = levels[static_cast<size_t>(attempt) % levels.size()];
    const int next = levels[static_cast<size_t>(attempt + 1) % levels.size()];
    // Every fourth attempt the finger only starts the run and never steers.
    const bool steer = attempt % 4 != 3;
    ASSERT_EQ(GameUI::GetLevel(), level) << "attempt " << attempt;

    // The scene as it stands right after its reload, before anything ran in it.
    // (The first load is not compared: the ad service it makes survives loads,
    // and each reload adds the scene's own, inert copy of it.)
    if (attempt > 0) {
      platform::RuntimeStats loaded = rt.Stats();
      auto [r, first] = atLoad.emplace(level, loaded);
      ASSERT_TRUE(first || Same(loaded, r->second))
          << "attempt " << attempt << ", level " << level << ": after the reload " << Show(loaded)
          << ", after its first reload " << Show(r->second);
    }
    ++played[level];

    platform::Log::Clear();  // the log keeps a bounded tail; start each attempt from empty
    size_t heap = HeapInUse(), rss = ResidentBytes();
    if (attempt >= settledAt) noteHeap(level, heap);
    if (attempt == settledAt) {
      rssSettled = rssMost = rss;
    } else if (attempt > settledAt) {
      rssMost = std::max(rssMost, rss);
    }

    const int loads = rt.SceneLoadCount();
    bool ended = false, adOn = false;
    int64_t frames = 0;
    while (rt.SceneLoadCount() == loads) {
      ASSERT_LT(++frames, kAttemptFrames)
          << "attempt " << attempt << ", level " << level << " never got back to a fresh scene";
      platform::FrameInput in;
      if (steer || ended) {
        in = bot.Next(rt);
      } else if (frames <= 2) {
        in.pointer = {270, 750};
        in.pointerDown = in.pointerHeld = frames == 1;
        in.pointerUp = frames == 2;
      }
      session.Frame(in, GameSession::kFrameSeconds);
      if (frames == kRunningFrame && attempt > 0) {
        platform::RuntimeStats running = rt.Stats();
        auto [r, first] = atRunning.emplace(level, running);
        ASSERT_TRUE(first || Same(running, r->second))
            << "attempt " << attempt << ", level " << level << ": " << kRunningFrame
            << " frames in " << Show(running) << ", on its first reload " << Show(r->second);
      }
      if (!ended && GameUI::Inst && GameUI::Inst->EndState >= 0) {
        ended = true;
        (GameUI::Inst->EndState == 1 ? wins : losses)++;
        // The next attempt plays the next level, whatever this one's result did to the store
        // (a win goes on from the highest level reached, so that is set back too).
        platform::Store::SetInt("Level", next);
        platform::Store::SetInt(GameUI::HighestLevelKey(), next);
      }
      bool on = platform::AdDisplay::Current() != nullptr;
      if (on && !adOn) ++adsShown;
      if (!on && adOn) ++adsClosed;
      adOn = on;
    }
    ASSERT_TRUE(ended) << "attempt " << attempt << ": the scene reloaded before the attempt ended";
    ASSERT_FALSE(adOn) << "attempt " << attempt << ": an ad was still on screen at the reload";
  }
  platform::Log::Clear();
  noteHeap(levels[static_cast<size_t>(attempts) % levels.size()], HeapInUse());
  rssMost = std::max(rssMost, ResidentBytes());
  size_t grown = 0, least = SIZE_MAX, most = 0;
  int grownAt = 0;
  for (const auto& [level, settled] : heapSettled) {
    least = std::min(least, settled);
    most = std::max(most, heapMost[level]);
    if (heapMost[level] - settled > grown) grown = heapMost[level] - settled, grownAt = level;
  }

  std::printf(
      "soak: %d attempts, %d wins, %d losses, %d ads; heap %zu -> %zu bytes, "
      "resident %zu -> %zu bytes\n",
      attempts, wins, losses, adsShown, least, most, rssSettled, rssMost);
  EXPECT_GE(wins, attempts / 2);
  EXPECT_GE(losses, attempts / 8);
  EXPECT_GE(adsShown, attempts / 20);  // interstitials keep coming through the session
  EXPECT_EQ(adsShown, adsClosed);
  for (int level : levels) EXPECT_GE(played[level], 2) << "level " << level;
  EXPECT_LE(grown, kHeapBound) << "the heap of level " << grownAt << " grew by " << grown
                               << " bytes from attempt " << settledAt << " to attempt " << attempts;
}

}  // namespace
}  // namespace stilts::app
