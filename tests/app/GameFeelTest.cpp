// What the shipped game shows while the bot plays: the first-run hand, pops
// and floating counts, the progress bar, stars and confetti on the win, and
// the settings panel's restart and home.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "app/AutoplayBot.h"
#include "app/GameSession.h"
#include "app/Options.h"
#include "app/SessionFixture.h"
#include "flow/GameControl.h"
#include "platform/core/Node.h"
#include "platform/services/Store.h"
#include "platform/services/Time.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/ParticleEmitter.h"
#include "platform/widgets/Text.h"
#include "ui/GameUI.h"
#include "ui/LevelProgress.h"
#include "ui/LevelStars.h"
#include "ui/PanelEntrance.h"
#include "ui/StarRating.h"
#include "ui/TutorialHand.h"

namespace stilts::app {
namespace {

using platform::Node;

class GameFeel : public test::SessionFixture {};

TEST_F(GameFeel, AFirstWinShowsTheLessonPopsProgressStarsAndConfetti) {
  Start(1);
  auto* lesson = At<TutorialHand>("Canvas/Tutorial");
  auto* pops = At<platform::ParticleEmitter>("Canvas/Feedback/Pops");
  auto* bar = At<LevelProgress>("Canvas/Progress");
  ASSERT_NE(lesson, nullptr);
  ASSERT_NE(pops, nullptr);
  ASSERT_NE(bar, nullptr);

  // Each flag latches once its sight has been seen in some frame, because pops, floating counts
  // and the lesson's text come and go during play and a look at the end alone could miss them.
  bool taught = false, popped = false, counted = false, lessonGone = false;
  float progress = 0;
  bool backwards = false;
  // The frame cap keeps a stuck attempt from hanging the test; the outcome check after the loop
  // then fails instead.
  while (!session_->AttemptEnded() && session_->Frames() < 3000) {
    BotFrame();
    const auto* label = At<platform::Text>("Canvas/Tutorial/Label");
    taught = taught || (label && label->text == lesson->SpreadText);
    popped = popped || pops->LiveCount() > 0;
    for (int i = 0; i < 4; ++i)
      if (auto* t = At<platform::Text>("Canvas/Feedback/Float" + std::to_string(i)))
        counted = counted || (!t->text.empty() && t->text[0] == '+');
    // Latching lessonGone makes the check run just once, on the first frame the lesson is gone.
    // Later frames may rightly be in GAME_PASS, so checking them too would fail a good run.
    if (lesson->CurrentPhase() == TutorialHand::Phase::Gone && !lessonGone) {
      lessonGone = true;
      EXPECT_NE(GameControl::Inst->gameState, GameState::GAME_PASS) << "gone before the end";
    }
    // The comparison must come before progress is overwritten, or the bar would be compared with
    // itself. A bar going from 0.4 to 0.3 sets backwards; one that stands still does not.
    backwards = backwards || bar->Fraction() < progress;
    progress = bar->Fraction();
  }
  ASSERT_EQ(session_->Result().outcome, "win");
  EXPECT_TRUE(taught);
  EXPECT_TRUE(lessonGone);
  // The default of 0 makes a key that was never stored fail here.
  EXPECT_EQ(platform::Store::GetInt(lesson->SeenKey, 0), 1);
  EXPECT_TRUE(popped);
  EXPECT_TRUE(counted);
  EXPECT_FALSE(backwards);
  EXPECT_FLOAT_EQ(progress, 1) << "full at the finish";

  // The confetti comes with the panel's entrance, after the win has been seen.
  auto* entrance = At<PanelEntrance>("Canvas/GameWin");
  ASSERT_NE(entrance, nullptr);
  for (int i = 0; i < 600 && !entrance->Shown(); ++i) Frame();
  ASSERT_TRUE(entrance->Shown());
  for (int i = 0; i < 20; ++i) Frame();
  auto* stars = At<StarRating>("Canvas/GameWin");
  ASSERT_NE(stars, nullptr);
  // Level 1 is rated by its own thresholds, not the screen's.
  const stilts::LevelStars* own = stilts::LevelStars::OfShownLevel();
  ASSERT_NE(own, nullptr);
  // The expected count comes from the same StarsFor, fed with the level's own thresholds and the
  // win count, so the test holds when those numbers are retuned.
  EXPECT_EQ(stars->Lit(),
            stars->StarsFor(true, GameControl::Inst->GameWinCount, own->TwoStars, own->ThreeStars));
  EXPECT_GE(stars->Lit(), 1);
  auto* confetti = At<platform::ParticleEmitter>("Canvas/GameWin/Confetti");
  ASSERT_NE(confetti, nullptr);
  EXPECT_GT(confetti->LiveCount(), 0);
  EXPECT_EQ(confetti->space, platform::ParticleEmitter::Space::Screen);
}

// A first run is slowed before the first wall until the player drags: one
// who only taps to start is slowed, and the run still ends, at full speed.
TEST_F(GameFeel, AFirstRunThatNeverDragsIsSlowedAndStillEnds) {
  Start(1);
  platform::FrameInput tap;
  tap.pointer = {270, 750};
  tap.pointerDown = tap.pointerHeld = true;
  Frame(tap);
  // Press and release take two frames at one position, so the tap has no sideways movement that
  // could count as a drag.
  tap.pointerDown = tap.pointerHeld = false;
  tap.pointerUp = true;
  Frame(tap);
  // Starts at full speed and keeps the lowest scale of any frame, since the slowdown may be over
  // by the time the attempt ends.
  float slowest = 1;
  while (!session_->AttemptEnded() && session_->Frames() < 60 * 60) {
    Frame();
    slowest = std::min(slowest, platform::Time::TimeScale());
  }
  ASSERT_TRUE(session_->AttemptEnded()) << "a blind run ends";
  EXPECT_LT(slowest, 0.5f) << "slowed before the wall";
  for (int i = 0; i < 30; ++i) Frame();
  EXPECT_EQ(platform::Time::TimeScale(), 1);
}

TEST_F(GameFeel, ALaterLevelHasNoLessonAndALossNoStars) {
  Start(3);
  Frame();
  EXPECT_FALSE(Find("Canvas/Tutorial")->ActiveSelf());
  // The loss is forced directly, so the test does not depend on how level 3 plays.
  GameControl::Inst->GameOver();
  for (int i = 0; i < 10; ++i) Frame();
  auto* stars = At<StarRating>("Canvas/GameFail");
  ASSERT_NE(stars, nullptr);
  EXPECT_EQ(stars->Lit(), 0);
}

TEST_F(GameFeel, TheSettingsPanelRestartsTheLevelOrGoesHomeKeepingProgress) {
  Start(4);
  // An amount set by hand shows that both the restart and the way home keep the coins.
  platform::Store::SetInt("0Coin", 321);
  for (int i = 0; i < 120; ++i) BotFrame();
  // Counted just before the clicks, so that the restart must account for exactly one scene load.
  const int loads = session_->Rt().SceneLoadCount();
  Click("Canvas/btnSetup");
  ASSERT_TRUE(Find("Canvas/Setup")->ActiveSelf());
  EXPECT_EQ(At<platform::Text>("Canvas/Setup/btnRestart/Label")->text, "Restart level");
  Click("Canvas/Setup/btnRestart");
  EXPECT_EQ(session_->Rt().SceneLoadCount(), loads + 1);
  EXPECT_EQ(session_->Rt().ActiveScene()->Name(), "Game");
  EXPECT_EQ(GameUI::GetLevel(), 4);
  EXPECT_EQ(GameUI::GetCoin(), 321);
  EXPECT_FALSE(Find("Canvas/Setup")->ActiveSelf());

  // The restart left the panel closed, so it has to be opened again before its home button can be
  // clicked.
  Click("Canvas/btnSetup");
  Click("Canvas/Setup/btnHome");
  EXPECT_EQ(session_->Rt().ActiveScene()->Name(), "GameMission");
  EXPECT_EQ(GameUI::GetLevel(), 4);
  EXPECT_EQ(GameUI::GetCoin(), 321);
}

}  // namespace
}  // namespace stilts::app
