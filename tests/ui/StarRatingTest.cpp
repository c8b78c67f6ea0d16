// End-screen stars: a win lights one, and one more past each threshold of
// finish steps; a loss lights none.
#include <gtest/gtest.h>

#include "flow/LevelFixture.h"
#include "platform/widgets/Image.h"
#include "ui/StarRating.h"

using namespace platform;
using stilts::StarRating;
using stilts::test::LevelFixture;

namespace {

// Puts a StarRating and three 72 by 72 star images on the named Canvas panel. The panel must
// already exist in the fixture's scene, since the pointer from Find is used at once. Stars and
// thresholds are set before f.Start(), so the component starts fully wired.
struct StarsScene {
  LevelFixture f;
  StarRating* rating = nullptr;
  std::vector<Image*> stars;
  Node* panel = nullptr;

  explicit StarsScene(const char* panelName) {
    panel = f.scene->Find(std::string("Canvas/") + panelName);
    rating = panel->AddComponent<StarRating>();
    for (int i = 0; i < 3; ++i) {
      stars.push_back(panel->CreateChild("Star" + std::to_string(i))->AddComponent<Image>());
      stars.back()->size = {72, 72};
      rating->Stars.emplace_back(stars.back());
    }
    // A win with up to 5 steps is worth one star, 6 to 12 two, and 13 or more three.
    rating->Thresholds = {5, 12};
    f.Start();
  }
  // Counts by the colour shown, as a check on the rating's own Lit() that does not rely on it.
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
