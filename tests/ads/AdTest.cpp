// The ad service: provider order, answering from the first ready provider,
// and the pacing of interstitials.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "ads/Ad.h"
#include "ads/EditAdConfig.h"
#include "ads/FakeAd.h"
#include "platform/core/Node.h"
#include "platform/services/Clock.h"
#include "platform/services/Device.h"
#include "platform/services/Log.h"
#include "support/Harness.h"

using namespace std::chrono_literals;
using platform::Clock;
using platform::Log;
using stilts::Ad;
using stilts::test::FakeAd;
using stilts::test::Harness;

namespace {

// These tests put fake providers behind the ad service and move its clock by hand. SetUp registers
// the makers, StartService creates the service, and the service then runs the makers, which fill
// the unit and placement pointers. From there a test sets flags on the fakes, sends requests and
// judges by return values, show counts, the shared journal and the log. Flags a fake needs from
// birth go in the fixture before StartService, because the pointers are null until then.
class AdTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The makers run when a service builds its providers, not here. They capture the fixture, so
    // they read unitReady and placementSupported as they stand at that later moment. The service
    // owns the fakes; the raw pointers last only as long as it does, and a newly built service
    // overwrites them.
    Ad::SetProviderMakers(
        [this] {
          auto p = std::make_unique<FakeAd>("unit", &journal);
          unit = p.get();
          unit->interstitialReady = unitReady;
          return p;
        },
        [this] {
          auto p = std::make_unique<FakeAd>("placement", &journal);
          placement = p.get();
          placement->initResult = placementSupported;
          return p;
        });
  }

  Ad* StartService(const std::string& scene = "Game") {
    auto& s = h.NewScene(scene);
    Ad* ad = s.CreateNode("Ads")->AddComponent<Ad>();
    h.Start();
    return ad;
  }

  // A paced request that records whether its close ran.
  bool Paced(bool skip = false) {
    return Ad::Inst->ShowAd(skip, [this] { ++closes; });
  }

  Harness h;
  std::vector<std::string> journal;
  FakeAd* unit = nullptr;
  FakeAd* placement = nullptr;
  bool unitReady = true;
  bool placementSupported = true;
  int closes = 0;
};

// Rebuilds the line the time rule logs: first the stamp, the moment up to which requests are
// stopped, then the time of the request.
std::string SkipTime(platform::LocalDateTime stamp, platform::LocalDateTime now) {
  return "Skip Time " + Clock::Format(stamp) + " " + Clock::Format(now);
}

TEST_F(AdTest, ProviderOrderFollowsTheDeviceLanguage) {
  struct Case {
    int language;
    std::vector<std::string> order;
  };
  // Only Chinese and ChineseSimplified put the placement network first. ChineseTraditional goes
  // with all the other languages, Unknown included.
  const Case cases[] = {
      {platform::SystemLanguage::Chinese, {"placement", "unit"}},
      {platform::SystemLanguage::ChineseSimplified, {"placement", "unit"}},
      {platform::SystemLanguage::ChineseTraditional, {"unit", "placement"}},
      {platform::SystemLanguage::English, {"unit", "placement"}},
      {platform::SystemLanguage::French, {"unit", "placement"}},
      {platform::SystemLanguage::Unknown, {"unit", "placement"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language);
    // The order is read right after the start, so the language has to be set before it.
    platform::Device::SetSystemLanguage(c.language);
    StartService();
    std::vector<std::string> order;
    for (const auto& p : Ad::Inst->Providers()) order.push_back(static_cast<FakeAd&>(*p).name);
    EXPECT_EQ(order, c.order);
    // Gone, so that the next case's service becomes the instance.
    h.Rt().Destroy(Ad::Inst->GetNode());
    // A service that finds an earlier one in place stays inert, so the old one must have left
    // Ad::Inst before the next round or that round would check the old order.
    h.Step();
    ASSERT_FALSE(Ad::Inst);
  }
}

TEST_F(AdTest, UnsupportedPlacementNetworkIsLeftOutAndTheUnitProviderAnswers) {
  placementSupported = false;
  StartService();
  // Asserted rather than expected, because the next check indexes the first element.
  ASSERT_EQ(Ad::Inst->Providers().size(), 1u);
  EXPECT_EQ(static_cast<FakeAd&>(*Ad::Inst->Providers()[0]).name, "unit");

  unit->rewardReady = true;
  EXPECT_TRUE(Ad::Inst->IsReward());
  EXPECT_TRUE(Ad::Inst->ShowReward([](bool) {}));
  EXPECT_EQ(unit->rewardShows, 1);
  Ad::Inst->Request();
  EXPECT_EQ(unit->requests, 1);
  unit->interstitialReady = false;
  EXPECT_FALSE(Ad::Inst->IsInterstitial());
  EXPECT_FALSE(Ad::Inst->ShowInterstitial([] {}));
}

TEST_F(AdTest, FirstReadyProviderServesAndTheNextIsNotAsked) {
  StartService();
  placement->interstitialReady = true;
  placement->rewardReady = true;
  unit->rewardReady = true;
  // Drops whatever the providers recorded while starting, so the exact comparison below covers
  // just the two shows.
  journal.clear();
  EXPECT_TRUE(Ad::Inst->ShowInterstitial([] {}));
  EXPECT_TRUE(Ad::Inst->ShowReward([](bool) {}));
  // The placement fake is ready for both kinds, yet no entry of its own appears: the search ends
  // at the first provider that answers yes.
  EXPECT_EQ(journal, (std::vector<std::string>{"unit.IsInterstitial", "unit.ShowInterstitial",
                                               "unit.IsReward", "unit.ShowReward"}));
  EXPECT_EQ(placement->interstitialShows + placement->rewardShows, 0);

  // The second serves only when the first has nothing ready.
  unit->interstitialReady = false;
  EXPECT_TRUE(Ad::Inst->ShowInterstitial([] {}));
  EXPECT_EQ(placement->interstitialShows, 1);
}

TEST_F(AdTest, ShowReportsTheProvidersAnswer) {
  StartService();
  unit->rewardReady = true;
  unit->showResult = false;  // ready, yet the show did not start: no close will come
  EXPECT_FALSE(Ad::Inst->ShowInterstitial([] {}));
  EXPECT_FALSE(Ad::Inst->ShowReward([](bool) {}));
  EXPECT_EQ(placement->interstitialShows + placement->rewardShows, 0)
      << "only the first ready provider is given the show";
}

TEST_F(AdTest, APacedRequestThirtySecondsAfterAShowIsStoppedUntilSixtySecondsHavePassed) {
  StartService();
  // The stamp starts at the creation moment and a request at that very moment is stopped, so the
  // clock has to move before the first one can pass.
  Clock::Advance(1s);
  const auto first = Clock::Now();
  EXPECT_TRUE(Paced());
  EXPECT_EQ(unit->interstitialShows, 1);
  Clock::Advance(30s);
  Log::Clear();
  EXPECT_FALSE(Paced());
  // With the show at T, the stamp is T+60 s and the line names T+60 s and T+30 s.
  EXPECT_TRUE(Log::Contains(SkipTime(first + 60s, Clock::Now())));
  EXPECT_EQ(unit->interstitialShows, 1);
}

TEST_F(AdTest, PacedRequestExactlyAtTheStampIsStoppedJustAfterGetsThrough) {
  StartService();
  Clock::Advance(1s);
  EXPECT_TRUE(Paced());
  // Now equals the stamp, and the rule wants a strictly later time. The refusal leaves the stamp
  // alone: had it moved to T+120 s, the request one millisecond later would fail too.
  Clock::Advance(60s);
  EXPECT_FALSE(Paced());
  Clock::Advance(1ms);
  EXPECT_TRUE(Paced());
  EXPECT_EQ(unit->interstitialShows, 2);
}

TEST_F(AdTest, RequestAtTheCreationMomentIsStopped) {
  StartService();  // the clock is frozen: the stamp equals now
  EXPECT_FALSE(Paced());
  Clock::Advance(1ms);
  EXPECT_TRUE(Paced());
}

TEST_F(AdTest, NoAdReadyStillStartsASpacingPeriod) {
  unitReady = false;
  StartService();
  Clock::Advance(1s);
  Log::Clear();
  // This request passes the pacing and finds nothing to show, so it returns false without a skip
  // line, but the stamp still moves to 60 s from now.
  EXPECT_FALSE(Paced());
  EXPECT_TRUE(Log::Lines().empty()) << "no ad ready is not a skip";
  unit->interstitialReady = true;
  // One second short of the stamp. The unit has an ad by now, so the refusal can come only from
  // the pacing.
  Clock::Advance(59s);
  EXPECT_FALSE(Paced());
  EXPECT_TRUE(Log::AnyStartsWith("Skip Time "));
  EXPECT_EQ(unit->interstitialShows, 0);
}

TEST_F(AdTest, SkipBypassesPacingWithoutTouchingIt) {
  StartService();
  Ad::Inst->SetPauseCount(1);
  Clock::Advance(1s);
  EXPECT_FALSE(Paced()) << "count rule: 1 of 1";
  EXPECT_TRUE(Paced());  // through the count rule (counter back to 0) and the time rule
  const int shows = unit->interstitialShows;
  EXPECT_TRUE(Paced(true));
  EXPECT_TRUE(Paced(true));
  EXPECT_EQ(unit->interstitialShows, shows + 2);
  Log::Clear();
  // Both rules are told apart here. The request that got through at T set the stamp to T+60 s, and
  // the skips came at the same T. At T+61 s time no longer stops anything, so the count rule alone
  // decides, starting from 0.
  Clock::Advance(61s);
  // The counter was not moved by the skips: this one is the first passed over.
  EXPECT_FALSE(Paced());
  EXPECT_TRUE(Log::Contains("Skip Count 1 1"));
  EXPECT_TRUE(Paced()) << "and the stamp is the earlier attempt's, long past";
}

TEST_F(AdTest, PauseCountTwoSequence) {
  StartService();
  Ad::Inst->SetPauseCount(2);
  // A negative spacing leaves the stamp behind the current time, so the time rule stays out of the
  // way although the clock stands still during the steps.
  Ad::Inst->SetAdsTime(-1);
  Clock::Advance(1s);
  struct Step {
    bool through;
    std::string line;
  };
  // The counter rises to 2 over two refusals; the third request finds it full, passes and sets it
  // back to 0, which gives a cycle of three.
  const Step steps[] = {{false, "Skip Count 1 2"}, {false, "Skip Count 2 2"}, {true, ""},
                        {false, "Skip Count 1 2"}, {false, "Skip Count 2 2"}, {true, ""},
                        {false, "Skip Count 1 2"}};
  int n = 0;
  for (const auto& s : steps) {
    SCOPED_TRACE(++n);
    Log::Clear();
    EXPECT_EQ(Paced(), s.through);
    // The first log line is read only if the check fails, and then there is at least one line to
    // read.
    if (s.through)
      EXPECT_FALSE(Log::AnyStartsWith("Skip ")) << Log::Lines().front().text;
    else
      EXPECT_TRUE(Log::Contains(s.line));
  }
}

TEST_F(AdTest, CountRuleLetsThroughThenTimeRuleStopsWithCounterAtZero) {
  StartService();
  // The clock still stands at the creation moment, so a request that the count rule lets by is
  // caught by the time rule. That shows the count rule does not log when it lets a request
  // through.
  Ad::Inst->SetPauseCount(0);
  EXPECT_FALSE(Paced()) << "count 0 lets it through, the time rule stops it";
  EXPECT_TRUE(Log::AnyStartsWith("Skip Time "));
  EXPECT_FALSE(Log::AnyStartsWith("Skip Count "));
}

TEST_F(AdTest, ClockSetBackKeepsRequestsStoppedUntilItPassesTheStamp) {
  StartService();
  Clock::Advance(1s);
  const auto attempt = Clock::Now();
  EXPECT_TRUE(Paced());
  // The stamp is a point in time, not a measured interval: with the clock an hour back, the wait
  // is an hour and a minute.
  Clock::Set(attempt - 1h);
  Log::Clear();
  EXPECT_FALSE(Paced());
  EXPECT_TRUE(Log::Contains(SkipTime(attempt + 60s, Clock::Now())));
  // Exactly at the stamp is still too early, as without the clock change.
  Clock::Set(attempt + 60s);
  EXPECT_FALSE(Paced());
  Clock::Advance(1s);
  EXPECT_TRUE(Paced());
}

TEST_F(AdTest, LaterServiceInALoadedSceneStaysInertAndPacingCarriesOn) {
  h.Rt().RegisterSceneBuilder("Game",
                              [](platform::Scene& s) { s.CreateNode("Ads")->AddComponent<Ad>(); });
  h.Rt().LoadSceneNow("Game");
  Ad* first = Ad::Inst.Get();
  ASSERT_NE(first, nullptr);
  Clock::Advance(1s);
  EXPECT_TRUE(Paced());
  journal.clear();
  // The builder runs again and adds a second service while the first is alive. The first one has
  // to stay the instance, with its stamp.
  h.Rt().LoadSceneNow("Game");
  h.Step();
  EXPECT_EQ(Ad::Inst.Get(), first);
  EXPECT_TRUE(journal.empty()) << "no second provider list was built";
  Clock::Advance(30s);
  EXPECT_FALSE(Paced()) << "the spacing of the earlier attempt still holds";
}

}  // namespace
