// Two runs of the program in one process: the second starts from the state
// the first started from, and plays the same game.
#include <gtest/gtest.h>

#include "app/GameSession.h"
#include "app/HeadlessRunner.h"
#include "app/Options.h"
#include "support/ProcessState.h"
#include "support/ScratchDir.h"

using stilts::app::GameSession;
using stilts::app::HeadlessRunner;
using stilts::app::Options;
using stilts::test::ProcessState;
using stilts::test::ScratchDir;

namespace {

struct Played {
  ProcessState atStart;
  std::string result;
};

Played PlayLevel(int level) {
  ScratchDir data("stilts-sessions");
  Options o;
  o.autoplay = true;
  o.echoLog = false;
  o.level = level;
  o.dataDir = data.Path().string();
  Played run;
  // After the first frame: the ad service, analytics and the level have started.
  auto r = HeadlessRunner::Play(o, [&](GameSession& s) {
    if (s.Frames() == 1) run.atStart = ProcessState::Read();
  });
  run.result = r.Line();
  return run;
}

TEST(SessionsInARow, SecondRunStartsAsTheFirstAndEndsAlike) {
  // A whole level: the ad service, analytics, tweens and the store all take part.
  Played first = PlayLevel(2);
  Played second = PlayLevel(2);
  EXPECT_EQ(second.atStart, first.atStart);
  EXPECT_EQ(second.result, first.result);
  EXPECT_NE(first.result.find("result: win"), std::string::npos) << first.result;
  // The reading after a frame is not the empty state: sessions did start.
  EXPECT_GT(first.atStart.numbers.at("objects"), 0);
  EXPECT_EQ(first.atStart.numbers.at("analytics.starts"), 1);
}

}  // namespace
