// The first-run lesson: a hand that presses, then shows the drag each piece
// of track needs while the first obstacle comes near, slowing the game just
// before it until the player drags, then goes for good.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "common/Language.h"
#include "flow/LevelFixture.h"
#include "platform/services/Store.h"
#include "platform/services/Time.h"
#include "platform/widgets/Image.h"
#include "platform/widgets/Text.h"
#include "ui/TutorialHand.h"

using namespace platform;
using platform::Vec3;
using stilts::GameState;
using stilts::Language;
using stilts::TutorialHand;
using stilts::test::LevelFixture;

namespace {

// A level scene with the lesson wired by hand. The constructor does the whole set-up and ends with
// f.Start(), so a test chooses the stored level, wall height and seen flag through its arguments.
struct LessonScene {
  LevelFixture f;
  TutorialHand* lesson = nullptr;
  Image* hand = nullptr;
  Text* label = nullptr;
  Node* wall = nullptr;

  // Level 1's layout: a pick-up, then a wall of `rows` at z = 6.
  explicit LessonScene(int storedLevel = 1, int rows = 1, bool seen = false) {
    // The store is set up and filled before f.Start(), so the level and the seen flag are already
    // there when the lesson starts.
    f.h.UseStoreDir();
    Store::SetInt("Level", storedLevel);
    // A temporary TutorialHand supplies the key, because the scene's own lesson does not exist
    // yet.
    if (seen) Store::SetInt(TutorialHand{}.SeenKey, 1);
    Node* levels = f.scene->CreateNode("Levels");
    Node* l0 = levels->CreateChild("Level00");
    Node* l1 = levels->CreateChild("Level01");
    Node* l2 = levels->CreateChild("Level02");
    // The pick-up at z = 1.5 comes before the wall at 6, so a lesson that simply took the nearest
    // object would choose the wrong one.
    f.AddStack("Stack1", 1.5f, 2)->SetParent(l1, true);
    wall = f.AddWall("Wall2", 6, rows);
    wall->SetParent(l1, true);
    // The stored level 1 matches index 1 here, the only level given any content; the other two are
    // empty nodes.
    f.ui->Levels = {Ref<Node>(l0), Ref<Node>(l1), Ref<Node>(l2)};
    Node* tip = f.scene->CreateNode("Tip", f.scene->Find("Canvas"));
    f.ui->Tip = Ref<Node>(tip);

    Node* root = f.scene->CreateNode("Tutorial", f.scene->Find("Canvas"));
    lesson = root->AddComponent<TutorialHand>();
    hand = root->CreateChild("Hand")->AddComponent<Image>();
    hand->position = {0, 300};
    hand->size = {60, 70};
    label = root->CreateChild("Label")->AddComponent<Text>();
    lesson->Hand = Ref<Widget>(hand);
    lesson->Label = Ref<Text>(label);
    lesson->Player = Ref<Node>(f.player);
    // A short period, so that the 60-step loops in the tests are long enough to see both drags.
    lesson->Period = 1.0f;
    f.Start();
  }
};

// The hand's travel over one stroke: right for a spread, left for a close.
float StrokeTravel(LessonScene& s) {
  const float start = s.hand->position.x;
  float far = start;
  for (int i = 0; i < 80; ++i) {  // a little over one stroke
    s.f.h.Step();
    if (std::fabs(s.hand->position.x - start) > std::fabs(far - start)) far = s.hand->position.x;
  }
  return far - start;
}

TEST(TutorialHandTest, ItPressesUntilTheRunThenShowsTheDragEachPieceNeeds) {
  LessonScene s;
  Language::StaticChangeLanguage(10);
  EXPECT_EQ(s.lesson->CurrentPhase(), TutorialHand::Phase::Waiting);
  float smallest = 1e9f, largest = 0;
  for (int i = 0; i < 60; ++i) {
    s.f.h.Step();
    smallest = std::min(smallest, s.hand->size.y);
    largest = std::max(largest, s.hand->size.y);
  }
  EXPECT_LT(smallest, largest) << "a press, again and again";
  EXPECT_TRUE(s.label->text.empty()) << "the start hint speaks before the run";

  s.f.Touch();
  s.f.h.Step();
  ASSERT_EQ(s.lesson->CurrentPhase(), TutorialHand::Phase::Showing);
  EXPECT_EQ(s.lesson->Obstacle(), s.wall) << "the pick-up before it is no obstacle";
  // First the pick-up in the closed lanes: close, the hand going left, and only that.
  s.f.h.Step(3);
  EXPECT_EQ(s.lesson->Shown(), TutorialHand::Drag::Close);
  EXPECT_EQ(s.label->text, s.lesson->CloseText);
  EXPECT_LT(StrokeTravel(s), -s.lesson->Sweep * 0.8f);
  for (int i = 0; i < 20 && s.f.player->Position().z < 1.2f; ++i) {
    s.f.h.Step();
    EXPECT_EQ(s.label->text, s.lesson->CloseText) << "at z " << s.f.player->Position().z;
  }
  // Once it is taken, the wall in the middle: spread, the hand going right.
  ASSERT_TRUE(s.f.RunUntil([&] { return s.lesson->Shown() == TutorialHand::Drag::Spread; }, 4));
  EXPECT_GT(s.f.player->Position().z, 1.2f);
  EXPECT_EQ(s.label->text, s.lesson->SpreadText);
  EXPECT_GT(StrokeTravel(s), s.lesson->Sweep * 0.8f);
  EXPECT_EQ(Store::GetInt(s.lesson->SeenKey, 0), 0);

  ASSERT_TRUE(s.f.RunUntil([&] { return !s.lesson->GetNode()->ActiveSelf(); }, 14));
  EXPECT_EQ(s.lesson->CurrentPhase(), TutorialHand::Phase::Gone);
  EXPECT_EQ(s.f.control->gameState, GameState::GAMEING);
  EXPECT_GT(s.f.player->Position().z, 6 + s.lesson->PassBy) << "gone once past the wall";
  EXPECT_EQ(Store::GetInt(s.lesson->SeenKey, 0), 1) << "and for good";
  EXPECT_EQ(Time::TimeScale(), 1) << "at full speed again";
}

// What each kind of piece asks of the legs.
TEST(TutorialHandTest, EachPieceAsksForTheDragThatGetsThroughIt) {
  using D = TutorialHand::Drag;
  struct Case {
    const char* name;
    std::vector<float> lanes;  // sideways place of each cube
    stilts::ColorTags color;
    D need;
    bool taken = false;
  };
  const stilts::ColorTags feet = stilts::ColorTags::Yellow, other = stilts::ColorTags::Red;
  const Case cases[] = {
      {"Stack of the feet's colour in the middle", {-0.3f, 0.3f}, feet, D::Close},
      {"Stack of the feet's colour out wide", {-1.2f, 1.2f}, feet, D::Spread},
      {"Stack of another colour in the middle", {-0.3f, 0.3f}, other, D::Spread},
      {"Wall in the middle", {-0.5f, 0, 0.5f}, other, D::Spread},
      {"Wall at the sides", {-1.2f, 1.2f}, other, D::Close},
      {"Wall on the left", {-1.2f}, other, D::Close},
      {"Wall across the road", {-1.5f, -1, -0.5f, 0, 0.5f, 1, 1.5f}, other, D::None},
      {"Stack taken already", {-0.3f, 0.3f}, feet, D::None, true},
  };
  LessonScene s;
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Named as the generator names its pieces: "Stack..." or "Wall...".
    std::string name = c.name[0] == 'S' ? "Stack" : "Wall";
    name += std::to_string(++n);
    Node* piece = s.f.scene->CreateNode(name);
    piece->SetPosition({0, 0, 30});
    piece->SetEulerAngles({0, 90, 0});  // turned: lanes are across the piece's own axis
    for (size_t i = 0; i < c.lanes.size(); ++i) {
      const Vec3 at = piece->Position() + piece->Right() * c.lanes[i];
      std::string cube = name;
      cube += std::to_string(i);
      s.f.Cube(piece, cube, at, c.taken ? stilts::Tags::None : stilts::Tags::Block, c.color);
    }
    EXPECT_EQ(s.lesson->Needs(*piece), c.need);
  }
}

// Just before the first wall the game slows down until the player drags; a
// player who never drags is not held there for ever.
TEST(TutorialHandTest, ItSlowsTheGameBeforeTheWallUntilThePlayerDrags) {
  for (bool drags : {true, false}) {
    SCOPED_TRACE(drags ? "a drag" : "no drag");
    LessonScene s;
    s.f.Touch();
    ASSERT_TRUE(s.f.RunUntil([&] { return s.lesson->Slowing(); }, 6));
    const float ahead = 6 - s.f.player->Position().z;
    EXPECT_LE(ahead, s.lesson->SlowBefore + 0.1f);
    EXPECT_GT(ahead, 0);
    s.f.h.StepSeconds(0.5f);
    EXPECT_NEAR(Time::TimeScale(), s.lesson->SlowScale, 0.01f) << "slowed right down";
    if (drags) {
      s.f.h.PointerDown({200, 700});
      s.f.h.PointerHold({320, 700}, 6);
      s.f.h.PointerUp({320, 700});
      s.f.h.StepSeconds(0.4f);  // the speed comes back over a quarter of a second
      EXPECT_EQ(Time::TimeScale(), 1) << "back to full speed after the drag";
      EXPECT_FALSE(s.lesson->Slowing());
      s.f.h.StepSeconds(1);
      EXPECT_EQ(Time::TimeScale(), 1) << "and it stays there";
    } else {
      // Slowed for SlowMost real seconds at the most, or until the wall is met.
      ASSERT_TRUE(s.f.RunUntil([&] { return !s.lesson->Slowing(); }, s.lesson->SlowMost + 1));
      EXPECT_EQ(Time::TimeScale(), 1);
    }
    ASSERT_TRUE(
        s.f.RunUntil([&] { return s.lesson->CurrentPhase() == TutorialHand::Phase::Gone; }, 10))
        << "the run goes on past the wall";
    EXPECT_EQ(Time::TimeScale(), 1);
  }
}

// The settings panel's pause is not undone by the lesson.
TEST(TutorialHandTest, APauseWhileSlowedStaysAPause) {
  LessonScene s;
  s.f.Touch();
  ASSERT_TRUE(s.f.RunUntil([&] { return s.lesson->Slowing(); }, 6));
  Time::SetTimeScale(0);
  s.f.h.Step(30);
  EXPECT_EQ(Time::TimeScale(), 0);
  Time::SetTimeScale(1);  // closed: the lesson takes it down again
  s.f.h.StepSeconds(0.5f);
  EXPECT_LT(Time::TimeScale(), 1);
  // Leaving the scene while slowed leaves the game at full speed.
  s.lesson->GetNode()->SetActive(false);
  EXPECT_EQ(Time::TimeScale(), 1);
}

TEST(TutorialHandTest, ItSpeaksThePlayersLanguage) {
  LessonScene s;
  Language::StaticChangeLanguage(6);
  s.f.Touch();
  bool spread = false, close = false;
  for (int i = 0; i < 60; ++i) {
    s.f.h.Step();
    // The literal texts are compared here, not SpreadText and CloseText, so the label must really
    // carry the translation for language 6.
    spread = spread || s.label->text == "向右拖动，张开双腿";
    close = close || s.label->text == "向左拖动，合拢双腿";
  }
  EXPECT_TRUE(spread);
  EXPECT_TRUE(close);
  // Puts back the 10 the first test uses, so the Chinese choice does not carry over to later
  // tests.
  Language::StaticChangeLanguage(10);
}

TEST(TutorialHandTest, OnlyUntilALevelIsWonAndOnlyUntilSeenToItsEnd) {
  struct Case {
    int level;
    bool seen, shown;
  };
  for (Case c : {Case{1, false, true}, Case{2, false, false}, Case{1, true, false}}) {
    SCOPED_TRACE(c.level);
    SCOPED_TRACE(c.seen);
    LessonScene s(c.level, 1, c.seen);
    s.f.h.Step();
    EXPECT_EQ(s.lesson->CurrentPhase() != TutorialHand::Phase::Gone, c.shown);
    EXPECT_EQ(s.lesson->GetNode()->ActiveSelf(), c.shown);
    // Only a first run is slowed down.
    s.f.Touch();
    bool slowed = false;
    for (int i = 0; i < 60 * 4; ++i) {
      s.f.h.Step();
      slowed = slowed || Time::TimeScale() < 1;
    }
    EXPECT_EQ(slowed, c.shown);
  }
}

TEST(TutorialHandTest, AFallBeforeTheWallLeavesItForNextTime) {
  LessonScene s(1, 6);  // too tall: the run ends at the wall
  s.f.Touch();
  ASSERT_TRUE(s.f.RunUntil([&] { return s.f.control->gameState == GameState::GAME_OVER; }, 6));
  s.f.h.StepSeconds(1);
  // Gone is also the phase after a passed wall; only the stored flag tells a finished lesson from
  // an interrupted one.
  EXPECT_EQ(s.lesson->CurrentPhase(), TutorialHand::Phase::Gone);
  EXPECT_EQ(Store::GetInt(s.lesson->SeenKey, 0), 0) << "not learnt: shown again next attempt";
}

TEST(TutorialHandTest, ItNeverTakesThePointer) {
  LessonScene s;
  // Aims at the centre of the hand, the point surest to hit it if the image did catch the pointer.
  const Rect r = s.hand->ScreenRect();
  EXPECT_FALSE(Widget::IsPointerOverControl({r.x + r.w / 2, r.y + r.h / 2}));
}

}  // namespace
