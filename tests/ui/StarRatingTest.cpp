// End-screen stars: a win lights one, and one more past each threshold of
// finish steps; a loss lights none.
#include <gtest/gtest.h>

#include "flow/LevelFixture.h"
#include "platform/services/Store.h"
#include "platform/widgets/Image.h"
#include "ui/GameUI.h"
#include "ui/LevelStars.h"
#include "ui/StarRating.h"

using namespace platform;
using stilts::StarRating;
using stilts::test::LevelFixture;

namespace {

struct StarsScene {
  LevelFixture f;
  StarRating* rating = nullptr;
  std::vector<Image*> stars;
  Node* panel = nullptr;

  // ownTwo/ownThree > 0: the shown layout carries thresholds of its own.
  // level > 0: the stored level when the scene starts, with its stored best stars (-1: none).
  explicit StarsScene(const char* panelName, int ownTwo = 0, int ownThree = 0, int level = 0,
                      int best = -1) {
    if (ownTwo > 0) {
      Node* level = f.ui->GetNode()->CreateChild("Level07");
      auto* own = level->CreateChild("Finish9")->AddComponent<stilts::LevelStars>();
      own->TwoStars = ownTwo;
      own->ThreeStars = ownThree;
      f.ui->Levels.emplace_back(level);
    }
    panel = f.scene->Find(std::string("Canvas/") + panelName);
    rating = panel->AddComponent<StarRating>();
    for (int i = 0; i < 3; ++i) {
      stars.push_back(panel->CreateChild("Star" + std::to_string(i))->AddComponent<Image>());
      stars.back()->size = {72, 72};
      rating->Stars.emplace_back(stars.back());
    }
    rating->Thresholds = {5, 12};
    if (level > 0) platform::Store::SetInt("Level", level);
    if (best >= 0) platform::Store::SetInt("stars" + std::to_string(level), best);
    f.Start();
  }
  int LitNow() const {
    int n = 0;
    for (const Image* s : stars) n += s->color == rating->LitColor;
    return n;
  }
};

TEST(StarRatingTest, StarsFollowTheFinishStepsClimbed) {
  StarsScene s("GameWin");
  struct Case {
    bool win;
    int steps, stars;
  };
  for (Case c : {Case{true, 0, 1}, Case{true, 5, 1}, Case{true, 6, 2}, Case{true, 12, 2},
                 Case{true, 13, 3}, Case{true, 40, 3}, Case{false, 0, 0}, Case{false, 20, 0}})
    EXPECT_EQ(s.rating->StarsFor(c.win, c.steps), c.stars) << c.win << " " << c.steps;
  // More thresholds than stars: never more than there are.
  s.rating->Thresholds = {1, 2, 3, 4};
  // Ten steps pass all four thresholds, which would make five stars; the three images cap it.
  EXPECT_EQ(s.rating->StarsFor(true, 10), 3);
}

TEST(StarRatingTest, AWinLightsItsStarsOneAfterAnother) {
  StarsScene s("GameWin");
  // Eight is past 5 but not past 12, so two stars light and the third stays unlit.
  s.f.control->GameWinCount = 8;
  s.f.ui->Gameover(true);
  s.f.h.Step();
  EXPECT_EQ(s.rating->Lit(), 2);
  EXPECT_EQ(s.LitNow(), 2);
  EXPECT_EQ(s.stars[2]->color, s.rating->UnlitColor);
  EXPECT_FLOAT_EQ(s.stars[2]->size.x, 72) << "an unlit star just stands there";
  EXPECT_LT(s.stars[0]->size.x, 72) << "lit ones pop in";
  s.f.h.StepSeconds(s.rating->PopDelay + 0.35f);
  EXPECT_FLOAT_EQ(s.stars[0]->size.x, 72);
  // The second star pops later, so here it only has to be below 93.6, and a further second settles
  // it at 72.
  EXPECT_LT(s.stars[1]->size.x, 72.0f * 1.3f);
  s.f.h.StepSeconds(1);
  EXPECT_FLOAT_EQ(s.stars[1]->size.x, 72);
}

// A level's own thresholds replace the screen's: at least TwoStars steps for
// two, ThreeStars for three (the screen's own 5 and 12 would light fewer here).
TEST(StarRatingTest, TheShownLevelsOwnThresholdsRateTheWin) {
  struct Case {
    int steps, stars;
  };
  for (Case c : {Case{2, 1}, Case{3, 2}, Case{8, 2}, Case{9, 3}}) {
    StarsScene s("GameWin", 3, 9);
    s.f.control->GameWinCount = c.steps;
    s.f.ui->Gameover(true);
    s.f.h.Step();
    EXPECT_EQ(s.rating->Lit(), c.stars) << c.steps << " steps";
  }
  StarsScene loss("GameFail", 3, 9);
  loss.f.control->GameWinCount = 9;
  loss.f.ui->Gameover(false);
  loss.f.h.Step();
  EXPECT_EQ(loss.rating->Lit(), 0);
}

TEST(StarRatingTest, ALossShowsNoneLit) {
  StarsScene s("GameFail");
  // Thirty steps would earn three stars on a win, so the zeros below come from the loss alone.
  s.f.control->GameWinCount = 30;
  s.f.ui->Gameover(false);
  s.f.h.Step(30);
  EXPECT_EQ(s.rating->Lit(), 0);
  EXPECT_EQ(s.LitNow(), 0);
  for (const Image* star : s.stars) EXPECT_FLOAT_EQ(star->size.x, 72);
}

}  // namespace

// The level screen's stars: a win keeps the best of the level played (not of
// the level the win moves on to); a loss or a poorer win changes nothing.
TEST(StarRatingTest, AWinKeepsTheBestStarsOfTheLevelPlayed) {
  struct Case {
    int before;  // stored best, -1 for none
    bool win;
    int steps;
    int after;
  };
  for (const Case& c : {Case{-1, true, 8, 2}, Case{-1, false, 20, 0}, Case{1, true, 13, 3},
                        Case{3, true, 0, 3}, Case{2, false, 0, 2}}) {
    StarsScene s(c.win ? "GameWin" : "GameFail", 0, 0, 7, c.before);
    s.f.control->GameWinCount = c.steps;
    s.f.ui->Gameover(c.win);
    s.f.h.Step();
    EXPECT_EQ(stilts::GameUI::GetBestStars(7), c.after)
        << c.before << " " << c.win << " " << c.steps;
    EXPECT_FALSE(platform::Store::HasKey("stars8"));
  }
}
