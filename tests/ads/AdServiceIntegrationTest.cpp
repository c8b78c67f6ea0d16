// The ad service with its real providers over the simulated networks, driven
// by the frames of the runtime: ads load and end while the time scale is 0.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "ads/Ad.h"
#include "ads/EditAdConfig.h"
#include "platform/core/Node.h"
#include "platform/services/Clock.h"
#include "platform/services/Device.h"
#include "platform/services/Log.h"
#include "platform/services/Time.h"
#include "platform/widgets/Button.h"
#include "sims/AdDisplay.h"
#include "sims/AdNetworkConfig.h"
#include "sims/AdNetworkPump.h"
#include "sims/PlacementAdClient.h"
#include "sims/UnitAdClient.h"
#include "support/Harness.h"
#include "ui/GameoverUI.h"

using namespace std::chrono_literals;
using platform::AdDisplay;
using platform::AdNetworkConfig;
using platform::AdOutcome;
using platform::Log;
using stilts::Ad;
using stilts::test::EditAdConfig;

namespace {

// Runs the whole path from the restart button through the service to the simulated display. The
// scene comes from a registered builder, so that a restart can really load it again.
class AdServiceIntegrationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The builder runs on every load of "Game", so each load adds another Ad component and raises
    // the count by one.
    h.Rt().RegisterSceneBuilder("Game", [this](platform::Scene& s) {
      s.CreateNode("Ads")->AddComponent<Ad>();
      Node* panel = s.CreateNode("Lose");
      auto* restart = s.CreateNode("BtnRestart", panel)->AddComponent<platform::Button>();
      auto* screen = panel->AddComponent<stilts::GameoverUI>();
      screen->Restart = restart;
      ++loads;
    });
  }
  using Node = platform::Node;

  void Load() {
    h.Rt().LoadSceneNow("Game");
    h.Step();
  }
  // Lets the networks load: a few seconds of frames, whatever the time scale.
  void LetAdsLoad() { h.StepSeconds(4); }

  // Searches whatever the log holds at the moment of the call, so it belongs at the end of a test,
  // after the ads have run.
  static void ExpectNoIdentifierInTheLog() {
    const auto& c = AdNetworkConfig::Current();
    for (const auto& l : Log::Lines())
      for (const auto* id : {&c.unit.appId, &c.unit.interstitialAdUnitId, &c.unit.rewardAdUnitId,
                             &c.placement.gameId})
        EXPECT_EQ(l.text.find(*id), std::string::npos) << l.text;
  }

  stilts::test::Harness h;
  int loads = 0;
};

TEST_F(AdServiceIntegrationTest, RestartShowsAPacedInterstitialThenReloadsWithTimeRunningAgain) {
  Load();
  LetAdsLoad();
  // A new service stops requests made at the very moment of its creation, so the clock has to move
  // before the first click.
  platform::Clock::Advance(1s);
  ASSERT_TRUE(Ad::Inst->IsInterstitial());
  const int before = loads;
  ASSERT_TRUE(h.Find("Lose/BtnRestart")->GetComponent<platform::Button>()->Click());
  // Checked before any frame is stepped: the click itself pauses the game, not a later update.
  EXPECT_EQ(platform::Time::TimeScale(), 0) << "paused while the ad is up";
  h.Step();
  ASSERT_NE(AdDisplay::Current(), nullptr);
  EXPECT_EQ(AdDisplay::Current()->kind, "Interstitial");
  EXPECT_EQ(AdDisplay::Current()->network, "Unit network") << "English device: unit first";
  // The wait follows the configured show time plus a second of slack. It also shows that the ad
  // runs on while the time scale is 0, as otherwise it would never close.
  h.StepSeconds(AdNetworkConfig::Current().unit.interstitial.showSeconds + 1);
  EXPECT_EQ(AdDisplay::Current(), nullptr);
  EXPECT_EQ(platform::Time::TimeScale(), 1);
  EXPECT_EQ(loads, before + 1) << "the game scene was loaded again";
  EXPECT_TRUE(Log::Contains("HandleAdClosed event received"));

  // The next restart within 60 seconds reloads at once without an ad.
  h.Step();
  // The first attempt set the stamp 60 seconds ahead, so this click is stopped by the time rule.
  // The time scale is read right after it, to show that the game is not paused even briefly.
  ASSERT_TRUE(h.Find("Lose/BtnRestart")->GetComponent<platform::Button>()->Click());
  EXPECT_EQ(platform::Time::TimeScale(), 1);
  h.Step();
  EXPECT_EQ(loads, before + 2);
  EXPECT_TRUE(Log::AnyStartsWith("Skip Time "));
  ExpectNoIdentifierInTheLog();
}

TEST_F(AdServiceIntegrationTest, InterstitialThatFailsToShowStillLetsTheGameGoOn) {
  // Changed before the scene loads, so the networks work with this outcome from their first frame.
  EditAdConfig([](AdNetworkConfig& c) { c.unit.interstitial.outcome = AdOutcome::Failed; });
  Load();
  LetAdsLoad();
  platform::Clock::Advance(1s);
  const int before = loads;
  ASSERT_TRUE(h.Find("Lose/BtnRestart")->GetComponent<platform::Button>()->Click());
  // The show was accepted, so the game is paused although the ad is going to fail. The failure
  // comes in a later frame and has to run the close as well, or the game would stay paused for
  // good.
  EXPECT_EQ(platform::Time::TimeScale(), 0);
  h.Step(3);
  EXPECT_EQ(platform::Time::TimeScale(), 1);
  EXPECT_EQ(loads, before + 1);
}

TEST_F(AdServiceIntegrationTest, ChineseDeviceIsServedByThePlacementNetworkFirst) {
  // The provider order is settled when the service is built, so the language has to be set before
  // the scene loads.
  platform::Device::SetSystemLanguage(platform::SystemLanguage::Chinese);
  Load();
  LetAdsLoad();
  ASSERT_EQ(Ad::Inst->Providers().size(), 2u);
  std::vector<bool> got;
  ASSERT_TRUE(Ad::Inst->ShowReward([&](bool r) { got.push_back(r); }));
  h.Step();
  ASSERT_NE(AdDisplay::Current(), nullptr);
  EXPECT_EQ(AdDisplay::Current()->network, "Placement network");
  // Stopping time once the ad is up shows that its length is not measured in scaled time.
  platform::Time::SetTimeScale(0);
  h.StepSeconds(AdNetworkConfig::Current().placement.Behaviour("rewardedVideo").showSeconds + 1);
  // Comparing the whole vector checks that the callback ran exactly once, and with true.
  EXPECT_EQ(got, std::vector<bool>{true});
  EXPECT_TRUE(Log::Contains("Rewarded The ad was successfully shown."));
  ExpectNoIdentifierInTheLog();
}

TEST_F(AdServiceIntegrationTest, UnsupportedPlacementNetworkLeavesTheUnitNetworkAlone) {
  EditAdConfig([](AdNetworkConfig& c) { c.placement.supported = false; });
  platform::Device::SetSystemLanguage(platform::SystemLanguage::ChineseSimplified);
  Load();
  Load();  // a second service copy builds nothing and warns nothing more
  EXPECT_EQ(Ad::Inst->Providers().size(), 1u);
  int warnings = 0;
  // The comparison adds 1 for a warning and 0 for any other level.
  for (const auto& l : Log::Lines()) warnings += l.level == platform::LogLevel::Warning;
  EXPECT_EQ(warnings, 1);
  LetAdsLoad();
  EXPECT_TRUE(Ad::Inst->IsReward());
}

TEST_F(AdServiceIntegrationTest, ServiceGoneLeavesTheNetworksFresh) {
  Load();
  LetAdsLoad();
  ASSERT_TRUE(Ad::Inst->ShowReward([](bool) {}));
  h.Step();
  ASSERT_NE(AdDisplay::Current(), nullptr);
  // The service goes away in the middle of a show, the moment at which the network still has an
  // end to report.
  h.Rt().Destroy(Ad::Inst->GetNode());
  h.Step();
  EXPECT_EQ(AdDisplay::Current(), nullptr);
  // Nothing may stay queued, since a later tick would deliver it to a provider that no longer
  // exists.
  EXPECT_EQ(platform::AdNetworkPump::Pending(), 0u);
  EXPECT_FALSE(platform::UnitAdClient::IsInitialized());
  EXPECT_FALSE(platform::PlacementAdClient::IsInitialized());
  EXPECT_EQ(platform::PlacementAdClient::ListenerCount(), 0);
}

}  // namespace
