// The first-run lesson: a hand that presses, then shows the drag while the
// first obstacle comes near, then goes for good.
#include <gtest/gtest.h>

#include "common/Language.h"
#include "flow/LevelFixture.h"
#include "platform/services/Store.h"
#include "platform/widgets/Image.h"
#include "platform/widgets/Text.h"
#include "ui/TutorialHand.h"

using namespace platform;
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

TEST(TutorialHandTest, ItPressesUntilTheRunThenShowsBothDragsUntilTheWallIsPassed) {
  LessonScene s;
  // The language is set through a static call and not on this scene, so the test picks its own
  // instead of relying on what ran before.
  Language::StaticChangeLanguage(10);
  EXPECT_EQ(s.lesson->CurrentPhase(), TutorialHand::Phase::Waiting);
  // The limits start at opposite extremes, so the first sample replaces both; they end up
  // different only if the hand's height really changes.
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
  bool spread = false, close = false;
  // Same trick for the sideways motion: after the loop, right - left is the width the hand
  // covered.
  float left = 1e9f, right = -1e9f;
  for (int i = 0; i < 60; ++i) {
    s.f.h.Step();
    spread = spread || s.label->text == s.lesson->SpreadText;
    close = close || s.label->text == s.lesson->CloseText;
    left = std::min(left, s.hand->position.x);
    right = std::max(right, s.hand->position.x);
  }
  EXPECT_TRUE(spread);
  EXPECT_TRUE(close);
  // Positions are sampled once per step and can miss the exact turning points, hence the tenth of
  // tolerance.
  EXPECT_NEAR(right - left, s.lesson->Sweep, s.lesson->Sweep * 0.1f);
  // Having shown both drags is not enough to count as learnt; the flag is still 0 until the wall
  // is behind the player.
  EXPECT_EQ(Store::GetInt(s.lesson->SeenKey, 0), 0);

  // The lesson ends by switching its own node off, so that is what the run waits for. The game
  // must still be going at that point, which the state check below confirms.
  ASSERT_TRUE(s.f.RunUntil([&] { return !s.lesson->GetNode()->ActiveSelf(); }, 8));
  EXPECT_EQ(s.lesson->CurrentPhase(), TutorialHand::Phase::Gone);
  EXPECT_EQ(s.f.control->gameState, GameState::GAMEING);
  EXPECT_GT(s.f.player->Position().z, 6 + s.lesson->PassBy) << "gone once past the wall";
  EXPECT_EQ(Store::GetInt(s.lesson->SeenKey, 0), 1) << "and for good";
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
  // Only level 1 with no seen flag shows the hand. The other two cases change one condition each,
  // so either one alone is enough to hide it.
  for (Case c : {Case{1, false, true}, Case{2, false, false}, Case{1, true, false}}) {
    SCOPED_TRACE(c.level);
    SCOPED_TRACE(c.seen);
    LessonScene s(c.level, 1, c.seen);
    s.f.h.Step();
    EXPECT_EQ(s.lesson->CurrentPhase() != TutorialHand::Phase::Gone, c.shown);
    EXPECT_EQ(s.lesson->GetNode()->ActiveSelf(), c.shown);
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
