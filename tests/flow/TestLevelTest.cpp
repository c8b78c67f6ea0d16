// The small test track from its content file, played by scripted input from
// the first touch to a win (legs together) and to a loss (legs spread apart).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "flow/GameControl.h"
#include "game/BlockData.h"
#include "game/BlockList.h"
#include "platform/core/Node.h"
#include "platform/physics/RagdollController.h"
#include "platform/services/Log.h"
#include "support/Harness.h"
#include "ui/GameUI.h"

using namespace platform;
using stilts::BlockData;
using stilts::GameControl;
using stilts::GameState;
using stilts::GameUI;
using stilts::Tags;
using stilts::test::Harness;

namespace {

constexpr Vec2 kTouch{270, 700};

// Loading the scene and taking one step in the constructor comes first because Pairs()
// dereferences GameControl::Inst with no null check. Each test builds its own instance and then
// drives input through h.
struct TestLevel {
  Harness h;
  // Highest pair count sampled by Play after a frame. It stays 0 when Play runs no frame.
  int mostPairs = 0;

  TestLevel() {
    h.Rt().LoadSceneNow("TestLevel");
    h.Step();
  }
  // EndState stays at -1 while the game runs; the tests expect 1 after a win and 0 after a loss. A
  // null GameUI::Inst counts as not ended.
  bool Ended() const { return GameUI::Inst && GameUI::Inst->EndState != -1; }
  int Pairs() const { return GameControl::Inst->BlockListLeft->GetCubeNum(); }
  // The time limit is cut down to whole frames, and the loop leaves early once the game has ended.
  // Pairs are sampled after the step, so the ending frame counts too. A false result means the
  // time ran out first.
  bool Play(float seconds) {
    int frames = static_cast<int>(seconds / Harness::kFrame);
    for (int i = 0; i < frames && !Ended(); ++i) {
      h.Step();
      mostPairs = std::max(mostPairs, Pairs());
    }
    return Ended();
  }
  // Index of the first log line that starts with prefix, or -1.
  static int LineOf(const std::string& prefix) {
    // With start position 0, rfind can match only at the beginning of the text. The match is case
    // sensitive, which keeps "GameOver" apart from "Gameover True".
    const auto& lines = Log::Lines();
    for (size_t i = 0; i < lines.size(); ++i)
      if (lines[i].text.rfind(prefix, 0) == 0) return static_cast<int>(i);
    return -1;
  }
  // CompareTag yields a bool, so each child of Finish tagged "Untagged" adds 1 to the sum.
  int StepsUsed() {
    int n = 0;
    Node* finish = h.Find("Finish");
    for (int i = 0; i < finish->ChildCount(); ++i) n += finish->GetChild(i)->CompareTag("Untagged");
    return n;
  }
};

TEST(TestLevelTest, LegsTogetherCollectCrossTheWaterAndWinOnTheSteps) {
  TestLevel t;
  ASSERT_EQ(GameUI::GetLevel(), 1);
  // Press and release at one point make no drag, so the legs stay together.
  t.h.PointerDown(kTouch);
  t.h.PointerUp(kTouch);
  ASSERT_TRUE(t.Play(30));

  GameControl* gc = GameControl::Inst.Get();
  EXPECT_EQ(gc->gameState, GameState::GAME_PASS);
  EXPECT_EQ(GameUI::Inst->EndState, 1);
  EXPECT_GT(t.mostPairs, 1) << "the stacks were collected";
  EXPECT_EQ(t.Pairs(), 1);
  EXPECT_GT(gc->GameWinCount, 1);
  EXPECT_EQ(gc->GameWinCount, t.StepsUsed());

  int off = TestLevel::LineOf("Off the ground");
  int on = TestLevel::LineOf("On the ground");
  int pass = TestLevel::LineOf("GamePass");
  // A missing line gives -1, and any found line would then pass as later. LineOf returns the first
  // match, so on > off also rules out an "On the ground" line before the take-off.
  ASSERT_GE(off, 0);
  ASSERT_GT(on, off) << "back on ground after the water";
  EXPECT_NE(Log::Lines()[static_cast<size_t>(on)].text.find("  Road2  "), std::string::npos);
  ASSERT_GT(pass, on);
  EXPECT_TRUE(Log::Contains("GameWin  " + std::to_string(gc->GameWinCount)));
  EXPECT_TRUE(Log::Contains("Gameover True"));
  EXPECT_EQ(TestLevel::LineOf("GameOver"), -1);
  EXPECT_EQ(GameUI::GetLevel(), 2);
}

TEST(TestLevelTest, LegsSpreadMissTheStacksAndTheWallEndsIt) {
  TestLevel t;
  // A drag to the right that lets go while still moving: the legs drift fully apart.
  t.h.PointerDown({100, 700});
  // The ten moves run from x = 130 to x = 400 in steps of 30, ending at the release point.
  for (int i = 1; i <= 10; ++i) t.h.PointerHold({100.0f + 30.0f * static_cast<float>(i), 700});
  t.h.PointerUp({400, 700});
  ASSERT_TRUE(t.Play(30));

  GameControl* gc = GameControl::Inst.Get();
  EXPECT_EQ(gc->gameState, GameState::GAME_OVER);
  EXPECT_EQ(GameUI::Inst->EndState, 0);
  EXPECT_EQ(t.mostPairs, 1) << "the stacks passed between the feet";
  EXPECT_EQ(t.Pairs(), 0);
  EXPECT_GT(t.h.Find("ColumnR")->Position().x - t.h.Find("ColumnL")->Position().x, 2.0f);
  Node* wall = t.h.Find("WallA");
  int spent = 0;
  // Every child of WallA must carry a BlockData, since the result of GetComponent is dereferenced
  // unchecked.
  for (int i = 0; i < wall->ChildCount(); ++i)
    spent += wall->GetChild(i)->GetComponent<BlockData>()->Tag == Tags::None;
  EXPECT_GT(spent, 0) << "lost at the wall";
  EXPECT_EQ(TestLevel::LineOf("Off the ground"), -1) << "before the water";
  EXPECT_TRUE(Log::Contains("GameOver"));
  EXPECT_TRUE(Log::Contains("Gameover False"));
  EXPECT_EQ(TestLevel::LineOf("GamePass"), -1);
  auto* ragdoll = t.h.Find("Player")->GetComponent<RagdollController>();
  EXPECT_TRUE(ragdoll->IsLimp());
  EXPECT_EQ(GameUI::GetLevel(), 1);
}

}  // namespace
