// Level, coins, skins, the short coin form and the reward of an attempt.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "flow/GameControl.h"
#include "platform/services/Log.h"
#include "platform/services/Store.h"
#include "support/Harness.h"
#include "ui/GameUI.h"
#include "ui/SelectSkinUI.h"

using namespace platform;
using stilts::GameControl;
using stilts::GameUI;
using stilts::SelectSkinUI;
using stilts::test::Harness;

namespace {

constexpr int64_t kMax = std::numeric_limits<int32_t>::max();

TEST(ProgressStoreTest, FreshInstallationReadsTheDefaults) {
  Harness h;
  EXPECT_EQ(GameUI::GetLevel(), 1);
  EXPECT_EQ(GameUI::GetCoin(), 0);
  EXPECT_EQ(SelectSkinUI::GetSkin(), 0);
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(SelectSkinUI::IsBuySkin(i)) << i;
  EXPECT_EQ(GameUI::GetCoinStr(), "0Coin");

  GameUI::AddLevel();
  GameUI::AddLevel();
  EXPECT_EQ(Store::GetInt("Level"), 3);
  GameUI::AddCoin(5);
  EXPECT_EQ(Store::GetInt("0Coin"), 5) << "the balance lives under the literal key";
}

// A level named in the page's address plays without being stored: only a win
// stores the next level, and only where that raises the stored one; a pick on
// the level screen ends it.
TEST(ProgressStoreTest, UnstoredLevelChangesTheStoreOnlyByAWinThatRaisesIt) {
  struct Case {
    int stored, played, wins;
    int playing, storedAfter;
  };
  const Case cases[] = {
      {5, 2, 0, 2, 5},                   // the address alone changes nothing
      {5, 2, 1, 3, 5},                   // a win below the stored level moves on, stores nothing
      {5, 2, 3, 5, 5}, {5, 2, 4, 6, 6},  // ... until it passes it
      {1, 7, 1, 8, 8}, {3, 3, 1, 4, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.stored) + " " + std::to_string(c.played));
    Harness h;
    Store::SetInt("Level", c.stored);
    GameUI::PlayUnstored(c.played);
    for (int i = 0; i < c.wins; ++i) GameUI::AddLevel();
    EXPECT_EQ(GameUI::GetLevel(), c.playing);
    EXPECT_EQ(Store::GetInt("Level"), c.storedAfter);
    EXPECT_EQ(GameUI::GetHighestLevel(), std::max(c.stored, c.storedAfter));
    GameUI::PlayUnstored(std::nullopt);
  }
  Harness h;
  Store::SetInt("Level", 4);
  GameUI::PlayUnstored(9);
  Store::SetInt("Level", 2);  // picked on the level screen
  EXPECT_EQ(GameUI::GetLevel(), 2);
  Store::SetInt("Level", 4);
  EXPECT_EQ(GameUI::GetLevel(), 4) << "a pick ends the unstored level for good";
}

// The highest level reached has its own key: every win raises it, replaying
// an earlier level (a lower "Level") leaves it, and an older store that only
// knew "Level" is settled into it.
// A negative level or balance in the file would lose every attempt and take
// coins on each loss; a sound switch or language that is neither of its two
// values shows no button. Such a value is lost alone: the rest of the progress
// stays, and the file as it was is kept aside.
TEST(ProgressStoreTest, AStoredValueTheGameCannotHoldLosesOnlyItself) {
  GameUI::DeclareStoreRules();
  struct Case {
    const char* text;
    int level, coin, highest;
    std::vector<std::string> lost;  // keys back to their defaults
  };
  const Case cases[] = {
      {R"({"0Coin":5000,"Level":7,"MaxLevel":9,"volume":1.5})", 7, 5000, 9, {"volume"}},
      {R"({"Level": -3, "0Coin": 50})", 1, 50, 1, {"Level"}},
      {R"({"Level": 4, "0Coin": -1})", 4, 0, 4, {"0Coin"}},
      {R"({"MaxLevel": -2147483648, "Level": 2})", 2, 0, 2, {"MaxLevel"}},
      {R"({"volume": 2, "language": 7, "pendingCoin": -5, "Level": 3})",
       3,
       0,
       3,
       {"volume", "language", "pendingCoin"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Harness h;
    auto dir = h.TempDir() / "data";
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "progress.json") << c.text;
    Log::Clear();
    Store::Open(dir);
    EXPECT_FALSE(Store::MovedAsidePath().empty()) << "the file as it was is kept aside";
    EXPECT_EQ(GameUI::GetLevel(), c.level);
    EXPECT_EQ(GameUI::GetCoin(), c.coin);
    EXPECT_EQ(GameUI::GetHighestLevel(), c.highest);
    for (const std::string& key : c.lost) {
      EXPECT_FALSE(Store::HasKey(key)) << key;
      EXPECT_TRUE(Log::AnyStartsWith("Store file " + (dir / "progress.json").string() + ": \"" +
                                     key + "\": "))
          << key;
    }
  }
  Harness h;
  auto dir = h.TempDir() / "data";
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "progress.json")
      << R"({"Level": 0, "0Coin": 0, "skin": -1, "volume": 1, "language": 10, "Vibrate": 5})";
  Store::Open(dir);
  EXPECT_TRUE(Store::MovedAsidePath().empty()) << "zero, and other keys, may be what they are";
  EXPECT_EQ(GameUI::GetLevel(), 0);
  EXPECT_EQ(Store::All().size(), 6u);
}

TEST(ProgressStoreTest, HighestLevelReachedIsNeverLowered) {
  auto h = std::make_unique<Harness>();
  const std::string key = GameUI::HighestLevelKey();
  EXPECT_EQ(key, "MaxLevel");
  EXPECT_EQ(GameUI::GetHighestLevel(), 1);
  GameUI::SettleHighestLevel();
  EXPECT_FALSE(Store::HasKey(key)) << "a fresh store is left as it is";

  for (int i = 0; i < 6; ++i) GameUI::AddLevel();
  EXPECT_EQ(Store::GetInt(key), 7) << "raised by every win";
  Store::SetInt("Level", 2);  // the level screen replays level 2
  EXPECT_EQ(GameUI::GetHighestLevel(), 7);
  GameUI::AddLevel();
  GameUI::SettleHighestLevel();
  EXPECT_EQ(GameUI::GetLevel(), 3);
  EXPECT_EQ(Store::GetInt(key), 7) << "a win below the highest level keeps it";

  h.reset();
  Harness older;  // a store written before the key existed
  Store::SetInt("Level", 9);
  EXPECT_FALSE(Store::HasKey(key));
  GameUI::SettleHighestLevel();
  EXPECT_EQ(Store::GetInt(key), 9) << "the stored level of an older store is kept as reached";
  Store::SetInt(key, 12);
  GameUI::SettleHighestLevel();
  EXPECT_EQ(Store::GetInt(key), 12);
}

TEST(ProgressStoreTest, CoinBalanceStaysWithinItsRange) {
  struct Case {
    int32_t start;
    bool add;  // AddCoin, else SubtractCoin
    int64_t amount;
    int32_t expected;
  };
  const Case cases[] = {
      {2147483000, true, 1000, 2147483647},
      {0, true, std::numeric_limits<int64_t>::max(), 2147483647},
      {10, true, kMax + 1, 2147483647},
      {10, true, 90, 100},
      {10, true, -50, 0},  // a negative credit never wraps below zero
      {10, true, std::numeric_limits<int64_t>::min(), 0},
      {100, false, 150, 0},
      {100, false, -50, 100},
      {100, false, 30, 70},
      {2147483647, false, std::numeric_limits<int64_t>::max(), 0},
      {5, false, std::numeric_limits<int64_t>::min(), 5},
  };
  for (const Case& c : cases) {
    Harness h;
    Store::SetInt("0Coin", c.start);
    GameUI::UpdateCoin = false;
    if (c.add)
      GameUI::AddCoin(c.amount);
    else
      GameUI::SubtractCoin(c.amount);
    EXPECT_EQ(GameUI::GetCoin(), c.expected) << c.start << (c.add ? " + " : " - ") << c.amount;
    EXPECT_TRUE(GameUI::UpdateCoin) << "every credit or debit asks for a label refresh";
  }
}

TEST(ProgressStoreTest, SkinOwnershipNeedsExactlyOne) {
  Harness h;
  Store::SetInt("buySkin2", 2);
  Store::SetInt("buySkin3", 0);
  EXPECT_FALSE(SelectSkinUI::IsBuySkin(2));
  EXPECT_FALSE(SelectSkinUI::IsBuySkin(3));
  SelectSkinUI::SetBuySkin(12);
  EXPECT_EQ(Store::GetInt("buySkin12", 0), 1);
  EXPECT_TRUE(SelectSkinUI::IsBuySkin(12));
  EXPECT_FALSE(SelectSkinUI::IsBuySkin(1));

  SelectSkinUI::SetSkin(42);  // no range check: read back unchanged
  EXPECT_EQ(SelectSkinUI::GetSkin(), 42);
}

TEST(ProgressStoreTest, SkinPricesGrowWithTheSquareOfTheIndex) {
  const int prices[] = {100, 200, 500, 1000, 1700, 2600, 3700, 5000};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(SelectSkinUI::GetCoin(i), prices[i]) << i;
  EXPECT_EQ(SelectSkinUI::GetCoin(100000), std::numeric_limits<int32_t>::max())
      << "an absurd index saturates instead of wrapping to a cheap price";
}

TEST(ProgressStoreTest, FormatNumberShortForm) {
  struct Case {
    int64_t num;
    std::string expected;
  };
  const Case cases[] = {
      {0, "0"},
      {999, "999"},
      {-5, "-5"},
      {-1500, "-1500"},
      {1000, "1K"},
      {1050, "1.1K"},
      {1250, "1.3K"},
      {1150, "1.2K"},  // 1.15 is below the half in binary; the decimal half rounds up
      {1500, "1.5K"},
      {12345, "12.3K"},
      {999949, "999.9K"},
      {999950, "1000K"},  // rounding never moves up to the next suffix
      {1000000, "1M"},
      {2147483647, "2.1B"},
      {1000000000000LL, "1T"},
      {1000000000000000LL, "1P"},
      {999999999999999999LL, "1E"},  // the first test compares the converted double
      {1000000000000000000LL, "1E"},
      {std::numeric_limits<int64_t>::max(), "9.2E"},
      {std::numeric_limits<int64_t>::min(), "-9223372036854775808"},
  };
  for (const Case& c : cases) EXPECT_EQ(GameUI::FormatNumber(c.num), c.expected) << c.num;
}

TEST(ProgressStoreTest, RewardCountsFinishStepsOnlyOnAWin) {
  struct Case {
    bool win;
    int level;
    int steps;
    float reward;
    int loggedTimes;
  };
  const Case cases[] = {
      {true, 4, 13, 240, 20},  // thirteen steps count as twenty
      {true, 4, 12, 160, 12}, {true, 4, 14, 180, 14}, {false, 7, 13, 70, 20},
      {false, 7, 0, 70, 0},   {true, 1, 0, 10, 0},
  };
  for (const Case& c : cases) {
    Harness h;
    Store::SetInt("Level", c.level);
    auto& s = h.NewScene("Game");
    auto* control = s.CreateNode("Control")->AddComponent<GameControl>();
    control->GameWinCount = c.steps;
    GameControl::Inst = control;  // set directly: the scene is never started

    EXPECT_EQ(GameUI::GetGameRewardCoin(c.win), c.reward);
    const std::string line = "GetGameRewardCoin Level " + std::to_string(c.level) + "  Win " +
                             (c.win ? "True" : "False") + "  Coin " +
                             std::to_string(static_cast<int>(c.reward)) + "  Times " +
                             std::to_string(c.loggedTimes);
    EXPECT_TRUE(Log::Contains(line)) << line;
    EXPECT_EQ(GameUI::GetCoin(), 0) << "the reward credits nothing by itself";
  }
}

}  // namespace
