// The in-game display: start-up, coin label, layout and model choice, the
// settings panel, and the end of an attempt.
#include <gtest/gtest.h>

#include <set>

#include "DisplayScene.h"
#include "platform/core/Runtime.h"
#include "platform/services/Log.h"
#include "platform/services/RandomSource.h"
#include "platform/services/Store.h"
#include "platform/services/Time.h"
#include "support/Harness.h"
#include "ui/GameUI.h"

using namespace platform;
using stilts::GameUI;
using stilts::test::DisplayScene;
using stilts::test::Harness;

namespace {

// Each test gets its own harness, while d is replaced by each Open. Pointers taken from d before
// an Open belong to the earlier scene.
class GameUITest : public ::testing::Test {
 protected:
  Harness h;
  DisplayScene d;

  void SetUp() override {
    // Empty builders make these names loadable, so a test can check where a button leads by the
    // name of the active scene.
    for (const char* name : {"Game", "Shop", "GameMission"})
      h.Rt().RegisterSceneBuilder(name, [](Scene&) {});
  }

  // Stands for one load of the game scene and may be called repeatedly, with stored values
  // carrying over. Set the level, skin and language before calling it, because start-up reads
  // them.
  void Open(int levels = 10, int players = 3, bool withCaption = true) {
    d = DisplayScene::Build(h.NewScene("Game"), levels, players, withCaption);
    h.Start();
    h.Step();
  }
};

TEST_F(GameUITest, LevelCaptionFollowsTheStoredLanguage) {
  struct Case {
    int language;
    int level;
    std::string caption;
  };
  // Language 10 gives the English caption and 6 the Chinese one; 120 shows that the number is not
  // cut to two digits.
  const Case cases[] = {{10, 3, "Level 3"}, {6, 3, "第3关"}, {10, 120, "Level 120"}};
  for (const Case& c : cases) {
    Store::SetInt("language", c.language);
    Store::SetInt("Level", c.level);
    Open(2, 1);
    EXPECT_EQ(d.TextAt("Level/LV")->GetText(), c.caption);
  }
}

TEST_F(GameUITest, CreationSettlesTheLanguageFromTheDevice) {
  // Checked first, because a language already in the store would make the next expectation prove
  // nothing about the device.
  ASSERT_FALSE(Store::HasKey("language"));
  Open();
  EXPECT_EQ(Store::GetInt("language"), 10);
  EXPECT_EQ(GameUI::Inst.Get(), d.ui);
  // -1 marks an attempt that has not ended; Gameover changes it to 1 for a win or 0 for a loss.
  EXPECT_EQ(d.ui->EndState, -1);
}

TEST_F(GameUITest, MissingCaptionIsSkippedQuietly) {
  Open(2, 1, false);
  for (const LogLine& line : Log::Lines()) EXPECT_NE(line.level, LogLevel::Error) << line.text;
  EXPECT_EQ(d.ui->EndState, -1);
  EXPECT_NE(d.TextAt("Coin/Text"), nullptr);
}

TEST_F(GameUITest, CoinLabelIsRefreshedAfterStartUpAndAfterEachCredit) {
  Store::SetInt("0Coin", 1500);
  // The flag is static and may be left set by an earlier test, so it is cleared to show that
  // start-up raises it.
  GameUI::UpdateCoin = false;
  Open();
  EXPECT_TRUE(GameUI::UpdateCoin);
  h.Step(3);  // past the first fixed step
  EXPECT_EQ(d.TextAt("Coin/Text")->GetText(), "1.5K");
  EXPECT_FALSE(GameUI::UpdateCoin) << "cleared one fixed step after start-up";

  // A balance written behind the display's back is not shown...
  Store::SetInt("0Coin", 99);
  h.Step(3);
  EXPECT_EQ(d.TextAt("Coin/Text")->GetText(), "1.5K");
  // ...but any credit is, from the next fixed step on.
  GameUI::AddCoin(1);
  h.Step(3);
  // The credit of 1 lands on the 99 written above, so the label goes from 1.5K to 100: the stored
  // balance is read afresh, not added to the old text.
  EXPECT_EQ(d.TextAt("Coin/Text")->GetText(), "100");
}

TEST_F(GameUITest, StoredLevelIndexesTheLayoutsUntilItRunsPastThem) {
  // Below the number of layouts the stored level picks its entry, every load.
  for (int level : {1, 5, 9}) {
    Store::SetInt("Level", level);
    for (int load = 0; load < 3; ++load) {
      Open(10, 1);
      // The stored number is used as it stands: level 1 shows entry 1, not entry 0. Three loads in
      // a row show that no chance is involved.
      EXPECT_EQ(DisplayScene::ActiveIndex(d.levels), level);
    }
  }
  // At and past it, one random entry of them all, drawn anew on each load.
  for (int level : {10, 11, 500}) {
    Store::SetInt("Level", level);
    std::set<int> seen;
    for (int load = 0; load < 30; ++load) {
      // Seeded before Open, because the draw happens during start-up. A different seed per load
      // varies the draw, yet the whole run repeats exactly.
      RandomSource::Seed(static_cast<uint64_t>(load));
      Open(10, 1);
      const int active = DisplayScene::ActiveIndex(d.levels);
      EXPECT_GE(active, 0);
      EXPECT_LT(active, 10);
      seen.insert(active);
    }
    // Thirty loads over ten entries: two different results are enough to tell a draw from a fixed
    // choice.
    EXPECT_GT(seen.size(), 1u) << "level " << level;
  }
}

TEST_F(GameUITest, EmptyLayoutsLeaveNothingActive) {
  Store::SetInt("Level", 3);
  Open(0, 2);
  EXPECT_TRUE(d.levels.empty());
  // With no skin stored the first model shows, so an empty layout list did not cut start-up short.
  EXPECT_EQ(DisplayScene::ActiveIndex(d.players), 0);
}

TEST_F(GameUITest, ThePlayerModelOfTheChosenSkinIsShown) {
  struct Case {
    int skin;
    int expected;
  };
  // Three models have indexes 0 to 2, so skins 3 and -1 match none of them and the whole row is
  // hidden.
  const Case cases[] = {{0, 0}, {2, 2}, {3, -1}, {-1, -1}};
  for (const Case& c : cases) {
    Store::SetInt("skin", c.skin);
    Open(2, 3);
    EXPECT_EQ(DisplayScene::ActiveIndex(d.players), c.expected) << "skin " << c.skin;
  }
}

TEST_F(GameUITest, SettingsPanelPausesWhileOpen) {
  Open();
  ASSERT_TRUE(d.ButtonAt("btnSetup")->Click());
  EXPECT_EQ(Time::TimeScale(), 0.0f);
  EXPECT_TRUE(d.At("Setup")->ActiveSelf());
  ASSERT_TRUE(d.ButtonAt("Setup/btnClose")->Click());
  EXPECT_EQ(Time::TimeScale(), 1.0f);
  EXPECT_FALSE(d.At("Setup")->ActiveSelf());
}

TEST_F(GameUITest, PanelsWithoutACloseButtonAreReported) {
  Scene& s = h.NewScene("Game");
  Node* good = s.CreateNode("Shop");
  s.CreateNode("btnClose", good)->AddComponent<Button>();
  Node* bad = s.CreateNode("Setup");
  Node* other = s.CreateNode("Help");
  s.CreateNode("btnClose", other)->AddComponent<Button>();
  h.Start();

  // The panel without a button sits between two that have one, so the call has to report it and
  // still go on to the last.
  GameUI::BtnClose({good, bad, other});
  EXPECT_EQ(Log::Count("Setup not have close"), 1);
  // Each handler closes its own panel.
  Time::SetTimeScale(0);
  // The scale was set to 0 by hand just before, so the 1 seen below can come only from this click.
  ASSERT_TRUE(other->Find("btnClose")->GetComponent<Button>()->Click());
  EXPECT_FALSE(other->ActiveSelf());
  EXPECT_TRUE(good->ActiveSelf());
  EXPECT_EQ(Time::TimeScale(), 1.0f);
}

TEST_F(GameUITest, ShopButtonLoadsTheShopAndInitHidesIt) {
  Open();
  d.ui->Init();
  EXPECT_FALSE(d.At("btnShop")->ActiveSelf());
  EXPECT_FALSE(d.tip->ActiveSelf());

  // Init has hidden the button in the first display, so the click is tried on a fresh one.
  Open();
  ASSERT_TRUE(d.ButtonAt("btnShop")->Click());
  h.Step();
  EXPECT_EQ(h.Rt().ActiveScene()->Name(), "Shop");
}

TEST_F(GameUITest, PlayLoadsTheMissionSceneAndHideFxHidesTheEffect) {
  Open();
  d.ui->HideFx();
  EXPECT_FALSE(d.At("FXDiamond")->ActiveSelf());
  d.ui->Play();
  // Play just asks for the load; the scene changes with the next frame.
  h.Step();
  EXPECT_EQ(h.Rt().ActiveScene()->Name(), "GameMission");
}

TEST_F(GameUITest, OnlyTheFirstEndOfAnAttemptCounts) {
  struct Case {
    bool first;
    int endState;
    const char* panel;
    const char* otherPanel;
    int level;
  };
  const Case cases[] = {
      {true, 1, "GameWin", "GameFail", 4},
      {false, 0, "GameFail", "GameWin", 3},
  };
  for (const Case& c : cases) {
    Store::SetInt("Level", 3);
    Open();
    // Clears the lines of the earlier case and of start-up, so the counts below cover these two
    // calls alone.
    Log::Clear();
    GameUI::UpdateCoin = false;
    d.ui->Gameover(c.first);
    EXPECT_TRUE(GameUI::UpdateCoin);
    // The opposite outcome follows at once and has to change nothing. After a win at level 3 the
    // level stays 4, the win panel stays up and no second line is logged; after a loss it stays 3.
    d.ui->Gameover(!c.first);
    EXPECT_EQ(d.ui->EndState, c.endState);
    EXPECT_TRUE(d.At(c.panel)->ActiveSelf());
    EXPECT_FALSE(d.At(c.otherPanel)->ActiveSelf());
    EXPECT_EQ(GameUI::GetLevel(), c.level);
    EXPECT_EQ(Log::Count(c.first ? "Gameover True" : "Gameover False"), 1);
    EXPECT_FALSE(Log::Contains(c.first ? "Gameover False" : "Gameover True"));
    // The caption keeps the number it was built with.
    EXPECT_EQ(d.TextAt("Level/LV")->GetText(), "Level 3");
  }
}

TEST_F(GameUITest, ShowRewardCreditsWholeCoins) {
  struct Case {
    float coin;
    int32_t start;
    int32_t expected;
  };
  // The fraction is dropped before adding: 10 + 90 is 100, and -3.7 takes away 3 to leave 7, where
  // rounding down would leave 6. Amounts too big for 32 bits stop at 2147483647 or, going down, at
  // 0.
  const Case cases[] = {
      {90.9f, 10, 100},        {0.5f, 10, 10},  {-3.7f, 10, 7},  // toward zero
      {1e12f, 10, 2147483647}, {-1e12f, 10, 0},
  };
  // One display serves the whole table, because the balance is written anew for each case.
  Open();
  for (const Case& c : cases) {
    Store::SetInt("0Coin", c.start);
    d.ui->ShowReward(c.coin);
    EXPECT_EQ(GameUI::GetCoin(), c.expected) << c.coin;
  }
}

}  // namespace
