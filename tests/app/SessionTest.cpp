// Headless runs of several attempts in a row, and what a player cannot do
// while an ad covers the screen.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/AutoplayBot.h"
#include "app/GameSession.h"
#include "app/HeadlessOptions.h"
#include "app/HeadlessRunner.h"
#include "app/Options.h"
#include "app/ShippedContent.h"
#include "platform/services/Log.h"
#include "player/PLAYER_MOVE_STATE.h"
#include "player/PlayerMover.h"
#include "sims/AdDisplay.h"
#include "support/ScratchDir.h"
#include "support/TextFile.h"

namespace stilts::app {
namespace {

namespace fs = std::filesystem;

using stilts::test::LinesOf;
using test::HeadlessOptions;

// The bot presses the end screen's button after each attempt: a session of
// three wins plays levels 1, 2 and 3 and prints a line for each, in order.
TEST(Session, AttemptsArePlayedInOneRunWithALineEach) {
  stilts::test::ScratchDir tmp;
  Options o = HeadlessOptions(tmp.Path());
  o.autoplay = true;
  o.level = 1;
  o.attempts = 3;
  std::ostringstream out, err;
  ASSERT_EQ(HeadlessRunner::Run(o, out, err), 0) << err.str();
  const std::vector<std::string> lines = LinesOf(out.str());
  ASSERT_EQ(lines.size(), 3u) << out.str();
  stilts::test::ScratchDir again;  // the same run from a fresh store
  o.dataDir = again.Path().string();
  const std::vector<RunResult> results = HeadlessRunner::PlaySession(o);
  ASSERT_EQ(results.size(), 3u);
  int coins = 0;
  int64_t frames = 0;
  for (size_t i = 0; i < results.size(); ++i) {
    const RunResult& r = results[i];
    SCOPED_TRACE(r.Line());
    EXPECT_EQ(lines[i], r.Line()) << "the same run gives the same lines";
    EXPECT_EQ(r.outcome, "win");
    EXPECT_EQ(r.level, static_cast<int>(i) + 1);
    // Each win is paid when its end screen is left: (level + 1 + steps) x 10.
    EXPECT_EQ(r.coins, coins + (r.level + 1 + r.steps) * 10);
    EXPECT_GT(r.frames, frames);
    coins = r.coins;
    frames = r.frames;
  }
  EXPECT_EQ(lines.back(), results.back().Line()) << "the last line is the last attempt's";
}

// A run ends once its last attempt's result is known: the load that leaves
// the attempt is held, so the next scene is never built, and the result is
// the one the load would have given.
TEST(Session, HeldLoadsEndTheLastAttemptOnTheResultTheLoadWouldHaveGiven) {
  auto play = [](bool hold, int& loadsAfterEnd, bool& pending) {
    stilts::test::ScratchDir tmp;
    Options o = HeadlessOptions(tmp.Path());
    o.autoplay = true;
    o.level = 2;
    GameSession s(o);
    AutoplayBot bot;
    int loadsAtEnd = -1;
    while (s.Played().empty() && s.Frames() < HeadlessRunner::kDefaultFrameLimit) {
      s.Rt().HoldLoads(hold && s.AttemptEnded());
      s.Frame(bot.Next(s.Rt()), GameSession::kFrameSeconds);
      if (s.AttemptEnded() && loadsAtEnd < 0) loadsAtEnd = s.Rt().SceneLoadCount();
    }
    loadsAfterEnd = s.Rt().SceneLoadCount() - loadsAtEnd;
    pending = s.Rt().LoadPending();
    return s.Played().empty() ? RunResult{} : s.Played().front();
  };
  int loadsHeld = 0, loadsFree = 0;
  bool pendingHeld = false, pendingFree = false;
  RunResult held = play(true, loadsHeld, pendingHeld);
  RunResult free = play(false, loadsFree, pendingFree);
  EXPECT_EQ(held.outcome, "win");
  EXPECT_EQ(held.Line(), free.Line());
  EXPECT_EQ(loadsHeld, 0) << "no scene is built after the result";
  EXPECT_TRUE(pendingHeld);
  EXPECT_EQ(loadsFree, 1);
  EXPECT_FALSE(pendingFree);
}

TEST(Session, ARunCutShortReportsTheAttemptItWasIn) {
  stilts::test::ScratchDir tmp;
  Options o = HeadlessOptions(tmp.Path());
  o.autoplay = true;
  o.attempts = 5;
  o.level = 1;
  const std::vector<RunResult> full = HeadlessRunner::PlaySession(o);
  ASSERT_EQ(full.size(), 5u);
  o.frames = full[1].frames + 30;  // into the third attempt
  stilts::test::ScratchDir other;
  o.dataDir = other.Path().string();
  const std::vector<RunResult> cut = HeadlessRunner::PlaySession(o);
  ASSERT_EQ(cut.size(), 3u);
  EXPECT_EQ(cut[0].Line(), full[0].Line());
  EXPECT_EQ(cut[1].Line(), full[1].Line());
  EXPECT_EQ(cut[2].outcome, "none");
  EXPECT_EQ(cut[2].level, 3);
  EXPECT_EQ(cut[2].frames, *o.frames);
}

// Over a session of wins the restart button asks for an interstitial each
// time; the first of the run is shown, then none within 60 seconds of the
// last one that got through.
TEST(Session, InterstitialsArePacedOverASessionOfWins) {
  stilts::test::ScratchDir tmp;
  Options o = HeadlessOptions(tmp.Path());
  o.autoplay = true;
  o.level = 1;
  o.attempts = 8;
  platform::Log::Clear();
  std::vector<int64_t> shown;  // frames on which an interstitial came up
  bool up = false;
  int skipped = 0;
  const auto results = HeadlessRunner::PlaySession(o, [&](GameSession& s) {
    const auto* ad = platform::AdDisplay::Current();
    const bool now = ad && ad->kind == "Interstitial";
    if (now && !up) shown.push_back(s.Frames());
    up = now;
    for (const auto& line : platform::Log::Lines())
      if (line.text.rfind("Skip Time ", 0) == 0) ++skipped;
    platform::Log::Clear();
  });
  ASSERT_EQ(results.size(), 8u);
  for (const RunResult& r : results) EXPECT_EQ(r.outcome, "win") << r.Line();
  ASSERT_GE(shown.size(), 2u) << "the session is longer than one spacing";
  EXPECT_LT(shown.front(), results.front().frames) << "the first restart shows one";
  for (size_t i = 1; i < shown.size(); ++i)
    EXPECT_GT(shown[i] - shown[i - 1], 60 * 60) << "frames " << shown[i - 1] << ", " << shown[i];
  EXPECT_GE(skipped, 1);
  EXPECT_EQ(static_cast<int>(shown.size()) + skipped, 8) << "every restart asks once";
}

// A scripted tap while an ad is on screen reaches the ad only, as a click in
// the window does: the character does not start. Once the ad is gone the
// same tap starts the run.
TEST(Session, AScriptedTapWhileAnAdCoversTheScreenIsBlocked) {
  stilts::test::ScratchDir tmp;
  const fs::path script = tmp.Path() / "taps.txt";
  std::ofstream(script) << "150 tap 270 700   # under the ad\n"
                           "300 tap 270 700   # after it\n"
                           "360 idle\n";
  Options o = HeadlessOptions(tmp.Path() / "data");
  o.inputFile = script.string();
  o.frames = 360;
  PLAYER_MOVE_STATE underAd = PLAYER_MOVE_STATE::NONE, after = PLAYER_MOVE_STATE::NONE;
  bool adSeen = false;
  HeadlessRunner::PlaySession(o, [&](GameSession& s) {
    if (s.Frames() == 100) {
      // Two seconds of an ad on screen, ending by itself.
      ASSERT_TRUE(platform::AdDisplay::Open({"Test network", "Interstitial", 2.0, 0}, {}));
    }
    if (s.Frames() == 200) {
      adSeen = platform::AdDisplay::Current() != nullptr;
      if (PlayerMover::inst) underAd = PlayerMover::inst->_stPlayer;
    }
    if (s.Frames() == 360 && PlayerMover::inst) after = PlayerMover::inst->_stPlayer;
  });
  EXPECT_TRUE(adSeen);
  EXPECT_NE(underAd, PLAYER_MOVE_STATE::MOVING);
  EXPECT_EQ(after, PLAYER_MOVE_STATE::MOVING);
}

}  // namespace
}  // namespace stilts::app
