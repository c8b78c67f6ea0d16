// The shipped game, run in process by the headless runner.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/GameSession.h"
#include "app/HeadlessOptions.h"
#include "app/HeadlessRunner.h"
#include "app/Options.h"
#include "app/ShippedContent.h"
#include "platform/core/Runtime.h"
#include "platform/services/Error.h"
#include "platform/services/Log.h"
#include "support/ScratchDir.h"
#include "support/TextFile.h"

namespace stilts::app {
namespace {

namespace fs = std::filesystem;

using test::ContentDir;
using test::ShippedLevels;

using test::HeadlessOptions;

// Each level gets a new ScratchDir, so the progress and coins stored by one win can't leak into
// the next run.
TEST(HeadlessRun, TheBotWinsEveryShippedLevel) {
  std::vector<int> levels = ShippedLevels();
  // Stops here on a short list, since the loop below would pass without playing anything if no
  // levels were found.
  ASSERT_GE(levels.size(), 10u);
  for (int level : levels) {
    stilts::test::ScratchDir tmp;
    Options o = HeadlessOptions(tmp.Path());
    o.autoplay = true;
    o.level = level;
    RunResult r = HeadlessRunner::Play(o);
    EXPECT_EQ(r.outcome, "win") << "level " << level << ": " << r.Line();
    EXPECT_EQ(r.level, level);
    EXPECT_GE(r.steps, 1) << "level " << level;
  }
}

// Without steering the legs stay closed: walls in the middle are met, and the
// pairs beside the legs are missed, so water takes the last cubes.
TEST(HeadlessRun, WithoutSteeringLevelsAreLostToWallsAndToWater) {
  stilts::test::ScratchDir tmp;
  fs::path script = tmp.Path() / "tap.txt";
  // The temporary stream closes at the end of this statement, so the whole script is on disk
  // before Play opens it.
  std::ofstream(script) << "1 tap 270 750   # start running, then never drag\n";
  int toWall = 0, toWater = 0;
  for (int level : ShippedLevels()) {
    // The log outlives a run and the scan below starts at index 0, so without this it would stop
    // at the GameOver of an earlier level.
    platform::Log::Clear();
    Options o = HeadlessOptions(tmp.Path() / std::to_string(level));
    o.inputFile = script.string();
    o.level = level;
    RunResult r = HeadlessRunner::Play(o);
    // Wins and undecided runs count for neither side.
    if (r.outcome != "loss") continue;
    // What came just before the loss: the last ground check failing, or a wall.
    const auto& lines = platform::Log::Lines();
    std::string before;
    for (size_t i = 0; i < lines.size(); ++i) {
      if (lines[i].text == "GameOver") break;
      // Searching backwards from position 0 is a prefix test. Lines that begin with UpdateButton
      // are passed over, so "Off the ground", "UpdateButton...", "GameOver" still leaves "Off the
      // ground" in before. Whatever else stands there is counted as a wall.
      if (lines[i].text.rfind("UpdateButton", 0) != 0) before = lines[i].text;
    }
    (before == "Off the ground" ? toWater : toWall)++;
  }
  EXPECT_GE(toWall, 1);
  EXPECT_GE(toWater, 1);
}

// Two runs share one data directory: the first is told to play level 1, the second has to find its
// level and coins in the store. If level 1 ends with 3 steps it pays (1 + 1 + 3) * 10 = 50; level
// 2 with 4 steps then adds 70, for a total of 120.
TEST(HeadlessRun, AWinAdvancesTheStoredLevelAndPaysTheReward) {
  stilts::test::ScratchDir tmp;
  Options o = HeadlessOptions(tmp.Path());
  o.autoplay = true;
  o.level = 1;
  RunResult first = HeadlessRunner::Play(o);
  ASSERT_EQ(first.outcome, "win") << first.Line();
  // A win on level n pays (n + 1 + finish steps) x 10 once the player moves on.
  EXPECT_EQ(first.coins, (first.level + 1 + first.steps) * 10);

  o.level.reset();  // the same store, as the player left it
  RunResult second = HeadlessRunner::Play(o);
  EXPECT_EQ(second.level, first.level + 1);
  ASSERT_EQ(second.outcome, "win") << second.Line();
  EXPECT_EQ(second.coins, first.coins + (second.level + 1 + second.steps) * 10);
}

// With neither autoplay nor a script nothing decides the level, so the frame limit has to end the
// run. The level is 1 because the store starts empty and no level is given.
TEST(HeadlessRun, FramesLimitEndsTheRunUndecided) {
  stilts::test::ScratchDir tmp;
  Options o = HeadlessOptions(tmp.Path());
  o.frames = 90;
  RunResult r = HeadlessRunner::Play(o);
  EXPECT_EQ(r.outcome, "none");
  EXPECT_EQ(r.frames, 90);
  EXPECT_EQ(r.level, 1);
  EXPECT_EQ(r.Line(), "result: none level=1 steps=0 coins=0 frames=90");
}

// A session stopped by SIGTERM or SIGINT still tells what it played: the
// attempts finished, the one it was in, and 128 + the signal as its status.
TEST(HeadlessRun, ASignalEndsTheSessionWithTheResultLinesOfTheAttemptsPlayed) {
  for (int sig : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(sig);
    stilts::test::ScratchDir tmp;
    Options o = HeadlessOptions(tmp.Path());
    o.autoplay = true;
    o.level = 1;
    o.attempts = 50;
    int64_t signalledAt = 0;
    std::ostringstream out, err;
    const int rc = HeadlessRunner::Run(o, out, err, [&](GameSession& s) {
      if (s.Played().size() == 2 && !signalledAt) {
        signalledAt = s.Frames();
        std::raise(sig);
      }
    });
    EXPECT_EQ(rc, 128 + sig) << err.str();
    const std::vector<std::string> lines = stilts::test::LinesOf(out.str());
    ASSERT_EQ(lines.size(), 3u) << out.str();
    EXPECT_EQ(lines[0].rfind("result: win level=1 ", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1].rfind("result: win level=2 ", 0), 0u) << lines[1];
    EXPECT_EQ(lines[2].rfind("result: none level=3 ", 0), 0u) << "the attempt under way";
    EXPECT_NE(err.str().find(sig == SIGINT ? "stopped by SIGINT" : "stopped by SIGTERM"),
              std::string::npos)
        << err.str();
  }
  // Afterwards the signals are the process's own again and nothing is left asking to stop.
  stilts::test::ScratchDir tmp;
  Options o = HeadlessOptions(tmp.Path());
  o.frames = 30;
  std::ostringstream out, err;
  EXPECT_EQ(HeadlessRunner::Run(o, out, err), 0);
  struct sigaction now {};
  ::sigaction(SIGTERM, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_DFL);
}

// A copy of the content with one file damaged.
class DamagedContent : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::copy(ContentDir(), tmp_.Path() / "content", fs::copy_options::recursive);
  }
  // Returns the line of the change.
  int Replace(const std::string& file, const std::string& from, const std::string& to) {
    fs::path p = tmp_.Path() / "content" / file;
    std::string s = stilts::test::ReadText(p);
    size_t at = s.find(from);
    if (at == std::string::npos) {
      ADD_FAILURE() << from << " not in " << file;
      return 0;
    }
    s.replace(at, from.size(), to);
    std::ofstream(p) << s;
    return 1 + static_cast<int>(std::count(s.begin(), s.begin() + static_cast<long>(at), '\n'));
  }
  std::string StartError(const std::string& scene = "Game", int level = 1) {
    Options o = HeadlessOptions(tmp_.Path() / "data");
    o.contentDir = (tmp_.Path() / "content").string();
    o.scene = scene;
    o.level = level;
    o.frames = 5;
    std::ostringstream out, err;
    EXPECT_EQ(HeadlessRunner::Run(o, out, err), 1);
    EXPECT_EQ(out.str(), "");  // no result line for a game that never started
    return err.str();
  }
  stilts::test::ScratchDir tmp_;
};

// The run asks for level 1 while the damage is in level 3, so the error has to come up when the
// scene loads, not when the level is played.
TEST_F(DamagedContent, ALevelFileErrorNamesTheSceneTheLevelTheLineAndTheProblem) {
  int line = Replace("levels/03.track", "wall green 2 outside", "wall green 2 centre");
  std::string err = StartError();
  EXPECT_NE(err.find("scenes/Game.json"), std::string::npos) << err;
  EXPECT_NE(err.find("Level03"), std::string::npos) << err;
  EXPECT_NE(err.find("levels/03.track:" + std::to_string(line) + ": wall: unknown lane \"centre\""),
            std::string::npos)
      << err;
}

TEST_F(DamagedContent, ASceneFileErrorNamesTheFileAndThePlace) {
  Replace("scenes/Shop.json", "\"Type\": \"LeftRight\"", "\"Type\": \"Sideways\"");
  std::string err = StartError("Shop");
  EXPECT_NE(err.find("scenes/Shop.json: at "), std::string::npos) << err;
  EXPECT_NE(err.find("(SelectSkinUI).Type: unknown value \"Sideways\""), std::string::npos) << err;
}

// Only the closing brace is dropped. The prefab is reached through the Game scene, so the message
// must name both files.
TEST_F(DamagedContent, BrokenJsonInAPrefabIsReportedWithItsScene) {
  Replace("prefabs/columns.json", "\"BlockList\"}", "\"BlockList\"");
  std::string err = StartError();
  EXPECT_NE(err.find("scenes/Game.json"), std::string::npos) << err;
  EXPECT_NE(err.find("prefabs/columns.json"), std::string::npos) << err;
  EXPECT_NE(err.find("not valid JSON"), std::string::npos) << err;
}

}  // namespace
}  // namespace stilts::app
