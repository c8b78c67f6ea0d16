// What play tells its listeners: every cube picked up or knocked off with its
// place and colour, each pick-up and loss as a whole with the height after
// it and the cause, and each obstacle met.
#include <gtest/gtest.h>

#include <vector>

#include "flow/LevelFixture.h"
#include "game/BlockList.h"
#include "game/BlockPicker.h"
#include "game/GameEvents.h"
#include "platform/widgets/MeshShape.h"

using namespace platform;
using stilts::BlockData;
using stilts::ColorTags;
using stilts::GameEvent;
using stilts::GameEventKind;
using stilts::GameEventListener;
using stilts::GameEvents;
using stilts::GameState;
using stilts::LossCause;
using stilts::test::LevelFixture;
using stilts::test::LevelOptions;

namespace {

// Records the events raised during play, so that the tests can check their kinds, order, counts,
// heights, colours and causes. The recorder joins the listeners when it is built and leaves when
// it is destroyed, so no pointer to it stays registered after its scope. Tests create it after the
// level is set up, which keeps the set-up out of the record, and then run the level or call a
// picker. Events are kept in the order they were raised.
struct Recorder : GameEventListener {
  Recorder() { GameEvents::AddListener(this); }
  ~Recorder() { GameEvents::RemoveListener(this); }
  void OnGameEvent(const GameEvent& e) override { events.push_back(e); }
  int Count(GameEventKind k) const {
    int n = 0;
    for (const GameEvent& e : events) n += e.kind == k;
    return n;
  }
  // Searches from the newest event backwards and returns null if there is none of that kind. The
  // pointer leads into the vector, so it must not be used after another event is recorded or the
  // record is cleared.
  const GameEvent* Last(GameEventKind k) const {
    for (auto it = events.rbegin(); it != events.rend(); ++it)
      if (it->kind == k) return &*it;
    return nullptr;
  }
  std::vector<GameEvent> events;
};

// Reaches shapes at any depth of the group, so an event's colour can be traced back to it.
void Paint(Node* group, Color c) {
  for (MeshShape* m : group->GetComponentsInChildren<MeshShape>()) m->color = c;
}

TEST(GameEventsTest, APickUpTellsEachCubeWhereItWasThenThePairsAndTheHeight) {
  LevelFixture f;
  Node* stack = f.AddStack("Stack", 2.0f, 3);
  const Color gold{1, 0.8f, 0.1f, 1};
  Paint(stack, gold);
  std::vector<Vec3> places;
  // Taken before play, because a pick-up moves the cubes out of the group and into the columns.
  for (int i = 0; i < stack->ChildCount(); ++i) places.push_back(stack->GetChild(i)->Position());
  f.Start();
  Recorder r;
  f.Touch();
  ASSERT_TRUE(f.RunUntil([&] { return f.left->GetCubeNum() > 1; }, 3));

  // Three pairs make six cubes, and each is reported separately.
  EXPECT_EQ(r.Count(GameEventKind::CubePicked), 6);
  for (const GameEvent& e : r.events) {
    if (e.kind != GameEventKind::CubePicked) continue;
    EXPECT_EQ(e.color, gold);
    bool known = false;
    // Any recorded place will do, since the order in which the cubes are reported is not fixed
    // here.
    for (Vec3 p : places) known = known || Vec3::Distance(p, e.position) < 1e-3f;
    EXPECT_TRUE(known) << "told where the cube lay on the track";
  }
  ASSERT_EQ(r.Count(GameEventKind::PairsPicked), 1);
  const GameEvent* done = r.Last(GameEventKind::PairsPicked);
  EXPECT_EQ(done->count, 3);
  // The height is that of a column after the pick-up: 1 + 3 = 4.
  EXPECT_EQ(done->height, 4);
  EXPECT_EQ(r.events.back().kind, GameEventKind::PairsPicked) << "after its cubes";
  EXPECT_EQ(r.Count(GameEventKind::CubeKnocked), 0);
}

TEST(GameEventsTest, AnObstacleIsMetThenItsCubesAndPairsAreLost) {
  LevelFixture f;
  f.AddStack("Stack", 1.5f, 2);
  Node* wall = f.AddWall("Wall", 5, 1);
  const Color red{0.9f, 0.1f, 0.1f, 1};
  Paint(wall, red);
  f.Start();
  Recorder r;
  f.Touch();
  ASSERT_TRUE(f.RunUntil([&] { return f.left->GetCubeNum() == 3; }, 3));
  // Drops the pick-up events, so that the first event left is the meeting with the wall.
  r.events.clear();
  ASSERT_TRUE(f.RunUntil([&] { return f.left->GetCubeNum() == 2; }, 3));

  ASSERT_GE(r.Count(GameEventKind::ObstacleHit), 1);
  EXPECT_EQ(r.events.front().kind, GameEventKind::ObstacleHit);
  EXPECT_EQ(r.events.front().color, red);
  // For an obstacle the count is its height in the lane, here a single row.
  EXPECT_EQ(r.events.front().count, 1);
  EXPECT_EQ(r.Count(GameEventKind::CubeKnocked), 2) << "one cube from each column";
  const GameEvent* lost = r.Last(GameEventKind::PairsLost);
  ASSERT_NE(lost, nullptr);
  // The count is in pairs, so the two cubes above make one, and the height falls from 3 to 2.
  EXPECT_EQ(lost->count, 1);
  EXPECT_EQ(lost->height, 2);
  EXPECT_EQ(lost->cause, LossCause::Obstacle);
}

TEST(GameEventsTest, EachLossNamesItsCause) {
  // Water: each ground check over it.
  {
    LevelFixture f{[] {
      LevelOptions o;
      o.road = false;
      return o;
    }()};
    // The water surface is at y 0 and the top of the bed at -0.3, so a ground check meets the
    // water first.
    f.AddBox("Sea", {0, -0.5f, 20}, {8, 1, 60}, "Water");
    f.AddBox("Bed", {0, -0.8f, 20}, {8, 1, 60});
    f.Start();
    f.GrowColumns(3);
    Recorder r;
    f.pickerL->CheckGround();
    const GameEvent* lost = r.Last(GameEventKind::PairsLost);
    ASSERT_NE(lost, nullptr);
    EXPECT_EQ(lost->cause, LossCause::Water);
    // One check takes one of the three pairs.
    EXPECT_EQ(lost->height, 2);
    EXPECT_EQ(r.Count(GameEventKind::WaterShed), 1);
  }
  // The finish: one pair a step, none at the winning step.
  {
    LevelFixture f;
    f.AddFinishSteps(3, 4);
    f.Start();
    f.GrowColumns(3);
    Recorder r;
    f.Touch();
    ASSERT_TRUE(f.RunUntil([&] { return f.control->gameState == GameState::GAME_PASS; }, 6));
    // Three cubes a column pay for two steps; the third is met with the last cube and wins without
    // taking it.
    EXPECT_EQ(r.Count(GameEventKind::PairsLost), 2);
    for (const GameEvent& e : r.events)
      if (e.kind == GameEventKind::PairsLost || e.kind == GameEventKind::CubeKnocked) {
        EXPECT_EQ(e.cause, LossCause::FinishStep);
      }
    EXPECT_EQ(r.Last(GameEventKind::PairsLost)->height, 1);
    // Each step that takes a pair tells how many steps are reached; the top one wins.
    std::vector<int> steps;
    for (const GameEvent& e : r.events)
      if (e.kind == GameEventKind::StepReached) steps.push_back(e.count);
    // The winning step is missing here, because it is reported as Won instead.
    EXPECT_EQ(steps, (std::vector<int>{1, 2}));
    EXPECT_EQ(r.Count(GameEventKind::Won), 1);
    EXPECT_EQ(r.Count(GameEventKind::Fell), 0);
  }
}

TEST(GameEventsTest, AWallTallerThanTheColumnsTakesEverything) {
  LevelFixture f;
  f.AddWall("Wall", 3, 3);
  f.Start();
  Recorder r;
  f.Touch();
  ASSERT_TRUE(f.RunUntil([&] { return f.control->gameState == GameState::GAME_OVER; }, 4));
  EXPECT_GE(r.Count(GameEventKind::ObstacleHit), 1);
  const GameEvent* lost = r.Last(GameEventKind::PairsLost);
  ASSERT_NE(lost, nullptr);
  // The loss is limited to what the columns held: the wall has three rows, but there was one pair
  // to lose.
  EXPECT_EQ(lost->count, 1);
  EXPECT_EQ(lost->height, 0);
  EXPECT_EQ(r.Count(GameEventKind::CubeKnocked), 2);
}

TEST(GameEventsTest, ListenersJoinOnceAndLeave) {
  // Compared with the count at the start, so listeners that were already registered do not disturb
  // the result.
  const size_t before = GameEvents::ListenerCount();
  {
    Recorder r;
    GameEvents::AddListener(&r);  // a second add changes nothing
    EXPECT_EQ(GameEvents::ListenerCount(), before + 1);
    GameEvent e;
    e.kind = GameEventKind::CoinsCredited;
    e.count = 5;
    GameEvents::Raise(e);
    // One delivery despite two registrations.
    ASSERT_EQ(r.events.size(), 1u);
    EXPECT_EQ(r.events[0].count, 5);
  }
  // Leaving the block destroyed the recorder, and a single removal was enough although it was
  // added twice.
  EXPECT_EQ(GameEvents::ListenerCount(), before);
}

}  // namespace
