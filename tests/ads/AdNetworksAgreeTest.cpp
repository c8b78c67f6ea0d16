// The two simulated networks end a rewarded video the same way for the same
// outcome, so which network serves never decides whether the player is paid.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ads/AdsForPlacementNetwork.h"
#include "ads/AdsForUnitNetwork.h"
#include "ads/EditAdConfig.h"
#include "ads/IAd.h"
#include "sims/AdDisplay.h"
#include "sims/AdNetworkPump.h"
#include "support/Harness.h"

using platform::AdDisplay;
using platform::AdNetworkConfig;
using platform::AdNetworkPump;
using platform::AdOutcome;
using stilts::test::EditAdConfig;

namespace {

class AdNetworksAgree : public ::testing::Test {
 protected:
  void SetUp() override {
    EditAdConfig([](AdNetworkConfig& c) {
      c.placement.supported = true;
      for (auto* b : {&c.unit.interstitial, &c.unit.rewardedVideo, &c.placement.placements["video"],
                      &c.placement.placements["rewardedVideo"]}) {
        b->loadSeconds = 1;
        b->showSeconds = 2;
        b->fill = true;
      }
    });
  }
  static void Run(double seconds) {
    for (double t = 0; t < seconds; t += 0.1) AdNetworkPump::Tick(0.1);
  }
  // What a rewarded close reports on a network, the viewer watching to the end
  // or closing it halfway.
  template <class Provider>
  static std::vector<bool> Closes(Provider& p, bool closeEarly) {
    Run(1.5);
    std::vector<bool> got;
    EXPECT_TRUE(p.ShowReward([&](bool r) { got.push_back(r); }));
    if (closeEarly) {
      AdDisplay::SetAutoClose(false);
      Run(1);
      AdDisplay::Close();
      AdDisplay::SetAutoClose(true);
    }
    Run(3);
    return got;
  }

  stilts::test::Harness h;
};

TEST_F(AdNetworksAgree, ARewardedVideoPaysOnBothNetworksOrOnNeither) {
  struct Case {
    AdOutcome outcome;
    bool closeEarly;
    bool paid;
  };
  const Case cases[] = {
      {AdOutcome::Finished, false, true},
      {AdOutcome::LeftApplication, false, true},  // tapped through, came back, watched it out
      {AdOutcome::LeftApplication, true, false},
      {AdOutcome::Finished, true, false},
      {AdOutcome::Skipped, false, false},
      {AdOutcome::Closed, false, false},
      {AdOutcome::Failed, false, false},
  };
  stilts::AdsForUnitNetwork unit;
  stilts::AdsForPlacementNetwork placement;
  ASSERT_TRUE(unit.Init());
  ASSERT_TRUE(placement.Init());
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(platform::AdOutcomeName(c.outcome)) +
                 (c.closeEarly ? ", closed early" : ""));
    EditAdConfig([&](AdNetworkConfig& cfg) {
      cfg.unit.rewardedVideo.outcome = c.outcome;
      cfg.placement.placements["rewardedVideo"].outcome = c.outcome;
    });
    EXPECT_EQ(Closes(unit, c.closeEarly), std::vector<bool>{c.paid}) << "ad-unit network";
    EXPECT_EQ(Closes(placement, c.closeEarly), std::vector<bool>{c.paid}) << "placement network";
  }
}

// A front end's own ads (the page's ad adapter) stand in for the simulated
// screen on both networks: a show that returns true closes once, later, when
// the front end says the ad has gone, however long the simulated one would last.
TEST_F(AdNetworksAgree, APresentedAdClosesOnceWhenTheFrontEndFinishesIt) {
  std::vector<std::string> presented;
  AdDisplay::SetPresenter([&](const AdDisplay::Shown& ad) {
    presented.push_back(ad.kind);
    return true;
  });
  stilts::AdsForUnitNetwork unit;
  stilts::AdsForPlacementNetwork placement;
  ASSERT_TRUE(unit.Init());
  ASSERT_TRUE(placement.Init());
  stilts::IAd* networks[] = {&unit, &placement};
  for (stilts::IAd* p : networks) {
    for (bool earned : {true, false}) {
      presented.clear();
      Run(1.5);
      std::vector<bool> got;
      ASSERT_TRUE(p->ShowReward([&](bool r) { got.push_back(r); }));
      Run(10);  // auto-close is on: a simulated ad would be long gone
      EXPECT_TRUE(got.empty()) << "closed before the front end said so";
      EXPECT_TRUE(AdDisplay::Presented());
      AdDisplay::Finish(earned);
      AdDisplay::Finish(!earned);  // a second word changes nothing
      Run(1);
      EXPECT_EQ(got, std::vector<bool>{earned});
      EXPECT_EQ(presented, std::vector<std::string>{"Rewarded video"});
      EXPECT_EQ(AdDisplay::Current(), nullptr);
    }
    Run(1.5);
    int closes = 0;
    ASSERT_TRUE(p->ShowInterstitial([&] { ++closes; }));
    Run(10);
    EXPECT_EQ(closes, 0);
    AdDisplay::Finish(false);
    Run(1);
    EXPECT_EQ(closes, 1);
  }
  // Without a presenter the simulated screen is back.
  AdDisplay::SetPresenter(nullptr);
  Run(1.5);
  int closes = 0;
  ASSERT_TRUE(unit.ShowInterstitial([&] { ++closes; }));
  EXPECT_FALSE(AdDisplay::Presented());
  Run(5);
  EXPECT_EQ(closes, 1);
}

}  // namespace
