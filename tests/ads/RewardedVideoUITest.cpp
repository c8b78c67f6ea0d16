// The rewarded-video buttons over an ad service with a provider the test drives.
#include <gtest/gtest.h>

#include <string>

#include "ads/Ad.h"
#include "ads/EditAdConfig.h"
#include "ads/FakeAd.h"
#include "ads/RewardedVideoUI.h"
#include "platform/core/Node.h"
#include "platform/services/Log.h"
#include "platform/services/Store.h"
#include "platform/services/Time.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/Text.h"
#include "support/Harness.h"
#include "ui/GameUI.h"

using platform::Button;
using platform::Log;
using platform::LogLevel;
using platform::Node;
using platform::Text;
using stilts::Ad;
using stilts::GameUI;
using stilts::RewardedVideoUI;
using stilts::test::FakeAd;

namespace {

// Checks the reward buttons from scene start to payment. SetUp registers makers that give the ad
// service a FakeAd, Build lays out the scene, and starting it creates the provider. A test then
// changes the provider's readiness, steps time for the polling, clicks a button and ends the video
// itself through closeReward, comparing the coins before and after. Buttons and labels are kept as
// raw pointers into the current scene, so they must not be used once that scene is gone.
class RewardedVideoUITest : public ::testing::Test {
 protected:
  void SetUp() override {
    Ad::SetProviderMakers(
        [this] {
          // Ownership passes to the caller, and video keeps a plain pointer that is valid only as
          // long as the provider lives.
          auto p = std::make_unique<FakeAd>("unit");
          video = p.get();
          // Read when the maker runs, so a test has to set readyAtStart before h.Start(); later it
          // must change video->rewardReady instead.
          video->rewardReady = readyAtStart;
          return p;
        },
        [] { return std::unique_ptr<stilts::IAd>(); });
  }
  void TearDown() override {
    // The makers capture this fixture and must not stay registered after it is destroyed.
    Ad::ResetProviderMakers();
    platform::Time::SetTimeScale(1);
  }

  // Two buttons, each with a "txtCoin" label, and the component beside them.
  RewardedVideoUI* Build(const std::string& changeCoinText = "txtCoin") {
    auto& s = h.NewScene("Game");
    s.CreateNode("Ads")->AddComponent<Ad>();
    Node* canvas = s.CreateNode("Canvas");
    for (const char* name : {"Btn1", "Btn2"}) {
      Node* b = s.CreateNode(name, canvas);
      buttons.push_back(b->AddComponent<Button>());
      Node* t = s.CreateNode("txtCoin", b);
      labels.push_back(t->AddComponent<Text>());
      labels.back()->SetText("old");
    }
    ui = canvas->AddComponent<RewardedVideoUI>();
    // The same order as the buttons vector, so index 0 means Btn1 in both, unless a test inserts
    // an entry.
    for (auto* b : buttons) ui->BtnRewardAds.emplace_back(b);
    ui->ChangeCoinText = changeCoinText;
    return ui;
  }
  // A button counts as shown when its own node is active and it accepts clicks; ActiveSelf does
  // not take the parents into account.
  bool Shown(int i) const {
    return buttons[i]->GetNode()->ActiveSelf() && buttons[i]->interactable;
  }

  stilts::test::Harness h;
  FakeAd* video = nullptr;  // made when the scene starts
  bool readyAtStart = false;
  std::vector<Button*> buttons;
  std::vector<Text*> labels;
  RewardedVideoUI* ui = nullptr;
};

TEST_F(RewardedVideoUITest, LabelsAndPaymentFollowTheLevel) {
  // Both rows fit 100 + 100 times the level: level 1 gives 200 and level 10 gives 1100.
  const struct {
    int level;
    std::string label;
    int coins;
  } cases[] = {{1, "+200", 200}, {10, "+1100", 1100}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.level);
    platform::Store::SetInt("Level", c.level);
    // Build appends to these vectors. Without clearing them, buttons[0] in the second round would
    // still be the first round's button.
    buttons.clear();
    labels.clear();
    Build();
    readyAtStart = true;
    h.Start();
    h.Step();
    EXPECT_EQ(labels[0]->GetText(), c.label);
    EXPECT_EQ(labels[1]->GetText(), c.label);
    EXPECT_EQ(ui->GetCoin(), c.coins);
    const int before = GameUI::GetCoin();
    ASSERT_TRUE(buttons[0]->Click());
    // Calling an empty std::function throws, so this stops the test with a clear failure if the
    // click did not reach ShowReward.
    ASSERT_TRUE(video->closeReward);
    video->closeReward(true);
    EXPECT_EQ(GameUI::GetCoin(), before + c.coins);
    // The next round's scene brings its own Ad, so this round's is removed first.
    h.Rt().Destroy(Ad::Inst->GetNode());
    h.Step();
  }
}

TEST_F(RewardedVideoUITest, ButtonsAppearTogetherOnceAVideoIsReadyAndPayOnce) {
  Build();
  h.Start();
  h.Step();
  EXPECT_FALSE(Shown(0));
  EXPECT_FALSE(Shown(1));
  video->rewardReady = true;
  // Past the poll at 3 s and short of the one at 6 s, so a single poll has to reveal both buttons.
  h.StepSeconds(3.5f);
  EXPECT_TRUE(Shown(0));
  EXPECT_TRUE(Shown(1));
  EXPECT_TRUE(Log::Contains("UpdateButton Btn1"));
  EXPECT_TRUE(Log::Contains("UpdateButton Btn2"));

  const int before = GameUI::GetCoin();
  ASSERT_TRUE(buttons[1]->Click());
  video->rewardReady = false;  // used up
  // The click itself still succeeds, because the button stays visible and interactable; the check
  // on rewardShows proves that no second video was started.
  ASSERT_TRUE(buttons[0]->Click());
  EXPECT_EQ(video->rewardShows, 1) << "no video ready: the second click shows nothing";
  video->closeReward(true);
  EXPECT_EQ(GameUI::GetCoin(), before + 200);
  // From 3.5 s to 10 s, which takes in the polls at 6 s and 9 s, both with no video ready.
  h.StepSeconds(6.5f);
  EXPECT_TRUE(Shown(0)) << "the cycles never hide the buttons again";
}

TEST_F(RewardedVideoUITest, SkippedVideoPaysNothing) {
  Build();
  readyAtStart = true;
  h.Start();
  h.Step();
  const int before = GameUI::GetCoin();
  ASSERT_TRUE(buttons[0]->Click());
  video->closeReward(false);
  EXPECT_EQ(GameUI::GetCoin(), before);
}

TEST_F(RewardedVideoUITest, PollingAsksForLoadsEveryThreeSecondsAndPausesAtTimeScaleZero) {
  Build();
  h.Start();
  h.Step();
  EXPECT_EQ(video->requests, 0);
  h.StepSeconds(3.5f);
  EXPECT_EQ(video->requests, 1);
  platform::Time::SetTimeScale(0);
  h.StepSeconds(10);
  EXPECT_EQ(video->requests, 1);
  platform::Time::SetTimeScale(1);
  // The pause added nothing to the game's clock, so this runs from 3.5 s to 6.5 s and passes just
  // the poll at 6 s.
  h.StepSeconds(3);
  EXPECT_EQ(video->requests, 2);
  EXPECT_FALSE(Shown(0));
}

TEST_F(RewardedVideoUITest, EmptyLabelPathLeavesLabelsAlone) {
  Build("");
  readyAtStart = true;
  h.Start();
  h.Step();
  EXPECT_EQ(labels[0]->GetText(), "old");
  // An empty path is a valid setting, so it must not cause a warning or an error.
  for (const auto& l : Log::Lines()) EXPECT_EQ(l.level, LogLevel::Info) << l.text;
  EXPECT_TRUE(Shown(0));
  ASSERT_TRUE(buttons[0]->Click());
  const int before = GameUI::GetCoin();
  video->closeReward(true);
  EXPECT_GT(GameUI::GetCoin(), before);
}

TEST_F(RewardedVideoUITest, FaultyEntriesAreReportedAndPassedOver) {
  Build();
  labels[0]->GetNode()->SetName("other");  // button 1 has no "txtCoin"
  // The component's list is now an empty slot, Btn1, Btn2. The fixture's own vectors are
  // unchanged, so index 0 below still means Btn1.
  ui->BtnRewardAds.insert(ui->BtnRewardAds.begin(), platform::Ref<Button>());
  readyAtStart = true;
  h.Start();
  h.Step();
  EXPECT_EQ(Log::Count("激励按钮没有txtCoin"), 1);
  EXPECT_EQ(labels[0]->GetText(), "old");
  EXPECT_EQ(labels[1]->GetText(), "+200");
  int emptyErrors = 0;
  for (const auto& l : Log::Lines()) emptyErrors += l.level == LogLevel::Error && l.text.empty();
  EXPECT_EQ(emptyErrors, 3) << "the empty slot at start, in the labels and in the buttons";
  EXPECT_TRUE(Shown(0));
  EXPECT_TRUE(Shown(1));
}

TEST_F(RewardedVideoUITest, LabelChildWithoutTextWarnsEmpty) {
  Build();
  // Button 2's "txtCoin" is now a node without a label.
  labels[1]->GetNode()->SetName("txt");
  // With the real label renamed, a search for "txtCoin" under button 2 finds this node, which has
  // no Text. Button 1 must still get its label.
  h.Scene().CreateNode("txtCoin", buttons[1]->GetNode());
  h.Start();
  h.Step();
  bool warned = false;
  for (const auto& l : Log::Lines()) warned |= l.level == LogLevel::Warning && l.text.empty();
  EXPECT_TRUE(warned);
  EXPECT_EQ(labels[0]->GetText(), "+200");
}

TEST_F(RewardedVideoUITest, VideoClosingAfterTheScreenIsGoneStillPays) {
  h.Rt().RegisterSceneBuilder("Other", [](platform::Scene& s) { s.CreateNode("Empty"); });
  Build();
  readyAtStart = true;
  h.Start();
  h.Step();
  ASSERT_TRUE(buttons[0]->Click());
  // The component and its buttons go with the old scene while the video is open, so the payment
  // must not depend on them. The test also needs the ad provider to survive the change, since it
  // calls closeReward afterwards.
  h.Rt().LoadSceneNow("Other");
  h.Step();
  const int before = GameUI::GetCoin();
  video->closeReward(true);
  EXPECT_EQ(GameUI::GetCoin(), before + 200);
}

TEST_F(RewardedVideoUITest, SceneFileSetsTheFields) {
  h.SceneFromText(R"({"nodes": [
    {"name": "Ads", "components": [{"type": "Ad"}]},
    {"name": "Analytics", "components": [{"type": "AnalyticsStarter"}]},
    {"name": "Canvas", "components": [{"type": "RewardedVideoUI",
       "BtnRewardAds": ["Canvas/Btn1:Button"], "ChangeCoinText": "txtCoin"}],
     "children": [{"name": "Btn1", "components": [{"type": "Button"}],
                   "children": [{"name": "txtCoin", "components": [{"type": "Text"}]}]}]}]})",
                  "Game");
  auto* screen = h.Find("Canvas")->GetComponent<RewardedVideoUI>();
  ASSERT_NE(screen, nullptr);
  ASSERT_EQ(screen->BtnRewardAds.size(), 1u);
  // The part of the reference before the colon is the node's path and the part after it the
  // component type; it must resolve to that very component.
  EXPECT_EQ(screen->BtnRewardAds[0].Get(), h.Find("Canvas/Btn1")->GetComponent<Button>());
  EXPECT_EQ(screen->ChangeCoinText, "txtCoin");
  h.Start();
  h.Step();
  EXPECT_EQ(h.Find("Canvas/Btn1/txtCoin")->GetComponent<Text>()->GetText(), "+200");
}

}  // namespace
