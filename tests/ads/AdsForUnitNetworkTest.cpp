// The ad-unit network provider against the simulated network: every event
// path, its log line and the reload cycles.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "ads/AdsForUnitNetwork.h"
#include "ads/EditAdConfig.h"
#include "platform/services/Log.h"
#include "sims/AdDisplay.h"
#include "sims/AdNetworkConfig.h"
#include "sims/AdNetworkPump.h"
#include "sims/UnitInterstitial.h"
#include "sims/UnitRewardedVideo.h"
#include "support/Harness.h"

using platform::AdNetworkConfig;
using platform::AdNetworkPump;
using platform::AdOutcome;
using platform::Log;
using platform::UnitInterstitial;
using platform::UnitRewardedVideo;
using stilts::AdsForUnitNetwork;
using stilts::test::EditAdConfig;

namespace {

// Drives the provider through load, show and close cycles against simulated ads, whose results
// come from the current network settings and whose timed events arrive as the tests tick the pump.
// The usual path is to create and initialise the provider, run past the 1 s load, show an ad, run
// past the 2 s show, then check the callback, the log lines and the counts of created objects and
// load calls. Tests edit the settings between steps to change how later loads and shows end. A few
// call the provider's event handlers directly, to choose the order or the value of an event
// themselves.
class AdsForUnitNetworkTest : public ::testing::Test {
 protected:
  // Runs after the member h has been constructed, so these edits land on top of the settings the
  // harness starts with and are not overwritten by them.
  void SetUp() override {
    // Short, known times so a test can say "after the load" in pump seconds.
    EditAdConfig([](AdNetworkConfig& c) {
      // Pointers, not copies: the loop has to change the two blocks inside c itself, which
      // EditAdConfig then makes current.
      for (auto* b : {&c.unit.interstitial, &c.unit.rewardedVideo}) {
        b->loadSeconds = 1;
        b->showSeconds = 2;
        b->fill = true;
      }
      c.unit.interstitial.outcome = AdOutcome::Closed;
      c.unit.rewardedVideo.outcome = AdOutcome::Finished;
    });
  }

  // Time moves in whole tenths, so a length between two steps is overrun: Run(3.05) makes 31
  // ticks, or 3.1 s.
  void Run(double seconds) {
    // Small steps, like frames: every step delivers what is due.
    for (double t = 0; t < seconds; t += 0.1) AdNetworkPump::Tick(0.1);
  }
  // On return both first loads, 1 s each, have had 1.5 s to arrive, so with fill on a show can
  // follow at once.
  void Started() {
    provider.emplace();
    provider->Init();
    Run(1.5);
  }
  // Index of the first log line equal to text, or -1.
  static int LineIndex(const std::string& text) {
    const auto& lines = Log::Lines();
    for (size_t i = 0; i < lines.size(); ++i)
      if (lines[i].text == text) return static_cast<int>(i);
    // As -1 is below every real index, comparing two results proves an order only if the earlier
    // line is known to exist. Callers check that separately.
    return -1;
  }

  stilts::test::Harness h;
  // Optional, so a test can take baselines before the provider exists and destroy it half way
  // through. It is declared after h, so it is destroyed first, while the harness is still there.
  std::optional<AdsForUnitNetwork> provider;
};

TEST_F(AdsForUnitNetworkTest, InitLoadsBothKindsAtOnce) {
  // Created objects are compared with a baseline, while LoadCalls below is compared with a plain 1
  // and so relies on the harness starting the simulation afresh.
  const int created = UnitInterstitial::CreatedCount();
  provider.emplace();
  EXPECT_TRUE(provider->Init());
  EXPECT_EQ(UnitInterstitial::CreatedCount(), created + 1);
  EXPECT_EQ(UnitRewardedVideo::Instance().LoadCalls(), 1);
  EXPECT_FALSE(provider->IsInterstitial());
  EXPECT_FALSE(provider->IsReward());
  Run(1.5);
  EXPECT_TRUE(Log::Contains("HandleAdLoaded event received"));
  EXPECT_TRUE(Log::Contains("HandleRewardBasedVideoLoaded event received"));
  EXPECT_TRUE(provider->IsInterstitial());
  EXPECT_TRUE(provider->IsReward());
}

TEST_F(AdsForUnitNetworkTest, RequestRightAfterStartMakesNoSecondInterstitial) {
  provider.emplace();
  provider->Init();
  // Taken after Init, so the interstitial that Init created is already counted and a further one
  // would show as a difference.
  const int created = UnitInterstitial::CreatedCount();
  provider->Request();
  EXPECT_EQ(UnitInterstitial::CreatedCount(), created);
  // One call from Init and one from Request: the video is asked for again although its first load
  // is still pending.
  EXPECT_EQ(UnitRewardedVideo::Instance().LoadCalls(), 2);
}

TEST_F(AdsForUnitNetworkTest, InterstitialShownAndClosedRunsCloseOnceAndLoadsANewOne) {
  Started();
  int closes = 0;
  const auto* shown = provider->CurrentInterstitial();
  const int created = UnitInterstitial::CreatedCount();
  ASSERT_TRUE(provider->ShowInterstitial([&] { ++closes; }));
  // The show takes 2 s of these 3, so the replacement has been made but may still be loading. Here
  // it is therefore checked for existence, and for readiness after another 1.5 s.
  Run(3);
  EXPECT_TRUE(Log::Contains("HandleAdOpened event received"));
  EXPECT_TRUE(Log::Contains("HandleAdClosed event received"));
  EXPECT_LT(LineIndex("HandleAdOpened event received"), LineIndex("HandleAdClosed event received"));
  EXPECT_EQ(closes, 1);
  EXPECT_EQ(UnitInterstitial::CreatedCount(), created + 1);
  EXPECT_NE(provider->CurrentInterstitial(), nullptr);
  EXPECT_EQ(UnitInterstitial::LiveCount(), 1) << "the shown one was destroyed";
  (void)shown;
  Run(1.5);
  EXPECT_TRUE(provider->IsInterstitial()) << "the new one loaded";
  EXPECT_EQ(closes, 1);
}

TEST_F(AdsForUnitNetworkTest, ShowWhileNothingLoadedReturnsFalseAndNeverCloses) {
  provider.emplace();
  provider->Init();
  int closes = 0;
  EXPECT_FALSE(provider->ShowInterstitial([&] { ++closes; }));
  EXPECT_FALSE(provider->ShowReward([&](bool) { ++closes; }));
  // Far longer than a load and a show together, so a callback kept from a refused show would have
  // had time to run.
  Run(5);
  EXPECT_EQ(closes, 0);
}

TEST_F(AdsForUnitNetworkTest, RewardedVideoEndings) {
  struct Case {
    AdOutcome outcome;
    bool reward;
  };
  const Case cases[] = {{AdOutcome::Finished, true},
                        {AdOutcome::Closed, false},
                        {AdOutcome::Skipped, false},
                        // tapping through is not skipping: a video watched to the end pays
                        {AdOutcome::LeftApplication, true}};
  Started();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(platform::AdOutcomeName(c.outcome)));
    EditAdConfig([&](AdNetworkConfig& cfg) { cfg.unit.rewardedVideo.outcome = c.outcome; });
    // Gives the reload begun by the previous round's close its 1 s. In the first round the video
    // is already loaded.
    Run(1.5);
    ASSERT_TRUE(provider->IsReward());
    Log::Clear();
    // A list rather than a flag: one comparison checks both the value and that the callback ran
    // exactly once.
    std::vector<bool> got;
    ASSERT_TRUE(provider->ShowReward([&](bool r) { got.push_back(r); }));
    Run(3);
    EXPECT_EQ(got, std::vector<bool>{c.reward});
    EXPECT_TRUE(Log::Contains("HandleRewardBasedVideoOpened event received"));
    EXPECT_TRUE(Log::Contains("HandleRewardBasedVideoStarted event received"));
    const int closed = LineIndex("HandleRewardBasedVideoClosed event received");
    EXPECT_GE(closed, 0);
    const int rewarded = LineIndex("HandleRewardBasedVideoRewarded event received for 10 coins");
    // The test for rewarded >= 0 is needed because a missing reward line gives -1, which is also
    // less than closed.
    if (c.reward)
      EXPECT_TRUE(rewarded >= 0 && rewarded < closed) << "reward line before close line";
    else
      EXPECT_EQ(rewarded, -1);
    EXPECT_EQ(Log::Contains("HandleRewardBasedVideoLeftApplication event received"),
              c.outcome == AdOutcome::LeftApplication);
  }
}

// The first video pays and the second is skipped, so a reward flag left set from the first would
// show up as {true, true}.
TEST_F(AdsForUnitNetworkTest, SecondVideoStartsUnrewarded) {
  Started();
  std::vector<bool> got;
  ASSERT_TRUE(provider->ShowReward([&](bool r) { got.push_back(r); }));
  Run(3);
  EditAdConfig([](AdNetworkConfig& c) { c.unit.rewardedVideo.outcome = AdOutcome::Skipped; });
  Run(1.5);
  ASSERT_TRUE(provider->ShowReward([&](bool r) { got.push_back(r); }));
  Run(3);
  EXPECT_EQ(got, (std::vector<bool>{true, false}));
}

// The handlers are called by hand, without ticking the pump, so that the close comes first. The
// late reward must neither call the callback a second time nor change its answer.
TEST_F(AdsForUnitNetworkTest, CloseBeforeTheRewardEventReportsFalse) {
  Started();
  std::vector<bool> got;
  ASSERT_TRUE(provider->ShowReward([&](bool r) { got.push_back(r); }));
  provider->HandleRewardBasedVideoClosed();
  provider->HandleRewardBasedVideoRewarded("coins", 10);
  EXPECT_EQ(got, std::vector<bool>{false});
}

TEST_F(AdsForUnitNetworkTest, RewardAmountInGeneralFormat) {
  provider.emplace();
  const std::pair<double, std::string> cases[] = {
      {10, "10"}, {2.5, "2.5"}, {0.1 + 0.2, "0.3"}, {1e20, "1e+20"}, {0, "0"}};
  // The amounts follow the %g style with six significant digits: 0.1 + 0.2 is slightly above 0.3
  // as a double and still prints as 0.3, and 1e20 turns to exponent form.
  for (const auto& [amount, text] : cases) {
    Log::Clear();
    provider->HandleRewardBasedVideoRewarded("gems", amount);
    EXPECT_TRUE(
        Log::Contains("HandleRewardBasedVideoRewarded event received for " + text + " gems"))
        << Log::Lines().back().text;
  }
}

TEST_F(AdsForUnitNetworkTest, NoNetworkEveryFailureIsLoggedAndReloadedAtOnce) {
  EditAdConfig([](AdNetworkConfig& c) {
    c.unit.interstitial.fill = false;
    c.unit.rewardedVideo.fill = false;
    c.unit.interstitial.failMessage = "Network Error";
    c.unit.rewardedVideo.failMessage = "Network Error";
  });
  const int created = UnitInterstitial::CreatedCount();
  provider.emplace();
  provider->Init();
  Run(3.05);  // three load latencies
  const std::string interstitialLine =
      "HandleFailedToReceiveAd event received with message: Network Error";
  const std::string videoLine =
      "HandleRewardBasedVideoFailedToLoad event received with message: Network Error";
  // How many failures fit in depends on how the due times fall between ticks, so at least two are
  // required and the other counts are derived from the number seen. With 3 failures, created + 4
  // objects were made: the first and three replacements.
  const int failures = Log::Count(interstitialLine);
  EXPECT_GE(failures, 2);
  EXPECT_EQ(UnitInterstitial::CreatedCount(), created + 1 + failures)
      << "each failure destroys the object and makes a new one";
  EXPECT_EQ(UnitInterstitial::LiveCount(), 1);
  EXPECT_EQ(UnitRewardedVideo::Instance().LoadCalls(), 1 + Log::Count(videoLine));
  EXPECT_FALSE(provider->IsInterstitial());
  EXPECT_FALSE(provider->IsReward());

  // The network comes back: the very next loads fill.
  EditAdConfig([](AdNetworkConfig& c) {
    c.unit.interstitial.fill = true;
    c.unit.rewardedVideo.fill = true;
  });
  // Long enough even if the loads now pending still fail: up to 1 s for those and 1 s for the
  // next, with half a second to spare.
  Run(2.5);
  EXPECT_TRUE(provider->IsInterstitial());
  EXPECT_TRUE(provider->IsReward());
}

// Ten minutes at the start screen with no fill: the video buttons ask for a
// load every 3 seconds, yet only one video load is ever pending, so failures
// come no faster than the interstitial's and the event queue stays small.
TEST_F(AdsForUnitNetworkTest, NoFillKeepsOneVideoLoadInFlightHoweverOftenItIsAsked) {
  EditAdConfig([](AdNetworkConfig& c) {
    c.unit.interstitial.fill = false;
    c.unit.rewardedVideo.fill = false;
  });
  provider.emplace();
  provider->Init();
  int interstitialFailures = 0, videoFailures = 0;
  size_t mostPending = 0;
  // 6000 ticks of 0.1 s are the ten minutes. Request comes on every 30th tick, 200 times in all.
  for (int tick = 1; tick <= 6000; ++tick) {
    AdNetworkPump::Tick(0.1);
    if (tick % 30 == 0) provider->Request();
    mostPending = std::max(mostPending, AdNetworkPump::Pending());
    // The lines are counted and then cleared within the same tick, so none is counted twice and
    // the log stays short. Only the start of a line is compared, as the failure message follows
    // it.
    for (const auto& l : Log::Lines()) {
      if (l.text.rfind("HandleFailedToReceiveAd event received", 0) == 0) ++interstitialFailures;
      if (l.text.rfind("HandleRewardBasedVideoFailedToLoad event received", 0) == 0)
        ++videoFailures;
    }
    Log::Clear();
  }
  // Loads of 1 s allow about 600 failures in 600 s; 500 leaves room for delays of a tick or so.
  EXPECT_GE(interstitialFailures, 500);
  EXPECT_GE(videoFailures, 100) << "the video still retries";
  EXPECT_LE(videoFailures, interstitialFailures + 1);
  EXPECT_LE(mostPending, 4u);
  EXPECT_FALSE(provider->IsReward());
}

// A video loaded again while the first is still on screen cannot be shown
// over it: the second caller is refused at once, the first is closed once.
TEST_F(AdsForUnitNetworkTest, SecondShowWhileItsVideoIsOnScreenIsRefused) {
  Started();
  std::vector<std::string> closes;
  ASSERT_TRUE(provider->ShowReward([&](bool r) { closes.push_back(r ? "first paid" : "first"); }));
  provider->Request();  // loads in 1 s, the video stays up for 2
  // Stops between two events: the second video has loaded at about 1 s, and the first stays on
  // screen until about 2 s.
  Run(1.2);
  ASSERT_NE(platform::AdDisplay::Current(), nullptr);
  EXPECT_TRUE(UnitRewardedVideo::Instance().IsLoaded());
  EXPECT_FALSE(provider->IsReward()) << "not while ours is on screen";
  EXPECT_FALSE(provider->ShowReward([&](bool) { closes.push_back("second"); }));
  Run(3);
  EXPECT_EQ(closes, std::vector<std::string>{"first paid"});
  // Once it has closed, the video loaded meanwhile plays as usual.
  ASSERT_TRUE(provider->IsReward());
  ASSERT_TRUE(provider->ShowReward([&](bool) { closes.push_back("third"); }));
  Run(3);
  EXPECT_EQ(closes, (std::vector<std::string>{"first paid", "third"}));
}

TEST_F(AdsForUnitNetworkTest, FailedShowClosesWithoutRewardAndReloads) {
  Started();
  // Edited after the loads have finished, so both ads are ready and the failure comes at the show.
  EditAdConfig([](AdNetworkConfig& c) {
    c.unit.interstitial.outcome = AdOutcome::Failed;
    c.unit.rewardedVideo.outcome = AdOutcome::Failed;
  });
  int interstitialCloses = 0;
  std::vector<bool> got;
  const int loads = UnitRewardedVideo::Instance().LoadCalls();
  ASSERT_TRUE(provider->ShowInterstitial([&] { ++interstitialCloses; }));
  ASSERT_TRUE(provider->ShowReward([&](bool r) { got.push_back(r); }));
  // Two ticks are enough for the failure events but too short for a 1 s load, so the extra load
  // call counted below is a reload that has begun, not one that has finished.
  Run(0.2);
  EXPECT_EQ(interstitialCloses, 1);
  EXPECT_EQ(got, std::vector<bool>{false});
  EXPECT_TRUE(Log::AnyStartsWith("HandleAdFailedToShow event received with message: "));
  EXPECT_TRUE(
      Log::AnyStartsWith("HandleRewardBasedVideoFailedToShow event received with message: "));
  EXPECT_FALSE(Log::Contains("HandleAdOpened event received"));
  EXPECT_EQ(UnitRewardedVideo::Instance().LoadCalls(), loads + 1);
  EXPECT_NE(provider->CurrentInterstitial(), nullptr);
  Run(1.5);
  EXPECT_EQ(interstitialCloses, 1);
  EXPECT_EQ(got.size(), 1u);
}

TEST_F(AdsForUnitNetworkTest, SecondAdWhileOneIsOnScreenFailsToShowAndStillCloses) {
  Started();
  int closes = 0;
  std::vector<bool> got;
  ASSERT_TRUE(provider->ShowInterstitial([&] { ++closes; }));
  // The show is accepted, since a video is loaded. The refusal by the occupied screen arrives
  // later as a failed-to-show event, which must still run the callback, with false.
  ASSERT_TRUE(provider->ShowReward([&](bool r) { got.push_back(r); }));
  Run(3);
  EXPECT_EQ(closes, 1);
  EXPECT_EQ(got, std::vector<bool>{false});
  EXPECT_TRUE(
      Log::AnyStartsWith("HandleRewardBasedVideoFailedToShow event received with message: "));
}

TEST_F(AdsForUnitNetworkTest, InterstitialLeavingApplicationIsLoggedAndStillCloses) {
  EditAdConfig(
      [](AdNetworkConfig& c) { c.unit.interstitial.outcome = AdOutcome::LeftApplication; });
  Started();
  int closes = 0;
  ASSERT_TRUE(provider->ShowInterstitial([&] { ++closes; }));
  Run(3);
  EXPECT_TRUE(Log::Contains("HandleAdLeavingApplication event received"));
  EXPECT_EQ(closes, 1);
}

TEST_F(AdsForUnitNetworkTest, ProviderGoneLeavesNoHandlerBehind) {
  Started();
  provider.reset();
  Log::Clear();
  // Loads the shared video directly, without a provider. A handler left registered would be called
  // on a destroyed object and would log the load, so the log must stay empty.
  UnitRewardedVideo::Instance().LoadAd({}, AdNetworkConfig::Current().unit.rewardAdUnitId);
  Run(1.5);
  EXPECT_TRUE(Log::Lines().empty());
}

}  // namespace
