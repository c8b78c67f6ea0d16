// The two simulated networks end a rewarded video the same way for the same
// outcome, so which network serves never decides whether the player is paid.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ads/AdsForPlacementNetwork.h"
#include "ads/AdsForUnitNetwork.h"
#include "ads/EditAdConfig.h"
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

}  // namespace
