// The game-over screen on the win and loss panels: the reward it shows, and
// the exits through the ad service (a test provider stands in for the networks).
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>

#include "DisplayScene.h"
#include "ads/Ad.h"
#include "ads/IAd.h"
#include "flow/GameControl.h"
#include "platform/core/Runtime.h"
#include "platform/services/Clock.h"
#include "platform/services/Store.h"
#include "platform/services/Time.h"
#include "support/Harness.h"
#include "ui/GameUI.h"
#include "ui/GameoverUI.h"

using namespace platform;
using stilts::Ad;
using stilts::GameControl;
using stilts::GameoverUI;
using stilts::GameUI;
using stilts::IAd;
using stilts::test::DisplayScene;
using stilts::test::Harness;

namespace {

// One provider whose readiness the test decides and whose closes it triggers.
struct FakeNetwork : IAd {
  // Both IsInterstitial and ShowInterstitial read this flag, so the fake never reports an ad ready
  // and then refuses it unless a test changes the flag in between.
  bool interstitialReady = false;
  bool rewardReady = false;
  // Empty until a show is accepted, so besides letting a test close the ad by hand it also tells
  // whether an ad was opened at all.
  std::function<void()> interstitialClose;
  std::function<void(bool)> rewardClose;

  bool Init() override { return true; }
  void Request() override {}
  bool IsInterstitial() override { return interstitialReady; }
  bool ShowInterstitial(std::function<void()> close) override {
    // A refused show leaves the stored callback untouched and returns false, so the caller can't
    // be left waiting for a close that will not come.
    if (!interstitialReady) return false;
    interstitialClose = std::move(close);
    return true;
  }
  bool IsReward() override { return rewardReady; }
  bool ShowReward(std::function<void(bool)> close) override {
    if (!rewardReady) return false;
    // The bool passed on closing says whether the video was watched to the end: true earns the
    // doubled reward, false falls back to the plain restart.
    rewardClose = std::move(close);
    return true;
  }
};

// Builds an ended attempt around one fake ad provider. Tests call EndAttempt first, then set the
// readiness flags on network, which exists only once the scene has started, then MarkLoads, and
// finally press an exit and compare coins, time scale and scene loads.
class GameoverUITest : public ::testing::Test {
 protected:
  Harness h;
  DisplayScene d;
  GameoverUI* win = nullptr;
  GameoverUI* fail = nullptr;
  // Not owned here: the unique_ptr handed out by the maker owns the object, and each run of the
  // maker overwrites this pointer.
  FakeNetwork* network = nullptr;

  void SetUp() override {
    // Must be registered before a scene with an Ad component starts. The first maker yields the
    // fake and the second yields null, so the fake is the only provider in play.
    Ad::SetProviderMakers(
        [this]() -> std::unique_ptr<IAd> {
          auto n = std::make_unique<FakeNetwork>();
          network = n.get();
          return n;
        },
        [] { return std::unique_ptr<IAd>(); });
    // An empty builder is enough for a reload to be counted and the scene name checked, without
    // setting up a second attempt.
    h.Rt().RegisterSceneBuilder("Game", [](Scene&) {});
  }
  // The first maker captures this fixture, so leaving it registered would keep a dangling pointer
  // for later tests.
  void TearDown() override { Ad::ResetProviderMakers(); }

  GameoverUI* AddScreen(Scene& s, Node* panel) {
    auto* screen = panel->AddComponent<GameoverUI>();
    screen->Restart = s.CreateNode("btnRestart", panel)->AddComponent<Button>();
    screen->Coin = s.CreateNode("Coin", panel)->AddComponent<Text>();
    return screen;
  }

  // The game scene with the ad service, ended as a win or a loss after the
  // given finish steps.
  void EndAttempt(int level, bool won, int steps) {
    // Stored before Gameover runs, because a win advances it: 3 becomes 4, and the reward is
    // worked out from the advanced level.
    Store::SetInt("Level", level);
    Scene& s = h.NewScene("Game");
    s.CreateNode("Ads")->AddComponent<Ad>();
    d = DisplayScene::Build(s, 2, 1);
    win = AddScreen(s, d.At("GameWin"));
    fail = AddScreen(s, d.At("GameFail"));
    // Never started, so its start-up (the first cubes) stays out of the way.
    Node* control = s.CreateNode("GameControl");
    control->SetActive(false);
    // Assigned by hand since the inactive node is never started; the reward calculation reads
    // GameWinCount through it.
    GameControl::Inst = control->AddComponent<GameControl>();
    GameControl::Inst->GameWinCount = steps;
    h.Start();
    h.Step();
    // An ASSERT only leaves the current function and needs it to return void, which is why this
    // helper returns nothing.
    ASSERT_NE(network, nullptr);
    d.ui->Gameover(won);
    // Gives the panel that Gameover has just shown a frame to start its screen, which fills in the
    // Coin text the tests read.
    h.Step();
    // Past the spacing of any earlier attempt, so the next paced request may pass.
    Clock::Advance(std::chrono::seconds(61));
  }

  GameoverUI* Screen() { return d.ui->EndState == 1 ? win : fail; }
  // Compares against the count saved by MarkLoads, so the mark has to be taken after EndAttempt
  // and before the exit under test.
  bool Reloaded() { return h.Rt().SceneLoadCount() > loadsBefore_; }
  void MarkLoads() { loadsBefore_ = h.Rt().SceneLoadCount(); }

 private:
  int loadsBefore_ = 0;
};

TEST_F(GameoverUITest, ShowsAndCreditsTheRewardOfTheAttempt) {
  struct Case {
    int level;
    bool won;
    int steps;
    std::string shown;
    int credited;
    int nextLevel;
    int highest = 0;  // the highest level reached before, when above the level played
  };
  const Case cases[] = {
      {3, true, 5, "90", 90, 4},  // the level was advanced before the screen started
      {3, false, 5, "30", 30, 3},
      {150, false, 0, "1.5K", 1500, 150},
      // A replayed earlier level pays as any win, then the game goes on from the highest.
      {3, true, 5, "90", 90, 9, 9},
      {3, false, 5, "30", 30, 3, 9},
  };
  for (const Case& c : cases) {
    Store::SetInt("0Coin", 0);
    Store::SetInt("MaxLevel", c.highest > 0 ? c.highest : c.level);
    EndAttempt(c.level, c.won, c.steps);
    EXPECT_EQ(Screen()->Coin->GetText(), c.shown);
    MarkLoads();
    ASSERT_TRUE(Screen()->Restart->Click());  // no interstitial ready: at once
    EXPECT_EQ(GameUI::GetCoin(), c.credited);
    EXPECT_EQ(Time::TimeScale(), 1.0f);
    h.Step();
    EXPECT_TRUE(Reloaded());
    EXPECT_EQ(h.Rt().ActiveScene()->Name(), "Game");
    EXPECT_EQ(GameUI::GetLevel(), c.nextLevel);
  }
}

TEST_F(GameoverUITest, RestartWaitsForTheInterstitialToClose) {
  EndAttempt(3, false, 0);
  network->interstitialReady = true;
  MarkLoads();
  ASSERT_TRUE(fail->Restart->Click());
  EXPECT_EQ(Time::TimeScale(), 0.0f);
  // Frames keep running while the time scale is 0, which shows that the wait ends with the ad's
  // close and not after some number of frames.
  h.Step(3);
  EXPECT_EQ(GameUI::GetCoin(), 0) << "nothing is credited while the ad shows";
  EXPECT_FALSE(Reloaded());

  ASSERT_TRUE(network->interstitialClose);
  // Time resumes and the coins arrive inside this callback, before another frame; only the reload
  // needs the step below.
  network->interstitialClose();
  EXPECT_EQ(Time::TimeScale(), 1.0f);
  EXPECT_EQ(GameUI::GetCoin(), 30);
  h.Step();
  EXPECT_TRUE(Reloaded());
}

TEST_F(GameoverUITest, PacedOutInterstitialLetsRestartProceedAtOnce) {
  EndAttempt(3, false, 0);
  network->interstitialReady = true;
  ASSERT_TRUE(Ad::Inst->ShowAd(false, [] {}));  // an attempt a moment ago
  // Cleared so that a callback found here later could only come from a second ad.
  network->interstitialClose = nullptr;
  MarkLoads();
  ASSERT_TRUE(fail->Restart->Click());
  EXPECT_EQ(Time::TimeScale(), 1.0f);
  EXPECT_FALSE(network->interstitialClose) << "the spacing rule stops the second ad";
  EXPECT_EQ(GameUI::GetCoin(), 30);
  h.Step();
  EXPECT_TRUE(Reloaded());
}

TEST_F(GameoverUITest, OnMainReloadsWithoutCrediting) {
  EndAttempt(3, true, 2);
  MarkLoads();
  win->OnMain();
  h.Step();
  EXPECT_TRUE(Reloaded());
  EXPECT_EQ(GameUI::GetCoin(), 0);
}

TEST_F(GameoverUITest, OnRewardWithoutAVideoDoesNothing) {
  EndAttempt(3, true, 2);
  MarkLoads();
  // rewardReady is still false, so the request is turned down before time is stopped or a restart
  // is begun.
  win->OnReward();
  EXPECT_EQ(Time::TimeScale(), 1.0f);
  h.Step();
  EXPECT_FALSE(Reloaded());
  EXPECT_EQ(GameUI::GetCoin(), 0);
}

TEST_F(GameoverUITest, WatchedVideoDoublesTheRewardSkippedOneFallsBackToRestart) {
  struct Case {
    bool earned;
    bool interstitialReady;
    int credited;  // reward 60 on level 4 (won on 3) with 2 steps
  };
  // The base reward is (4 + 2) * 10 = 60. Watched to the end it pays 120; skipped, the restart
  // pays 60; skipped with an interstitial ready, it stays 0 until that ad closes and then becomes
  // 60.
  const Case cases[] = {{true, false, 120}, {false, false, 60}, {false, true, 0}};
  for (const Case& c : cases) {
    Store::SetInt("0Coin", 0);
    EndAttempt(3, true, 2);
    network->rewardReady = true;
    network->interstitialReady = c.interstitialReady;
    MarkLoads();
    win->OnReward();
    EXPECT_EQ(Time::TimeScale(), 0.0f);
    ASSERT_TRUE(network->rewardClose);
    network->rewardClose(c.earned);
    EXPECT_EQ(GameUI::GetCoin(), c.credited) << "earned " << c.earned;
    if (c.interstitialReady) {
      // The fallback restart shows its interstitial first.
      EXPECT_EQ(Time::TimeScale(), 0.0f);
      ASSERT_TRUE(network->interstitialClose);
      network->interstitialClose();
      EXPECT_EQ(GameUI::GetCoin(), 60);
    }
    EXPECT_EQ(Time::TimeScale(), 1.0f);
    h.Step();
    EXPECT_TRUE(Reloaded());
  }
}

}  // namespace
