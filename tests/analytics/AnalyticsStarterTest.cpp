// The analytics starter: one start per run, with the configured key.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "analytics/AnalyticsStarter.h"
#include "platform/core/Node.h"
#include "platform/core/Runtime.h"
#include "platform/services/Log.h"
#include "sims/AnalyticsClient.h"
#include "support/Harness.h"
#include "support/ScratchDir.h"

using platform::AnalyticsClient;
using platform::Log;
using stilts::AnalyticsStarter;

namespace {

// The starter must start the analytics client once per run, however many starters the scenes
// bring, and hand it the key and channel from config.json. The fixture's tests use the ordinary
// content folder through one harness. The channel test writes small configurations of its own and
// builds a harness for each, as the content folder is chosen when the harness is made.
class AnalyticsStarterTest : public ::testing::Test {
 protected:
  // The harness's host starts the analytics client and the starter's flag afresh.
  static std::string ConfiguredKey() {
    // Reads the key from the file the runtime itself uses, so the expected value follows the
    // content. A missing entry throws and fails the test.
    std::ifstream in(platform::Runtime::Current().ContentDir() / "config.json");
    return nlohmann::json::parse(in).at("analytics").at("appKey").get<std::string>();
  }

  stilts::test::Harness h;
};

TEST_F(AnalyticsStarterTest, SceneLoadedThreeTimesStartsTheServiceOnce) {
  // The builder runs at each load, so the three loads bring three starters; the static IsInit is
  // what they share.
  h.Rt().RegisterSceneBuilder("Game", [](platform::Scene& s) {
    s.CreateNode("Analytics")->AddComponent<AnalyticsStarter>();
  });
  for (int i = 0; i < 3; ++i) {
    h.Rt().LoadSceneNow("Game");
    h.Step();
  }
  EXPECT_TRUE(AnalyticsStarter::IsInit);
  EXPECT_EQ(AnalyticsClient::StartCount(), 1);
  EXPECT_EQ(Log::Count("Start analytics service AnalyticsClient"), 1);
  EXPECT_EQ(AnalyticsClient::Channel(), "main-store");  // as content/config.json names it
  EXPECT_EQ(AnalyticsClient::AppKey(), ConfiguredKey());
  EXPECT_TRUE(AnalyticsClient::IsValidAppKey(AnalyticsClient::AppKey()));
  EXPECT_FALSE(AnalyticsClient::LogEnabled());
  // The configured key must not turn up in any log line, not even as part of a longer one.
  for (const auto& l : Log::Lines())
    EXPECT_EQ(l.text.find(ConfiguredKey()), std::string::npos) << "key in the log: " << l.text;
}

// Both starters begin in the same scene, so the first must have set the flag before the second
// looks at it.
TEST_F(AnalyticsStarterTest, TwoStartersInOneSceneStartOnce) {
  auto& s = h.NewScene("Game");
  s.CreateNode("A")->AddComponent<AnalyticsStarter>();
  s.CreateNode("B")->AddComponent<AnalyticsStarter>();
  h.Start();
  h.Step();
  EXPECT_EQ(AnalyticsClient::StartCount(), 1);
}

// The channel is content: named by config.json, our own neutral name when it names none.
TEST(AnalyticsChannel, ComesFromTheConfigurationOrTheDefault) {
  // A missing channel, one that is not a string, an empty one and a file that cannot be parsed all
  // give the default; none of them may throw.
  const std::pair<const char*, std::string> cases[] = {
      {R"({"analytics": {"appKey": "k", "channel": "arcade-shelf"}})", "arcade-shelf"},
      {R"({"analytics": {"appKey": "k"}})", AnalyticsStarter::kDefaultChannel},
      {R"({"analytics": {"appKey": "k", "channel": 7}})", AnalyticsStarter::kDefaultChannel},
      {R"({"analytics": {"appKey": "k", "channel": ""}})", AnalyticsStarter::kDefaultChannel},
      {"not json", AnalyticsStarter::kDefaultChannel}};
  for (const auto& [config, channel] : cases) {
    stilts::test::ScratchDir dir;
    // The unnamed stream closes at the end of this statement, so the file is complete before the
    // harness starts on it.
    std::ofstream(dir.Path() / "config.json") << config;
    platform::RuntimeOptions ro;
    ro.contentDir = dir.Path();
    stilts::test::Harness h(ro);
    EXPECT_EQ(AnalyticsStarter::Channel(), channel) << config;
  }
}

TEST_F(AnalyticsStarterTest, KeyValidation) {
  // A key is exactly 24 lower-case hexadecimal digits: 23 and 25 characters fail, and so do
  // capitals and a single "g".
  const std::pair<std::string, bool> cases[] = {
      {std::string(24, 'a'), true},        {"0123456789abcdef01234567", true},
      {std::string(23, 'a'), false},       {std::string(25, 'a'), false},
      {"0123456789ABCDEF01234567", false}, {"0123456789abcdeg01234567", false}};
  for (const auto& [key, ok] : cases) EXPECT_EQ(AnalyticsClient::IsValidAppKey(key), ok) << key;
}

}  // namespace
