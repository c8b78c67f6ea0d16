// The progress bar: distance along the shown layout's centre line to the
// first finish step, through bends, never going back.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/core/Node.h"
#include "platform/services/Store.h"
#include "platform/widgets/Image.h"
#include "platform/widgets/Text.h"
#include "support/Harness.h"
#include "ui/GameUI.h"
#include "ui/LevelProgress.h"

using namespace platform;
using stilts::GameUI;
using stilts::LevelProgress;
using stilts::test::Harness;

namespace {

// Builds a small level out of named track pieces, puts a progress bar under a canvas beside it,
// and checks what the bar reports as the player moves. The constructor stores the level number,
// lays the pieces, wires the widgets, then starts the harness and steps it once, so a test begins
// with the bar already measured. After that At() is the way to move: it places the player, steps
// one frame and returns the fraction. Progress is kept between calls, so the order of positions
// within a test matters.
struct ProgressScene {
  Harness h;
  Node* player = nullptr;
  LevelProgress* bar = nullptr;
  Image* fill = nullptr;
  Text* from = nullptr;
  Text* to = nullptr;

  // Pieces of level 1 as the track generator lays them (roads out of order).
  explicit ProgressScene(bool withFinish = true, int level = 1) {
    Store::SetInt("Level", level);
    Scene& s = h.NewScene("Game");
    player = s.CreateNode("Player");
    Node* levels = s.CreateNode("Levels");
    Node* l0 = levels->CreateChild("Level00");
    Node* l1 = levels->CreateChild("Level01");
    auto piece = [&](const char* name, Vec3 at) {
      Node* n = l1->CreateChild(name);
      n->SetPosition(at);
      return n;
    };
    piece("Stack1", {0, 0, 5});
    piece("Road2", {0, 0, -4});  // the first straight, closed when the bend began
    Node* turn = piece("Turn3", {0, 0, 10});
    // Target shares its point with Wall4 and Road5, so those two add no length after the bend.
    turn->CreateChild("Target")->SetPosition({3, 0, 13});
    piece("Wall4", {3, 0, 13});
    piece("Road5", {3, 0, 13});
    if (withFinish) piece("Finish6", {10, 0, 13});
    piece("Stack7", {40, 0, 40});  // never reached: after the finish

    Node* canvas = s.CreateNode("Canvas");
    auto* ui = canvas->AddComponent<GameUI>();
    ui->Levels = {Ref<Node>(l0), Ref<Node>(l1)};
    Node* progress = canvas->CreateChild("Progress");
    bar = progress->AddComponent<LevelProgress>();
    fill = progress->CreateChild("Fill")->AddComponent<Image>();
    fill->size = {200, 14};
    from = progress->CreateChild("From")->AddComponent<Text>();
    to = progress->CreateChild("To")->AddComponent<Text>();
    bar->Player = Ref<Node>(player);
    bar->Fill = Ref<Widget>(fill);
    bar->From = Ref<Text>(from);
    bar->To = Ref<Text>(to);
    h.Start();
    h.Step();
  }
  float At(Vec3 p) {
    player->SetPosition(p);
    h.Step();
    return bar->Fraction();
  }
};

TEST(LevelProgressTest, TheBarFollowsTheCentreLineThroughABendToTheFinish) {
  ProgressScene s;
  const float bend = std::sqrt(18.0f);
  // From the origin to Turn3 is 10, across the bend is sqrt(3*3 + 3*3) = 4.243, and from x 3 to
  // Finish6 at x 10 is 7, about 21.243 in all.
  const float length = 10 + bend + 7;
  EXPECT_NEAR(s.bar->TrackLength(), length, 1e-3f) << "roads and pieces after the finish left out";
  EXPECT_EQ(s.bar->Fraction(), 0);
  EXPECT_EQ(s.from->text, "1");
  EXPECT_EQ(s.to->text, "2");

  EXPECT_NEAR(s.At({0.2f, 0, 5}), 5 / length, 1e-3f);
  // This point is the middle of the straight line from (0, 10) to (3, 13), so the fraction is
  // 12.121 / 21.243, about 0.571, and the fill is about 114 of 200 wide.
  EXPECT_NEAR(s.At({1.5f, 0, 11.5f}), (10 + bend / 2) / length, 1e-3f) << "half way round the bend";
  EXPECT_NEAR(s.fill->size.x, 200 * (10 + bend / 2) / length, 0.01f);
  EXPECT_NEAR(s.fill->position.x, s.fill->size.x / 2, 1e-3f) << "grows from the left end";
  EXPECT_NEAR(s.At({6.5f, 0, 13.1f}), (10 + bend + 3.5f) / length, 1e-3f);
  EXPECT_FLOAT_EQ(s.At({10, 0, 13}), 1);
  EXPECT_FLOAT_EQ(s.At({12, 0, 13}), 1) << "up the finish steps it stays full";
}

TEST(LevelProgressTest, TheNextLevelAfterTheLargestStoredOneIsCountedWithoutWrapping) {
  // The successor of the largest int does not fit an int, so the label needs a wider type for the
  // sum.
  ProgressScene s(true, std::numeric_limits<int>::max());
  EXPECT_EQ(s.from->text, "2147483647");
  EXPECT_EQ(s.to->text, "2147483648");
}

TEST(LevelProgressTest, ItNeverGoesBack) {
  ProgressScene s;
  const float ahead = s.At({0, 0, 8});
  EXPECT_GT(ahead, 0);
  // Measured afresh, z 2 would give about 0.094, but the 0.377 reached at z 8 is held.
  EXPECT_FLOAT_EQ(s.At({0, 0, 2}), ahead) << "knocked back by a fall, the bar stays";
}

TEST(LevelProgressTest, ALayoutWithoutAFinishShowsNoProgress) {
  ProgressScene s(false);
  EXPECT_EQ(s.bar->TrackLength(), 0);
  // With a track length of 0 the fraction must still be a plain 0, not the result of a division by
  // zero.
  EXPECT_EQ(s.At({0, 0, 8}), 0);
  EXPECT_EQ(s.fill->size.x, 0);
}

}  // namespace
