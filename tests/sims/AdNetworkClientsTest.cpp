// The simulated ad networks: the pump, the ad on screen, the settings file and
// the two client libraries.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/services/Log.h"
#include "sims/AdDisplay.h"
#include "sims/AdNetworkConfig.h"
#include "sims/AdNetworkPump.h"
#include "sims/PlacementAdClient.h"
#include "sims/UnitAdClient.h"
#include "sims/UnitInterstitial.h"
#include "sims/UnitRewardedVideo.h"
#include "support/Harness.h"
#include "support/ScratchDir.h"

using namespace platform;
using stilts::test::Harness;

namespace {

// Gives each test its own runtime and known ad settings: loads take one second and succeed, shows
// take two. A test that needs other behaviour changes config and calls Apply, since the change
// alone doesn't reach the clients.
class AdNetworkClientsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AdNetworkConfig c;
    c.unit.identifierForm.prefix = "test-";
    c.unit.interstitial = {1, true, "No fill", AdOutcome::Closed, 2};
    c.unit.rewardedVideo = {1, true, "No fill", AdOutcome::Finished, 2};
    c.placement.gameId = "1234567";
    c.placement.placements["video"] = {1, true, "No fill", AdOutcome::Skipped, 2};
    c.placement.placements["rewardedVideo"] = {1, true, "No fill", AdOutcome::Finished, 2};
    config = c;
    AdNetworkConfig::SetCurrent(c);
  }
  void Apply() { AdNetworkConfig::SetCurrent(config); }
  // The pump is ticked directly, so nothing waits on a real clock. The extra 0.05 in calls such as
  // Run(1.05) keeps the count at 11 ticks however the sum of 0.1 steps rounds; that is 1.1
  // seconds, just past a one-second load.
  static void Run(double seconds) {
    for (double t = 0; t < seconds; t += 0.1) AdNetworkPump::Tick(0.1);
  }

  static constexpr const char* kUnitId = "test-0000000000000000:0000000001";
  Harness h;
  AdNetworkConfig config;
};

// Work posted while a tick is delivering waits for the next tick, even with no delay, so a
// callback that posts again cannot keep a tick from ending.
TEST_F(AdNetworkClientsTest, PumpDeliversInTimeThenPostingOrderAndNeverInsideTheSameTick) {
  std::vector<std::string> got;
  AdNetworkPump::Post(0.5, [&] { got.push_back("late"); });
  AdNetworkPump::Post(0, [&] {
    got.push_back("a");
    AdNetworkPump::Post(0, [&] { got.push_back("posted inside"); });
  });
  AdNetworkPump::Post(0, [&] { got.push_back("b"); });
  AdNetworkPump::Tick(0.1);
  EXPECT_EQ(got, (std::vector<std::string>{"a", "b"}));
  AdNetworkPump::Tick(0.1);
  EXPECT_EQ(got.back(), "posted inside");
  AdNetworkPump::Tick(0.4);
  EXPECT_EQ(got.back(), "late");
  AdNetworkPump::Post(0, [&] { got.push_back("dropped"); });
  // Reset drops what is still pending, so the last entry stays the same after a full second.
  AdNetworkPump::Reset();
  AdNetworkPump::Tick(1);
  EXPECT_EQ(got.back(), "late");
}

TEST_F(AdNetworkClientsTest, DisplayEndsByItselfOrByCloseAndTakesOneAdAtATime) {
  std::vector<bool> ends;
  auto record = [&](bool watched) { ends.push_back(watched); };
  ASSERT_TRUE(AdDisplay::Open({"n", "Interstitial", 1.0, 0}, record));
  // Refused while the first ad is up. Its callback must not run either: the list below holds a
  // single end.
  EXPECT_FALSE(AdDisplay::Open({"n", "Interstitial", 1.0, 0}, record));
  ASSERT_NE(AdDisplay::Current(), nullptr);
  Run(1.05);
  EXPECT_EQ(AdDisplay::Current(), nullptr);
  EXPECT_EQ(ends, std::vector<bool>{true});

  // Window front end: the ad waits for its close button.
  AdDisplay::SetAutoClose(false);
  ASSERT_TRUE(AdDisplay::Open({"n", "Rewarded video", 1.0, 0}, record));
  Run(0.5);
  // Closed after half of its one second, so it counts as not watched; the next ad is closed after
  // two seconds and counts as watched.
  AdDisplay::Close();
  ASSERT_TRUE(AdDisplay::Open({"n", "Rewarded video", 1.0, 0}, record));
  Run(2);
  EXPECT_NE(AdDisplay::Current(), nullptr) << "no auto-close";
  AdDisplay::Close();
  AdDisplay::Close();  // nothing on screen: nothing happens
  EXPECT_EQ(ends, (std::vector<bool>{true, false, true}));
}

TEST_F(AdNetworkClientsTest, ShippedConfigHasIdentifiersOfTheRightForms) {
  // Drops the fixture's settings. The file is read by the call to Current and not here, so
  // clearing the log in between leaves just the warnings of that reading.
  AdNetworkConfig::Reload();
  Log::Clear();
  const auto& c = AdNetworkConfig::Current();
  // The message after the check is built only on failure, when the log has a line; front() needs
  // at least one.
  EXPECT_TRUE(Log::Lines().empty()) << Log::Lines().front().text;
  // 38 characters: an 11-character prefix, 16 digits, a separator, 10 digits.
  const auto& form = c.unit.identifierForm;
  EXPECT_EQ(form.prefix.size(), 11u);
  EXPECT_EQ(form.publisherDigits, 16);
  EXPECT_EQ(form.numberDigits, 10);
  EXPECT_EQ(c.unit.appId.size(), 38u);
  EXPECT_TRUE(form.IsAppId(c.unit.appId));
  EXPECT_FALSE(form.IsAdUnitId(c.unit.appId)) << "the two separators tell them apart";
  EXPECT_TRUE(UnitAdClient::IsValidAdUnitId(c.unit.interstitialAdUnitId));
  EXPECT_TRUE(UnitAdClient::IsValidAdUnitId(c.unit.rewardAdUnitId));
  EXPECT_TRUE(PlacementAdClient::IsValidGameId(c.placement.gameId));
  EXPECT_EQ(c.placement.placements.count("rewardedVideo"), 1u);
  EXPECT_EQ(c.placement.placements.count(c.placement.defaultPlacement), 1u);
}

TEST_F(AdNetworkClientsTest, SettingsFromJsonAndBadValues) {
  // FromJson takes the part of the settings file that lies under "ads". Missing keys keep their
  // defaults, as the rewarded video, absent from this text, shows.
  const auto c = AdNetworkConfig::FromJson(nlohmann::json::parse(R"({
    "unitNetwork": {"simulation": {"interstitial": {"loadSeconds": 0.25, "fill": false,
      "failMessage": "Offline", "outcome": "leftApplication", "showSeconds": 4}}},
    "placementNetwork": {"gameId": "7654321", "simulation": {"supported": false,
      "placements": {"rewardedVideo": {"outcome": "skipped"}}}}})"));
  EXPECT_EQ(c.unit.interstitial.loadSeconds, 0.25);
  EXPECT_FALSE(c.unit.interstitial.fill);
  EXPECT_EQ(c.unit.interstitial.failMessage, "Offline");
  EXPECT_EQ(c.unit.interstitial.outcome, AdOutcome::LeftApplication);
  EXPECT_EQ(c.unit.interstitial.showSeconds, 4);
  EXPECT_EQ(c.unit.rewardedVideo.outcome, AdNetworkConfig::AdBehaviour{}.outcome) << "default";
  EXPECT_FALSE(c.placement.supported);
  EXPECT_EQ(c.placement.Behaviour("rewardedVideo").outcome, AdOutcome::Skipped);

  // Each entry has one fault, such as an unknown outcome, a negative time, a number for a string
  // or an array for the whole. The 601 lies just past the limit of 600 seconds, so it tests the
  // edge.
  for (
      const char* bad :
      {R"({"unitNetwork": {"simulation": {"interstitial": {"outcome": "x"}}}})",
       R"({"unitNetwork": {"simulation": {"rewardedVideo": {"loadSeconds": -1}}}})",
       R"({"unitNetwork": {"appId": 5}})", R"([])",
       // Times and amounts past any sane value (an ad that never closes, a win never paid).
       R"({"unitNetwork": {"simulation": {"interstitial": {"showSeconds": 1e308}}}})",
       R"({"unitNetwork": {"simulation": {"rewardedVideo": {"loadSeconds": 601}}}})",
       R"({"unitNetwork": {"simulation": {"rewardAmount": 1e12}}})",
       R"({"unitNetwork": {"simulation": {"rewardAmount": -5}}})",
       R"({"placementNetwork": {"simulation": {"retrySeconds": 1e9}}})",
       R"({"placementNetwork": {"simulation": {"placements": {"video": {"showSeconds": 1e300}}}}})"}) {
    SCOPED_TRACE(bad);
    // Parsing happens inside the same check, so a new entry has to be well-formed JSON; otherwise
    // the parser throws and FromJson is not reached.
    EXPECT_ANY_THROW(AdNetworkConfig::FromJson(nlohmann::json::parse(bad)));
  }
}

// The file as the game reads it: an out-of-range time gets the same warning and
// defaults as any other bad value, and the ad closes after the default time.
TEST(AdNetworkConfigFile, OutOfRangeTimesGiveTheWarningAndTheDefaults) {
  // Declared before the harness, so the folder outlives the runtime that reads from it.
  stilts::test::ScratchDir dir;
  std::ofstream(dir.Path() / "config.json") << R"({"ads": {"unitNetwork": {"simulation": {
      "interstitial": {"showSeconds": 1e308}}}}})";
  platform::RuntimeOptions ro;
  ro.contentDir = dir.Path();
  stilts::test::Harness h(ro);
  AdNetworkConfig::Reload();
  platform::Log::Clear();
  const AdNetworkConfig& c = AdNetworkConfig::Current();
  EXPECT_EQ(c.unit.interstitial.showSeconds, AdNetworkConfig::AdBehaviour{}.showSeconds);
  ASSERT_FALSE(platform::Log::Lines().empty());
  const std::string& w = platform::Log::Lines().back().text;
  EXPECT_NE(w.find("config.json: ad settings unreadable (showSeconds must be from 0 to 600)"),
            std::string::npos)
      << w;
  // Leaves no settings from the scratch folder behind for the next test to pick up.
  AdNetworkConfig::Reload();
}

// The shape of an identifier is a setting like the identifiers themselves.
TEST_F(AdNetworkClientsTest, IdentifierFormIsReadFromTheSettings) {
  const auto c = AdNetworkConfig::FromJson(nlohmann::json::parse(R"({"unitNetwork": {
    "identifierForm": {"prefix": "ab-", "publisherDigits": 3, "appSeparator": "~~",
                       "unitSeparator": "/", "numberDigits": 2}}})"));
  const auto& f = c.unit.identifierForm;
  struct Case {
    const char* id;
    bool app, unit;
  };
  // Digit counts are exact: 12 and 1234 both fail where three digits are asked for, as does 456
  // where two are. A single tilde doesn't pass for the two-character separator, and a bare prefix
  // isn't an identifier.
  const Case cases[] = {
      {"ab-123~~45", true, false},  {"ab-123/45", false, true},  {"ab-12/45", false, false},
      {"ab-1234/45", false, false}, {"ab-123/4x", false, false}, {"xb-123/45", false, false},
      {"ab-123/456", false, false}, {"ab-123~45", false, false}, {"", false, false},
      {"ab-", false, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.id);
    EXPECT_EQ(f.IsAppId(k.id), k.app);
    EXPECT_EQ(f.IsAdUnitId(k.id), k.unit);
  }
  // The client checks ad units against the form in use.
  config.unit.identifierForm = f;
  Apply();
  EXPECT_TRUE(UnitAdClient::IsValidAdUnitId("ab-123/45"));
  EXPECT_FALSE(UnitAdClient::IsValidAdUnitId(kUnitId));

  // A count of 0 or 99, a fraction, an empty separator and a value of the wrong type each throw;
  // none is rounded or replaced by a default.
  for (const char* bad :
       {R"({"identifierForm": []})", R"({"identifierForm": {"numberDigits": 0}})",
        R"({"identifierForm": {"publisherDigits": 99}})",
        // Past 32 bits: narrowed first, these would read as 16, -16 and 1.
        R"({"identifierForm": {"publisherDigits": 4294967312}})",
        R"({"identifierForm": {"publisherDigits": -4294967312}})",
        R"({"identifierForm": {"numberDigits": 18446744073709551617}})",
        R"({"identifierForm": {"numberDigits": 4.5}})",
        R"({"identifierForm": {"unitSeparator": ""}})", R"({"identifierForm": {"prefix": 7}})"}) {
    SCOPED_TRACE(bad);
    const std::string text = std::string(R"({"unitNetwork": )") + bad + "}";
    EXPECT_ANY_THROW(AdNetworkConfig::FromJson(nlohmann::json::parse(text)));
  }
}

TEST_F(AdNetworkClientsTest, InterstitialLoadsOnceAndDestroyedOneHearsNothing) {
  int loaded = 0;
  std::vector<std::string> failures;
  {
    UnitInterstitial ad(kUnitId);
    ad.OnAdLoaded = [&] { ++loaded; };
    ad.LoadAd({});
    ad.LoadAd({});  // already loading
    Run(1.05);
    EXPECT_TRUE(ad.IsLoaded());
    EXPECT_EQ(loaded, 1);

    // An ill-formed ad unit is reported through the failure callback, once, and the ad doesn't
    // become loaded.
    UnitInterstitial bad("not-an-ad-unit");
    bad.OnAdFailedToLoad = [&](const std::string& m) { failures.push_back(m); };
    bad.LoadAd({});
    Run(1.05);
    EXPECT_FALSE(bad.IsLoaded());
    EXPECT_EQ(failures.size(), 1u);
  }
  UnitInterstitial gone(kUnitId);
  gone.OnAdLoaded = [&] { ++loaded; };
  gone.LoadAd({});
  // Destroyed while its one-second load is pending. Two seconds later the count is still the 1
  // from the first ad, so the pending load was not reported.
  gone.Destroy();
  Run(2);
  EXPECT_EQ(loaded, 1);
  EXPECT_FALSE(gone.IsLoaded());
}

TEST_F(AdNetworkClientsTest, RewardedVideoEventSequences) {
  struct Case {
    AdOutcome outcome;
    std::vector<std::string> events;
  };
  const Case cases[] = {
      {AdOutcome::Finished, {"opening", "started", "rewarded", "closed"}},
      {AdOutcome::Skipped, {"opening", "started", "closed"}},
      // left and came back: watched to the end, it still earns its reward
      {AdOutcome::LeftApplication, {"opening", "started", "left", "rewarded", "closed"}},
      {AdOutcome::Failed, {"failedToShow"}},
  };
  // One shared video serves all cases, so its handlers are set once and write to the same list.
  auto& v = UnitRewardedVideo::Instance();
  std::vector<std::string> got;
  v.OnAdOpening = [&] { got.push_back("opening"); };
  v.OnAdStarted = [&] { got.push_back("started"); };
  v.OnAdRewarded = [&](const std::string&, double) { got.push_back("rewarded"); };
  v.OnAdClosed = [&] { got.push_back("closed"); };
  v.OnAdLeavingApplication = [&] { got.push_back("left"); };
  v.OnAdFailedToShow = [&](const std::string&) { got.push_back("failedToShow"); };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(AdOutcomeName(c.outcome)));
    config.unit.rewardedVideo.outcome = c.outcome;
    Apply();
    v.LoadAd({}, "test-0000000000000000:0000000002");
    Run(1.05);
    ASSERT_TRUE(v.IsLoaded());
    // Removes the events of the case before, so the list holds this show alone.
    got.clear();
    v.Show();
    EXPECT_FALSE(v.IsLoaded()) << "a shown video is used up";
    Run(2.5);
    EXPECT_EQ(got, c.events);
  }
}

TEST_F(AdNetworkClientsTest, PlacementLibraryLoadsByItselfAndReloadsAfterAShow) {
  struct Listener : IPlacementAdListener {
    std::vector<std::string> got;
    void OnAdsReady(const std::string& p) override { got.push_back("ready " + p); }
    void OnAdsDidError(const std::string&) override { got.push_back("error"); }
    void OnAdsDidStart(const std::string& p) override { got.push_back("start " + p); }
    void OnAdsDidFinish(const std::string& p, PlacementShowResult r) override {
      got.push_back("finish " + p + " " + std::to_string(static_cast<int>(r)));
    }
  } l;
  PlacementAdClient::AddListener(&l);
  EXPECT_FALSE(PlacementAdClient::IsReady());
  PlacementAdClient::Initialize("1234567", false);
  Run(1.05);
  EXPECT_TRUE(PlacementAdClient::IsReady());
  EXPECT_TRUE(PlacementAdClient::IsReady("rewardedVideo"));
  l.got.clear();
  PlacementAdClient::Show("rewardedVideo");
  EXPECT_FALSE(PlacementAdClient::IsReady("rewardedVideo"));
  // These 2.1 seconds end the two-second show but not the one-second load that follows, so no
  // ready event appears yet. The 2 in the finish entry is the number of the result for a finished
  // ad.
  Run(2.05);
  EXPECT_EQ(l.got, (std::vector<std::string>{"start rewardedVideo", "finish rewardedVideo 2"}));
  Run(1.05);
  EXPECT_TRUE(PlacementAdClient::IsReady("rewardedVideo")) << "loaded again by itself";
  // The listener is local and the library was given its address, so it is taken out before it goes
  // out of scope.
  PlacementAdClient::RemoveListener(&l);
}

TEST_F(AdNetworkClientsTest, PlacementLibraryRefusesABadGameIdAndAnUnsupportedDevice) {
  struct Listener : IPlacementAdListener {
    int errors = 0;
    void OnAdsReady(const std::string&) override {}
    void OnAdsDidError(const std::string&) override { ++errors; }
    void OnAdsDidStart(const std::string&) override {}
    void OnAdsDidFinish(const std::string&, PlacementShowResult) override {}
  } l;
  PlacementAdClient::AddListener(&l);
  // Five digits where the fixture uses seven: the refusal comes as exactly one error, and nothing
  // becomes ready.
  PlacementAdClient::Initialize("12345", false);
  Run(2);
  EXPECT_EQ(l.errors, 1);
  EXPECT_FALSE(PlacementAdClient::IsReady());

  // Starts the library afresh for the second Initialize. The id is well formed this time, so the
  // unsupported device alone keeps the library from initialising.
  PlacementAdClient::Reset();
  config.placement.supported = false;
  Apply();
  PlacementAdClient::Initialize("1234567", false);
  Run(2);
  EXPECT_FALSE(PlacementAdClient::IsSupported());
  EXPECT_FALSE(PlacementAdClient::IsInitialized());
  EXPECT_FALSE(PlacementAdClient::IsReady("rewardedVideo"));
}

// Its own runtime, on a content folder with a damaged settings file.
TEST(AdNetworkConfigFile, UnreadableFileWarnsWithoutItsText) {
  // The process number keeps test processes running at once out of each other's folders.
  const auto dir =
      std::filesystem::temp_directory_path() / ("stilts-adcfg-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "config.json") << R"({"ads": {"unitNetwork": {"appId": "stilts-sim-1111)";
  {
    // The inner block ends the runtime before its folder is removed.
    RuntimeOptions o;
    o.contentDir = dir;
    Harness h(o);
    AdNetworkConfig::Reload();
    const auto& c = AdNetworkConfig::Current();
    EXPECT_TRUE(c.unit.appId.empty());
    ASSERT_EQ(Log::Lines().size(), 1u);
    EXPECT_EQ(Log::Lines()[0].level, LogLevel::Warning);
    // The warning must not quote the file, so the start of the damaged value serves as the marker
    // to look for. The folder's name doesn't contain it and cannot cause a match.
    EXPECT_EQ(Log::Lines()[0].text.find("stilts-sim"), std::string::npos);
    AdNetworkConfig::Reload();
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
