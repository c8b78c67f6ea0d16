// The placement network provider against the simulated network.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ads/AdsForPlacementNetwork.h"
#include "ads/EditAdConfig.h"
#include "platform/services/Log.h"
#include "sims/AdNetworkConfig.h"
#include "sims/AdNetworkPump.h"
#include "sims/PlacementAdClient.h"
#include "support/Harness.h"

using platform::AdNetworkConfig;
using platform::AdNetworkPump;
using platform::AdOutcome;
using platform::Log;
using platform::LogLevel;
using platform::PlacementAdClient;
using platform::PlacementShowResult;
using stilts::AdsForPlacementNetwork;
using stilts::test::EditAdConfig;

namespace {

// The provider runs here against the simulated placement network, whose time moves as Run ticks
// the pump. SetUp gives both placements a one-second load and a two-second show, and Started
// creates the provider, initialises it and waits until both are loaded. Some tests let a show play
// out and check what the network reports; others call OnAdsDidFinish themselves to send names,
// results or repeats of their own choosing. Settings that affect initialising or the first load
// must be edited before that point.
class AdsForPlacementNetworkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EditAdConfig([](AdNetworkConfig& c) {
      c.placement.supported = true;
      for (auto* name : {"video", "rewardedVideo"}) {
        auto& b = c.placement.placements[name];
        b.loadSeconds = 1;
        b.showSeconds = 2;
        b.fill = true;
      }
      c.placement.defaultPlacement = "video";
    });
  }

  void Run(double seconds) {
    // Small steps let loads and shows fall due one after another within a span. Run(1.5) makes 15
    // ticks, half a second more than a load needs.
    for (double t = 0; t < seconds; t += 0.1) AdNetworkPump::Tick(0.1);
  }
  void Started() {
    provider.emplace();
    ASSERT_TRUE(provider->Init());
    Run(1.5);
  }
  // Gives the level of the first line with exactly this text. No such line gives nullopt, which
  // equals no level, so a missing line fails the comparison.
  static std::optional<LogLevel> LevelOf(const std::string& text) {
    for (const auto& l : Log::Lines())
      if (l.text == text) return l.level;
    return std::nullopt;
  }

  stilts::test::Harness h;
  // Optional, so that a test chooses when the provider is created and destroyed. Declared after
  // the harness, it is destroyed before it.
  std::optional<AdsForPlacementNetwork> provider;
};

TEST_F(AdsForPlacementNetworkTest, SupportedDeviceInitialisesOutsideTestModeAndBothPlacementsLoad) {
  Started();
  EXPECT_TRUE(PlacementAdClient::IsInitialized());
  EXPECT_FALSE(PlacementAdClient::TestMode());
  EXPECT_EQ(AdsForPlacementNetwork::GameId, AdNetworkConfig::Current().placement.gameId);
  EXPECT_TRUE(provider->IsInterstitial());
  EXPECT_TRUE(provider->IsReward());
  provider->Request();  // the network loads by itself: nothing to ask
  EXPECT_TRUE(provider->IsReward());
}

TEST_F(AdsForPlacementNetworkTest, UnsupportedDeviceWarnsOnceAndHearsNothing) {
  // Comes before Init, which is where an unsupported device is turned down.
  EditAdConfig([](AdNetworkConfig& c) { c.placement.supported = false; });
  provider.emplace();
  EXPECT_FALSE(provider->Init());
  ASSERT_EQ(Log::Lines().size(), 1u);
  EXPECT_EQ(Log::Lines()[0].level, LogLevel::Warning);
  EXPECT_EQ(PlacementAdClient::ListenerCount(), 0);
  EXPECT_FALSE(PlacementAdClient::IsInitialized());
  // Long enough for the one-second loads to have reported something; the log must still hold just
  // the warning.
  Run(5);
  EXPECT_EQ(Log::Lines().size(), 1u);
  EXPECT_FALSE(provider->IsInterstitial());
  // A show that returns false must never call its close, so the callback itself is the failure.
  EXPECT_FALSE(provider->ShowReward([](bool) { ADD_FAILURE() << "no close after false"; }));
}

TEST_F(AdsForPlacementNetworkTest, ShownAdsEndWithTheirLinesAndCloses) {
  struct Case {
    bool rewarded;
    AdOutcome outcome;
    std::string line;
    LogLevel level;
    bool reward;
  };
  // Only a failed show is logged as an error; a skipped one is ordinary information. Only a
  // rewarded video that finished pays.
  const Case cases[] = {
      {true, AdOutcome::Finished, "Rewarded The ad was successfully shown.", LogLevel::Info, true},
      {true, AdOutcome::Skipped, "Rewarded The ad was skipped before reaching the end.",
       LogLevel::Info, false},
      {true, AdOutcome::Failed, "Rewarded The ad failed to be shown.", LogLevel::Error, false},
      {false, AdOutcome::Finished, "Interstitial The in ad was successfully shown.", LogLevel::Info,
       false},
      {false, AdOutcome::Skipped, "Interstitial The in ad was skipped before reaching the end.",
       LogLevel::Info, false},
      {false, AdOutcome::Failed, "Interstitial The in ad failed to be shown.", LogLevel::Error,
       false},
  };
  Started();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EditAdConfig([&](AdNetworkConfig& cfg) {
      cfg.placement.placements[c.rewarded ? "rewardedVideo" : "video"].outcome = c.outcome;
    });
    Run(1.5);  // loaded again after the previous case
    Log::Clear();
    std::vector<bool> got;
    if (c.rewarded)
      ASSERT_TRUE(provider->ShowReward([&](bool r) { got.push_back(r); }));
    else
      ASSERT_TRUE(provider->ShowInterstitial([&] { got.push_back(false); }));
    // Outlasts the two-second show, so the finish has come by the time the log is read.
    Run(3);
    EXPECT_EQ(LevelOf(c.line), c.level);
    EXPECT_EQ(Log::Count(c.line), 1);
    EXPECT_EQ(got, std::vector<bool>{c.reward}) << "close runs once, whatever the end";
  }
}

TEST_F(AdsForPlacementNetworkTest, AnyPlacementButRewardedVideoCountsAsTheInterstitial) {
  Started();
  // The name is compared exactly: other capitals, a trailing space and an empty name all miss
  // "rewardedVideo" and end up with the interstitial.
  for (const std::string name : {"video", "RewardedVideo", "rewardedvideo ", ""}) {
    SCOPED_TRACE(name);
    Run(1.5);
    int interstitialCloses = 0;
    bool rewardClosed = false;
    // Both callbacks are stored before the finish comes, so the one that runs shows where the name
    // was sent.
    ASSERT_TRUE(provider->ShowInterstitial([&] { ++interstitialCloses; }));
    ASSERT_TRUE(provider->ShowReward([&](bool) { rewardClosed = true; }));
    Log::Clear();
    provider->OnAdsDidFinish(name, PlacementShowResult::Finished);
    EXPECT_TRUE(Log::Contains("Interstitial The in ad was successfully shown."));
    EXPECT_EQ(interstitialCloses, 1);
    EXPECT_FALSE(rewardClosed);
    Run(3);  // let the real shows end
  }
}

TEST_F(AdsForPlacementNetworkTest, FinishWithoutStoredCallbackAndSecondFinishOnlyLog) {
  Started();
  // Nothing has been shown yet, so there is no callback to run; the result is logged all the same.
  provider->OnAdsDidFinish("rewardedVideo", PlacementShowResult::Skipped);
  EXPECT_EQ(Log::Count("Rewarded The ad was skipped before reaching the end."), 1);

  int closes = 0;
  ASSERT_TRUE(provider->ShowReward([&](bool) { ++closes; }));
  provider->OnAdsDidFinish("rewardedVideo", PlacementShowResult::Finished);
  // The first finish uses up the stored callback, so the second adds a log line and nothing else.
  provider->OnAdsDidFinish("rewardedVideo", PlacementShowResult::Finished);
  EXPECT_EQ(Log::Count("Rewarded The ad was successfully shown."), 2);
  EXPECT_EQ(closes, 1);
}

// The interstitial's close restarts the level (and pays for it on the end
// screen): a network that reports the same finish twice must not run it twice.
TEST_F(AdsForPlacementNetworkTest, AnInterstitialFinishReportedTwiceClosesOnce) {
  Started();
  int closes = 0;
  ASSERT_TRUE(provider->ShowInterstitial([&] { ++closes; }));
  // Reported by hand while the simulated show is still running, so its own finish comes later as
  // one more repeat.
  provider->OnAdsDidFinish("video", PlacementShowResult::Finished);
  provider->OnAdsDidFinish("video", PlacementShowResult::Finished);
  EXPECT_EQ(Log::Count("Interstitial The in ad was successfully shown."), 2);
  EXPECT_EQ(closes, 1);
  // The next show (once the first has ended and another is loaded) has a close of its own.
  Run(4.5);
  ASSERT_TRUE(provider->ShowInterstitial([&] { closes += 10; }));
  provider->OnAdsDidFinish("video", PlacementShowResult::Skipped);
  // 1 from the first close plus 10 from the second. A first close run again would give 12, and a
  // second one run twice 21.
  EXPECT_EQ(closes, 11);
}

TEST_F(AdsForPlacementNetworkTest, UnknownResultDoesNothing) {
  Started();
  int closes = 0;
  ASSERT_TRUE(provider->ShowReward([&](bool) { ++closes; }));
  Log::Clear();
  // A value that matches none of the handled results is neither logged nor treated as an end, so
  // the show stays open for a proper finish.
  provider->OnAdsDidFinish("rewardedVideo", static_cast<PlacementShowResult>(7));
  EXPECT_TRUE(Log::Lines().empty());
  EXPECT_EQ(closes, 0);
  provider->OnAdsDidFinish("rewardedVideo", PlacementShowResult::Skipped);
  EXPECT_EQ(closes, 1) << "the callback was kept";
}

TEST_F(AdsForPlacementNetworkTest, LibraryErrorsAreLoggedWithTheirMessage) {
  // Set before Started, because the load that is to fail happens there.
  EditAdConfig([](AdNetworkConfig& c) {
    c.placement.placements["rewardedVideo"].fill = false;
    c.placement.placements["rewardedVideo"].failMessage = "No fill";
  });
  Started();
  EXPECT_TRUE(Log::Contains("OnAdsDidError No fill"));
  EXPECT_FALSE(provider->IsReward());
  // The failed load of one placement leaves the other one usable.
  EXPECT_TRUE(provider->IsInterstitial());
  EXPECT_FALSE(provider->ShowReward([](bool) { ADD_FAILURE() << "no close after false"; }));
  // Gives a wrongly kept callback time to run and fail the test.
  Run(3);
}

TEST_F(AdsForPlacementNetworkTest, ProviderGoneIsNoLongerAListener) {
  Started();
  // Destroying the provider has to take it off the client's listeners, or the client would go on
  // calling an object that is gone.
  provider.reset();
  EXPECT_EQ(PlacementAdClient::ListenerCount(), 0);
}

}  // namespace
