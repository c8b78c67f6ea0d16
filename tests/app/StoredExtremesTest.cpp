// Every key of the progress store at the ends of what a stored integer can
// hold: sessions of several attempts (wins move the level on, the end screen
// pays, the settings are read) play through without arithmetic that wraps.
// The sanitizer build runs the same cases and stops at any overflow.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "app/HeadlessOptions.h"
#include "app/HeadlessRunner.h"
#include "platform/services/Store.h"
#include "support/ScratchDir.h"
#include "ui/GameUI.h"
#include "util/StoreKeys.h"

namespace stilts::app {
namespace {

constexpr int kMin = std::numeric_limits<int>::min();
constexpr int kMax = std::numeric_limits<int>::max();

std::vector<RunResult> PlayWith(const std::string& key, int value, const std::filesystem::path& dir,
                                int attempts) {
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "progress.json") << "{\"" << key << "\": " << value << "}\n";
  Options o = test::HeadlessOptions(dir);
  o.autoplay = true;
  o.attempts = attempts;
  o.frames = 4000 * attempts;
  return HeadlessRunner::PlaySession(o);
}

// Every key the game names, the numbered ones for the first skin and level.
TEST(StoredExtremes, EveryKeyAtEitherEndPlaysASessionThrough) {
  for (const std::string& key : StoreKeys::All(1))
    for (int value : {kMin, -1, kMax}) {
      SCOPED_TRACE(key + "=" + std::to_string(value));
      stilts::test::ScratchDir dir;
      std::vector<RunResult> played;
      ASSERT_NO_THROW(played = PlayWith(key, value, dir.Path(), 2));
      ASSERT_FALSE(played.empty());
      for (const RunResult& r : played) {
        EXPECT_EQ(r.Line().rfind("result: ", 0), 0u) << r.Line();
        EXPECT_GE(r.level, 0) << r.Line();
        EXPECT_GE(r.coins, 0) << r.Line();
      }
    }
}

// The level one below the largest: a win takes it to the largest, and the
// attempts after it count from there without wrapping round.
TEST(StoredExtremes, WinsAtTheLastLevelsStayAtTheLargestLevel) {
  stilts::test::ScratchDir dir;
  const std::vector<RunResult> played = PlayWith("Level", kMax - 1, dir.Path(), 3);
  ASSERT_EQ(played.size(), 3u);
  EXPECT_EQ(played[0].level, kMax - 1) << played[0].Line();
  for (const RunResult& r : played) {
    EXPECT_GE(r.level, kMax - 1) << r.Line();
    EXPECT_GE(r.coins, 0) << r.Line();
  }
  EXPECT_EQ(platform::Store::GetInt("Level", 0), kMax) << "the wins moved it on as far as it goes";
}

// The sweep above covers what the game names; a session must store nothing else.
TEST(StoredExtremes, EveryKeyASessionStoresIsOneTheGameNames) {
  stilts::test::ScratchDir dir;
  const std::vector<RunResult> played = PlayWith("Level", 1, dir.Path(), 3);
  ASSERT_EQ(played.size(), 3u);
  const auto& stored = platform::Store::All();
  EXPECT_GT(stored.size(), 1u) << "the wins stored more than the level";
  for (const auto& [key, value] : stored) {
    const size_t digits = key.find_last_not_of("0123456789") + 1;
    const int number = digits < key.size() ? std::stoi(key.substr(digits)) : 0;
    const std::vector<std::string> named = StoreKeys::All(number);
    EXPECT_NE(std::find(named.begin(), named.end(), key), named.end())
        << key << " is stored but not named in StoreKeys";
  }
}

}  // namespace
}  // namespace stilts::app
