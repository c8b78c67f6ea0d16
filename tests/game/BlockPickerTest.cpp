// A foot: pick-up pairing, obstacles, water and ground checks, finish steps,
// and which contacts count in which state of the attempt.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "flow/LevelFixture.h"
#include "game/BlockData.h"
#include "game/BlockList.h"
#include "game/BlockPicker.h"
#include "game/CustomTags.h"
#include "platform/core/Layers.h"
#include "platform/core/Node.h"
#include "platform/core/Runtime.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/services/Log.h"
#include "support/Numbered.h"

using namespace platform;
using stilts::BlockData;
using stilts::BlockList;
using stilts::BlockPicker;
using stilts::ColorTags;
using stilts::CustomTags;
using stilts::GameState;
using stilts::PLAYER_MOVE_STATE;
using stilts::Tags;
using stilts::test::LevelFixture;
using stilts::test::LevelOptions;

namespace {

// Exercises a picker both by calling its methods directly and by playing the scene on the virtual
// clock after a touch. A LevelFixture supplies the road, the runner and two columns of one cube
// each, and tests add groups, walls, water or steps to it and start it. Results are read from the
// columns' cube counts, the blocks' tags, the play counts of the animations, the attempt's state
// and the log. The log gathers lines across calls, so it is cleared just before a step whose lines
// are to be counted or matched. Cubes come and go in pairs, so both columns should stay equally
// tall.
constexpr float kEps = 1e-3f;

// Gives the collider that OnTriggerEnter takes, so a contact can be delivered by hand without
// moving the runner to the block. The block must have a collider, as the fixture's cubes do.
Collider& ColliderOf(BlockData* b) {
  return *b->GetNode()->GetComponent<Collider>();
}

// Four decimals, so positions can be matched as exact text in a log line: {0.5, 0, 0} becomes
// (0.5000, 0.0000, 0.0000).
std::string Pos4(Vec3 v) {
  char buf[128];
  std::snprintf(buf, sizeof buf, "(%.4f, %.4f, %.4f)", v.x, v.y, v.z);
  return buf;
}

// True for an empty list, whichever value is asked for. Each item must carry a Rigidbody, since
// the result of the lookup is used unchecked.
bool AllKinematic(BlockList* list, bool value) {
  for (BlockData* b : list->Items())
    if (b->GetNode()->GetComponent<Rigidbody>()->IsKinematic() != value) return false;
  return true;
}

// Counts the error lines the log holds now, so a test that wants only the errors of one call
// clears the log first.
int Errors() {
  int n = 0;
  for (const LogLine& l : Log::Lines()) n += l.level == LogLevel::Error;
  return n;
}

// --- pick-ups

TEST(BlockPickerTest, WalkingIntoAPairPutsOneCubeIntoEachColumn) {
  LevelFixture f;
  Node* stack = f.AddStack("Stack1", 2.0f, 1);
  f.Start();
  f.Touch();
  // At 3 units a second the stack at z = 2 is reached in under a second; the limit of 3 seconds
  // only ends a run that fails.
  ASSERT_TRUE(f.RunUntil([&] { return f.left->GetCubeNum() > 1; }, 3));
  f.h.StepSeconds(0.7f);

  EXPECT_EQ(f.left->GetCubeNum(), 2);
  EXPECT_EQ(f.right->GetCubeNum(), 2);
  EXPECT_EQ(stack->ChildCount(), 0) << "both cubes left their group";
  for (BlockList* list : {f.left, f.right}) {
    // Items run from the top of the column down, so a cube just pushed is the last one.
    BlockData* bottom = list->Items().back();
    EXPECT_EQ(bottom->Tag, Tags::None);
    EXPECT_EQ(bottom->GetNode()->Parent(), list->GetNode());
    EXPECT_NEAR(bottom->GetNode()->Position().y, 0.0f, 0.05f) << "the new bottom is on the road";
  }
  EXPECT_EQ(f.anim->PlayCount("Jump"), 1) << "the second foot found the cubes disarmed";
  // Two cubes a column pick the second zoom step.
  EXPECT_NEAR(f.camera->PositionZoom.y, f.camera->Zooms[1].Position.y, kEps);
  EXPECT_EQ(Errors(), 0);
}

TEST(BlockPickerTest, OneContactTakesEveryPairOfTheGroup) {
  LevelFixture f;
  f.AddStack("Stack3", 2.0f, 3);
  f.Start();
  f.Touch();
  ASSERT_TRUE(f.RunUntil([&] { return f.left->GetCubeNum() > 1; }, 3));
  // RunUntil returns on the first frame with a taller column, so 4 = 1 + 3 here shows the whole
  // group was taken at once and not over several frames.
  EXPECT_EQ(f.left->GetCubeNum(), 4) << "all three pairs in one contact";
  EXPECT_EQ(f.right->GetCubeNum(), 4);
  f.h.StepSeconds(1.0f);
  EXPECT_EQ(f.left->GetCubeNum(), 4) << "later contacts with the same group take nothing";
  EXPECT_EQ(f.anim->PlayCount("Jump"), 1);
}

// A started scene with one pick-up pair ahead of a runner that stands still, as nobody has touched
// the screen. partnerShift moves only the right cube, and only along the track. Pieces added
// afterwards have missed the first frame and need a step of their own.
struct PairScene {
  LevelFixture f;
  Node* stack = nullptr;
  BlockData* laneL = nullptr;  // in the left foot's lane
  BlockData* laneR = nullptr;  // in the right foot's lane
  explicit PairScene(float partnerShift = 0, const std::string& group = "Stack") {
    stack = f.scene->CreateNode(group);
    laneL = f.Cube(stack, "L", {-0.5f, 0, 2}, Tags::Block, ColorTags::Yellow);
    laneR = f.Cube(stack, "R", {0.5f, 0, 2 + partnerShift}, Tags::Block, ColorTags::Yellow);
    f.Start();
  }
};

TEST(BlockPickerTest, PartnersAreCubesAsFarFromTheRightColumnAsTheLaneCubeFromTheLeft) {
  struct Case {
    float shift;
    bool paired;
  };
  // The left cube is 2 units ahead of its column and the right one 2 + shift ahead of its own. A
  // difference of 0.009 still pairs them and 0.02 does not, so the tolerance lies between the two.
  for (Case k : {Case{0, true}, Case{0.009f, true}, Case{0.02f, false}}) {
    SCOPED_TRACE(k.shift);
    PairScene p(k.shift);
    Log::Clear();
    // Read before the call, because the expected error line quotes where the columns stood at that
    // moment.
    Vec3 leftAt = p.f.columnL->Position(), rightAt = p.f.columnR->Position();
    p.f.pickerL->PushItem(p.laneL);
    EXPECT_EQ(p.laneL->Tag, Tags::None);
    // The touched cube is disarmed and leaves its group in both cases. Without a partner it joins
    // no column and ends up with no parent at all.
    EXPECT_EQ(p.laneL->GetNode()->Parent(), k.paired ? p.f.columnL : nullptr);
    if (k.paired) {
      EXPECT_EQ(p.f.left->Items().back(), p.laneL);
      EXPECT_EQ(p.f.right->Items().back(), p.laneR);
      EXPECT_EQ(Errors(), 0);
    } else {
      EXPECT_EQ(p.f.left->GetCubeNum(), 1);
      EXPECT_EQ(p.f.right->GetCubeNum(), 1);
      EXPECT_EQ(p.laneR->Tag, Tags::Block) << "no partner: it stays armed in its group";
      EXPECT_EQ(p.laneR->GetNode()->Parent(), p.stack);
      // Matched as exact text, spacing included; nothing follows rightItems because no partner was
      // found.
      std::string line = "PushItem  leftItems: L   rightItems:   " + Pos4(leftAt) + Pos4(rightAt);
      EXPECT_TRUE(Log::Contains(line)) << "expected: " << line;
      EXPECT_EQ(Errors(), 1);
    }
  }
}

TEST(BlockPickerTest, LaneCubesGoLeftWhicheverFootTouches) {
  PairScene p;
  // The pair ends up crossed: the cube in the touching foot's lane goes to the left column and its
  // partner to the right one, even when the right foot touches.
  p.f.pickerR->PushItem(p.laneR);
  EXPECT_EQ(p.f.left->Items().back(), p.laneR);
  EXPECT_EQ(p.f.right->Items().back(), p.laneL);
}

TEST(BlockPickerTest, GroupIsFoundOneLevelUpAndLooseCubesAreRefused) {
  // A cube one level below its "Stack": the group is the grandparent.
  {
    LevelFixture f;
    Node* stack = f.scene->CreateNode("Stack7");
    Node* row = f.scene->CreateNode("Row", stack);
    BlockData* l = f.Cube(row, "L", {-0.5f, 0, 2}, Tags::Block, ColorTags::Yellow);
    // Hangs directly under the group while the touched cube sits one level deeper, so the search
    // has to gather cubes at both depths.
    BlockData* r = f.Cube(stack, "R", {0.5f, 0, 2}, Tags::Block, ColorTags::Yellow);
    f.Start();
    f.pickerL->PushItem(l);
    EXPECT_EQ(f.left->Items().back(), l);
    EXPECT_EQ(f.right->Items().back(), r);
  }
  // No parent: an error line and no change.
  {
    LevelFixture f;
    BlockData* l = f.Cube(nullptr, "Lonely", {-0.5f, 0, 2}, Tags::Block, ColorTags::Yellow);
    f.Start();
    Log::Clear();
    f.pickerL->PushItem(l);
    EXPECT_TRUE(Log::Contains("Lonely 没有父类Stack"));
    EXPECT_EQ(l->Tag, Tags::Block);
    EXPECT_EQ(f.left->GetCubeNum(), 1);
  }
  // A parent without "Stack" and no grandparent: abandoned quietly.
  {
    LevelFixture f;
    Node* heap = f.scene->CreateNode("Heap");
    BlockData* l = f.Cube(heap, "L", {-0.5f, 0, 2}, Tags::Block, ColorTags::Yellow);
    f.Start();
    Log::Clear();
    f.pickerL->PushItem(l);
    EXPECT_EQ(l->Tag, Tags::Block);
    EXPECT_EQ(l->GetNode()->Parent(), heap);
    EXPECT_EQ(Errors(), 0);
  }
}

TEST(BlockPickerTest, WithoutRayMarkersNothingIsInTheLaneAndBothColumnsGetAnEmptyPush) {
  PairScene p;
  // Done after the start, since the fixture leaves RayList alone and only creates the marker nodes
  // under the picker.
  p.f.pickerL->RayList.clear();
  Log::Clear();
  p.f.pickerL->PushItem(p.laneL);
  EXPECT_EQ(p.laneL->Tag, Tags::Block);
  EXPECT_EQ(p.laneR->Tag, Tags::Block);
  EXPECT_EQ(p.f.left->GetCubeNum(), 1);
  // The first cube is built non-kinematic, so finding it kinematic shows that the push reached the
  // column although it brought no cubes.
  EXPECT_TRUE(AllKinematic(p.f.left, true)) << "the empty push re-sends the column's cubes";
  EXPECT_EQ(Errors(), 0);
}

TEST(BlockPickerTest, ContactsCountInEveryStateButTheTwoEnds) {
  struct Case {
    GameState state;
    bool handled;
    bool zooms;
  };
  // GAME_END_ING tells the two flags apart: cubes, walls and steps still count there, but the
  // camera keeps its zoom.
  const Case cases[] = {{GameState::GAMEING, true, true},
                        {GameState::GAME_END_ING, true, false},
                        {GameState::GAME_OVER, false, false},
                        {GameState::GAME_PASS, false, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(static_cast<int>(k.state));
    PairScene p;
    Node* group = p.f.scene->CreateNode("Obstacle");
    BlockData* wall = p.f.Cube(group, "Wall", {-0.5f, 0, 4}, Tags::Block, ColorTags::Red);
    BlockData* step = p.f.Cube(nullptr, "Step", {0, 0, 6}, Tags::End, ColorTags::None);
    // The wall and the step were created after the scene had started, so they get a frame before
    // any contact is delivered.
    p.f.h.Step();
    p.f.control->gameState = k.state;
    p.f.pickerL->OnTriggerEnter(ColliderOf(p.laneL));
    EXPECT_EQ(p.f.left->GetCubeNum(), k.handled ? 2 : 1);
    p.f.h.StepSeconds(0.7f);
    EXPECT_NEAR(p.f.camera->PositionZoom.y, k.zooms ? p.f.camera->Zooms[1].Position.y : 0, kEps);

    // The order matters. The pick-up makes two cubes a column and the wall takes one, so the
    // attempt is still alive when the step is met; against a single cube the wall would end it and
    // the step would not count.
    p.f.pickerL->OnTriggerEnter(ColliderOf(wall));
    EXPECT_EQ(wall->Tag, k.handled ? Tags::None : Tags::Block);
    p.f.pickerL->OnTriggerEnter(ColliderOf(step));
    // For a step the sign of being spent is the node's tag string, not the Tag field checked on
    // the wall above.
    EXPECT_EQ(step->GetNode()->Tag(), k.handled ? "Untagged" : CustomTags::End);
    EXPECT_EQ(p.f.control->GameWinCount, k.handled ? 1 : 0);
  }
}

// --- obstacles

TEST(BlockPickerTest, ObstacleCostsItsHeightInTheLaneOrTheWholeColumn) {
  struct Case {
    int rows, columns;
    int remaining;
    bool lost;
  };
  // What remains is columns minus rows, and equal height already loses: 5 cubes against 3 rows
  // leave 2, while 3 against 3 leave none and end the attempt.
  const Case cases[] = {{1, 3, 2, false}, {3, 5, 2, false}, {3, 3, 0, true}, {2, 2, 0, true}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.rows << " rows against " << k.columns);
    LevelFixture f;
    Node* wall = f.AddWall("Wall", 3, k.rows);
    f.Start();
    f.GrowColumns(k.columns);
    ASSERT_EQ(f.left->GetCubeNum(), k.columns);
    std::vector<BlockData*> before = f.left->Items();
    // Taken after the columns have grown, so that only dips caused by the wall are counted. A lost
    // attempt plays none.
    int downs = f.anim->PlayCount("Down");

    // AddWall creates the left cube of the lowest row first, so child 0 is the one in the left
    // foot's lane.
    BlockData* lowest = wall->GetChild(0)->GetComponent<BlockData>();
    f.pickerL->OnTriggerEnter(ColliderOf(lowest));
    EXPECT_EQ(f.left->GetCubeNum(), k.remaining);
    EXPECT_EQ(f.right->GetCubeNum(), k.remaining);
    EXPECT_EQ(f.control->gameState, k.lost ? GameState::GAME_OVER : GameState::GAMEING);
    EXPECT_EQ(f.anim->PlayCount("Down") - downs, k.lost ? 0 : 1);
    // With the top cube at index 0, the cubes lost are the lowest ones: 5 cubes with 2 remaining
    // lose indexes 2, 3 and 4.
    for (size_t i = static_cast<size_t>(k.remaining); i < before.size(); ++i) {
      EXPECT_EQ(before[i]->GetNode()->Tag(), CustomTags::Destroy);
      EXPECT_EQ(before[i]->GetNode()->Parent(), nullptr);
    }
    // The loop covers the right lane as well: one foot's contact spends both sides, so the other
    // foot does not pay for the same wall again.
    for (int i = 0; i < wall->ChildCount(); ++i)
      EXPECT_EQ(wall->GetChild(i)->GetComponent<BlockData>()->Tag, Tags::None)
          << "every row met by the lane is spent";
  }
}

TEST(BlockPickerTest, WallCountsOneBlockPerRowInTheLane) {
  LevelFixture f;
  Node* g = f.scene->CreateNode("Obstacle");
  // Lane rows at 0, 0.5 (two blocks at that height, one worth 3) and 1.0;
  // beside the lane a block higher than all of them.
  BlockData* base = f.Cube(g, "base", {-0.5f, 0, 3}, Tags::Block, ColorTags::Red, true, true, 1);
  BlockData* mid = f.Cube(g, "mid", {-0.5f, 0.5f, 3}, Tags::Block, ColorTags::Red, true, true, 3);
  BlockData* twin = f.Cube(g, "twin", {-0.6f, 0.5f, 3}, Tags::Block, ColorTags::Red, true, true, 5);
  BlockData* top = f.Cube(g, "top", {-0.5f, 1.0f, 3}, Tags::Block, ColorTags::Red, true, true, 2);
  BlockData* side = f.Cube(g, "side", {0.5f, 1.5f, 3}, Tags::Block, ColorTags::Red, true, true, 1);
  f.Start();

  // twin shares mid's height and adds nothing: counting its 5 would give 11. It is disarmed all
  // the same, so it cannot be charged later.
  int num = f.pickerL->CollideObstacle(base);
  // base 1, then the first block of the 0.5 row (mid, 3), then top 2.
  EXPECT_EQ(num, 1 + 3 + 2);
  for (BlockData* b : {base, mid, twin, top}) EXPECT_EQ(b->Tag, Tags::None);
  EXPECT_EQ(side->Tag, Tags::Block) << "out of the lane and above it: still armed";
  EXPECT_EQ(f.pickerR->CollideObstacle(side), 1) << "the other foot can still meet it";

  BlockData* loose =
      f.Cube(nullptr, "loose", {-0.5f, 0, 8}, Tags::Block, ColorTags::Red, true, true, 2);
  // With no group there are no rows to gather, and the cost is the block's own CubeNum.
  EXPECT_EQ(f.pickerL->CollideObstacle(loose), 2);
  EXPECT_EQ(loose->Tag, Tags::Block) << "a block without a group is not disarmed";
}

TEST(BlockPickerTest, RunningIntoALowWallCostsAPairAndDips) {
  LevelFixture f;
  f.AddStack("Stack", 1.5f, 2);
  f.AddWall("Wall", 5, 1);
  f.Start();
  f.Touch();
  // Both pairs arrive in one contact, so the count goes from 1 to 3 without stopping at 2. The 2
  // awaited next can therefore only come from the wall.
  ASSERT_TRUE(f.RunUntil([&] { return f.left->GetCubeNum() == 3; }, 3));
  ASSERT_TRUE(f.RunUntil([&] { return f.left->GetCubeNum() == 2; }, 3));
  EXPECT_EQ(f.right->GetCubeNum(), 2);
  EXPECT_EQ(f.anim->PlayCount("Down"), 1);
  // Time for the runner to get past the wall, during which the other foot must not take a second
  // pair.
  f.h.StepSeconds(1);
  EXPECT_EQ(f.control->gameState, GameState::GAMEING);
  EXPECT_EQ(f.left->GetCubeNum(), 2);
}

// --- water and ground

struct WaterScene {
  // The fixture builds its scene in its constructor, so the road has to be switched off in the
  // options passed to it; changing opt later would have no effect on it.
  LevelFixture f{[] {
    LevelOptions o;
    o.road = false;
    return o;
  }()};
  Node* water = nullptr;
  Node* road = nullptr;
  explicit WaterScene(int columns) {
    // The water's top is at -0.5 + 0.5 = 0 and the road's at -0.8 + 0.5 = -0.3. A ray going down
    // meets the water first, and finds the road only once the water is inactive.
    water = f.AddBox("Sea", {0, -0.5f, 20}, {8, 1, 60}, "Water");
    road = f.AddBox("Road", {0, -0.8f, 20}, {8, 1, 60});
    f.Start();
    f.GrowColumns(columns);
  }
};

TEST(BlockPickerTest, OverWaterEveryCheckOfEitherFootDropsOnePair) {
  WaterScene w(4);
  Log::Clear();
  BlockPicker* order[] = {w.f.pickerL, w.f.pickerR, w.f.pickerL, w.f.pickerR};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    order[i]->CheckGround();
    EXPECT_EQ(Log::Count("Off the ground"), i + 1);
    EXPECT_EQ(w.f.left->GetCubeNum(), 3 - i);
    EXPECT_EQ(w.f.right->GetCubeNum(), 3 - i);
    // On the fourth pass the lists are empty, so both kinematic checks hold by themselves, while
    // GetBottomY must still give the height of the last ground.
    EXPECT_TRUE(AllKinematic(w.f.left, true));
    EXPECT_TRUE(AllKinematic(w.f.right, true));
    EXPECT_NEAR(w.f.left->GetBottomY(), 0.0f, 0.02f) << "held at the last ground";
  }
  // Four checks take 4 cubes down to 0, but the last one ends the attempt instead of playing a
  // dip.
  EXPECT_EQ(w.f.anim->PlayCount("Down"), 3);
  EXPECT_EQ(w.f.control->gameState, GameState::GAME_OVER);
  EXPECT_EQ(Log::Count("GameOver"), 1);
}

TEST(BlockPickerTest, BackOnGroundTheColumnsAreReleasedWithALogLine) {
  WaterScene w(4);
  w.f.pickerL->CheckGround();
  w.f.pickerL->CheckGround();
  ASSERT_EQ(w.f.left->GetCubeNum(), 2);
  w.water->SetActive(false);
  Log::Clear();

  // Top and bottom are read before the check, which raises the column; the log line is built from
  // the old top.
  Vec3 top = w.f.left->GetTop();
  float bottom = w.f.left->GetBottomY();
  w.f.pickerL->CheckGround();

  Vec3 origin = top + BlockData::BottomVertex[0];
  std::string prefix = "On the ground0 Origin: " + ToString(origin) +
                       ", Dir: " + ToString(Vec3{0, -1, 0}) + "  Road  ";
  ASSERT_EQ(Log::Lines().size(), 1u);
  const std::string& line = Log::Lines()[0].text;
  // Only the text before the distance is matched exactly. The number after it is parsed and
  // compared with a tolerance, so its count of decimals does not matter.
  ASSERT_EQ(line.rfind(prefix, 0), 0u) << line;
  float distance = std::strtof(line.c_str() + prefix.size(), nullptr);
  // The road's top is at -0.3, so the ray travels origin.y - (-0.3).
  EXPECT_NEAR(distance, origin.y + 0.3f, kEps);
  EXPECT_EQ(w.f.left->GetCubeNum(), 2);
  // The release lifts the column by 0.1 as it makes the cubes non-kinematic, and no frame has run
  // yet for them to fall.
  EXPECT_NEAR(w.f.left->GetBottomY(), bottom + 0.1f, kEps);
  EXPECT_TRUE(AllKinematic(w.f.left, false));
  EXPECT_TRUE(AllKinematic(w.f.right, false));

  w.f.pickerL->CheckGround();
  EXPECT_EQ(Log::Lines().size(), 1u) << "already on ground: nothing to say";
}

TEST(BlockPickerTest, AColumnOnFlatGroundIsHeldAtTwentyCubes) {
  LevelFixture f;
  f.Start();
  // Stack both columns to 21 cubes, frozen, the bottom on the road.
  for (auto [list, first] : {std::pair{f.left, f.initL}, std::pair{f.right, f.initR}}) {
    Vec3 at = list->GetNode()->Position();
    first->GetNode()->GetComponent<Rigidbody>()->SetIsKinematic(true);
    // The first cube becomes the top at y = 10. The loop then adds cubes from 9.5 down to 0,
    // because InitAddItem puts each new one at the bottom end of the list.
    first->GetNode()->SetPosition({at.x, 10, at.z});
    for (int k = 19; k >= 0; --k) {
      BlockData* b = f.Cube(list->GetNode(), stilts::test::Numbered("c", k),
                            {at.x, 0.5f * static_cast<float>(k), at.z}, Tags::None,
                            ColorTags::Yellow, false, true);
      list->InitAddItem(b);
    }
  }
  f.h.Step(2);
  ASSERT_EQ(f.left->GetCubeNum(), 21);
  Log::Clear();
  f.pickerL->CheckGround();
  EXPECT_TRUE(Log::Contains("Off the ground")) << "10.1 below the top is too far";
  EXPECT_EQ(f.left->GetCubeNum(), 20);
  EXPECT_EQ(f.right->GetCubeNum(), 20);
  // The column comes down by the cube it lost: the top of 20 cubes is at 19 * 0.5 = 9.5, which
  // brings the road within reach of the next check.
  EXPECT_NEAR(f.left->GetTopY(), 9.5f, kEps);

  f.pickerL->CheckGround();
  ASSERT_EQ(Log::Lines().size(), 2u);
  EXPECT_EQ(Log::Lines()[1].text.rfind("On the ground0 ", 0), 0u);
  EXPECT_EQ(f.left->GetCubeNum(), 20);
}

TEST(BlockPickerTest, GroundChecksFollowTheTravelOfTheFoot) {
  LevelFixture f{[] {
    LevelOptions o;
    o.road = false;
    // Becomes each picker's CubeInterval, the travel between two ground checks. With both feet
    // checking once a unit, eight pairs last about four units.
    o.cubeInterval = 1.0f;
    return o;
  }()};
  f.AddBox("Sea", {0, -0.5f, 20}, {8, 1, 60}, "Water");
  f.Start();
  f.GrowColumns(8);
  Log::Clear();
  f.Touch();
  // Each foot checks once per unit of travel; each check costs a pair.
  ASSERT_TRUE(f.RunUntil([&] { return Log::Count("Off the ground") >= 2; }, 3));
  float travelled = f.pickerL->GetNode()->Position().z;
  // Two log lines are one check by each foot. The loose bound shows that the checks waited for
  // travel and did not fire at the start.
  EXPECT_GT(travelled, 0.5f);
  EXPECT_EQ(f.left->GetCubeNum(), 8 - Log::Count("Off the ground"));
  ASSERT_TRUE(f.RunUntil([&] { return f.control->gameState == GameState::GAME_OVER; }, 10));
  EXPECT_EQ(Log::Count("Off the ground"), 8);
  EXPECT_EQ(f.left->GetCubeNum(), 0);
  EXPECT_EQ(f.mover->_stPlayer, PLAYER_MOVE_STATE::OVER);
  f.h.StepSeconds(1);
  EXPECT_EQ(Log::Count("Off the ground"), 8) << "no checks once the attempt is over";
}

// --- finish steps

TEST(BlockPickerTest, FinishStepsSpendAPairEachAndTheLastCubeWins) {
  LevelFixture f;
  std::vector<BlockData*> steps = f.AddFinishSteps(3, 4);
  f.Start();
  f.GrowColumns(3);
  f.Touch();
  ASSERT_TRUE(f.RunUntil([&] { return f.control->gameState == GameState::GAME_PASS; }, 6));
  // The first two steps take the columns from 3 cubes to 2 and then 1. The third is counted too,
  // but with one cube left it wins and that cube is kept.
  EXPECT_EQ(f.control->GameWinCount, 3);
  EXPECT_EQ(f.left->GetCubeNum(), 1);
  EXPECT_EQ(f.right->GetCubeNum(), 1);
  EXPECT_TRUE(Log::Contains("GameWin  3"));
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(steps[static_cast<size_t>(i)]->GetNode()->Tag(), "Untagged");
  EXPECT_EQ(steps[3]->GetNode()->Tag(), CustomTags::End) << "never reached after the win";
  EXPECT_EQ(f.ui->EndState, 1);
  EXPECT_EQ(f.mover->_stPlayer, PLAYER_MOVE_STATE::OVER);
}

// A column taken down while its partner still runs (as when a scene goes):
// every use of the columns' handles is checked, none is followed stale.
TEST(BlockPickerTest, AColumnThatIsGoneIsNeverReachedThroughItsHandle) {
  LevelFixture f;
  Node* stack = f.AddStack("Stack1", 4.0f, 1);
  f.Start();
  f.GrowColumns(3);
  const int right = f.right->GetCubeNum();
  Runtime::Current().Destroy(f.columnL);
  // Lets the destruction take effect. From here on f.left and f.columnL are plain pointers to
  // something gone and must not be used; only the handles in the controller can tell.
  f.h.Step();
  ASSERT_FALSE(f.control->BlockListLeft) << "the handle reads as gone";
  ASSERT_TRUE(f.control->BlockListRight);
  BlockPicker* picker = f.pickerR;  // under the column still standing
  // Each of the following calls concerns both columns, so with one handle empty it has to leave
  // the other column as it is too.
  picker->PushItem(stack->GetChild(0)->GetComponent<BlockData>());
  picker->PopItem(1, false);
  picker->PopItem();
  picker->UpdateCameraZooming();
  picker->CheckGround();
  f.h.StepSeconds(0.2f);
  EXPECT_EQ(f.right->GetCubeNum(), right) << "nothing pushed or popped on one side alone";
  EXPECT_EQ(stack->ChildCount(), 2) << "the group keeps its cubes";
}

}  // namespace
