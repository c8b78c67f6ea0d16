// A column of cubes: pushes at the bottom onto the road, pops from the bottom,
// re-stacking, freezing and releasing, and the bottom height kept while on ground.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "flow/LevelFixture.h"
#include "game/BlockData.h"
#include "game/BlockList.h"
#include "game/CustomTags.h"
#include "platform/core/Node.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Rigidbody.h"
#include "support/Harness.h"
#include "support/Numbered.h"

using namespace platform;
using stilts::BlockData;
using stilts::BlockList;
using stilts::ColorTags;
using stilts::CustomTags;
using stilts::GameState;
using stilts::Tags;
using stilts::test::Harness;
using stilts::test::LevelFixture;
using stilts::test::LevelOptions;

namespace {

// Tolerance for positions after float arithmetic, fifty times smaller than the 0.05 gap that the
// push test must tell apart.
constexpr float kEps = 1e-3f;

// A column node at the origin over a surface whose top is at y = 0.
struct ColumnScene {
  Harness h;
  Scene* s = nullptr;
  Node* column = nullptr;
  BlockList* list = nullptr;
  // The surface name is a parameter because the push test expects a different bottom height
  // depending on it. The box is 1 high and centered at -0.5, which puts its top at 0.
  explicit ColumnScene(const std::string& surface = "Road", Vec3 columnAt = {}) {
    s = &h.NewScene("Game");
    Node* ground = s->CreateNode(surface);
    ground->SetPosition({0, -0.5f, 0});
    ground->AddComponent<BoxCollider>()->size = {10, 1, 10};
    column = s->CreateNode("Column");
    column->SetPosition(columnAt);
    list = column->AddComponent<BlockList>();
  }
  // A cube of the column, frozen where it is put, without gravity so that
  // released cubes stay where the column put them.
  BlockData* Cube(const std::string& name, Vec3 world, bool trigger = false) {
    BlockData* b = LevelFixture::MakeCube(*s, column, name, world, Tags::None, ColorTags::Yellow,
                                          trigger, true);
    Body(b)->useGravity = false;
    return b;
  }
  // Starts with no parent and as a trigger, so a test can see whether a push adopted the cube and
  // made it solid.
  BlockData* Loose(const std::string& name, Vec3 world) {
    BlockData* b =
        LevelFixture::MakeCube(*s, nullptr, name, world, Tags::None, ColorTags::Yellow, true, true);
    Body(b)->useGravity = false;
    return b;
  }
  static Rigidbody* Body(BlockData* b) { return b->GetNode()->GetComponent<Rigidbody>(); }
  // Called once the cubes exist and InitAddItem has filled the list, so that start and the first
  // step see the finished column.
  void Begin() {
    h.Start();
    h.Step();
  }
};

TEST(BlockListTest, PushPutsTheNewBottomOnTheRoadUnderTheOldBottomCube) {
  struct Case {
    const char* surface;
    float expectedBottom;  // the old bottom sits 0.05 above the surface
  };
  // A name containing "Road", with that capital, puts the new bottom on the surface at 0. "Ground"
  // and "road" do not match, and there the new bottom takes the old bottom's height of 0.05.
  const Case cases[] = {{"Road", 0.0f}, {"MainRoad2", 0.0f}, {"Ground", 0.05f}, {"road", 0.05f}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.surface);
    ColumnScene c(k.surface);
    BlockData* old = c.Cube("old", {0, 0.05f, 0});
    BlockData* add = c.Loose("add", {0.3f, 0, 2});
    c.list->InitAddItem(old);
    c.Begin();

    // Ownership, order and freezing are checked right after this call, before any step; the
    // heights are checked later because the cubes travel there over time.
    c.list->PushItemList({add});
    ASSERT_EQ(c.list->GetCubeNum(), 2);
    // Items run from top to bottom, so a pushed cube goes to the end of the list.
    EXPECT_EQ(c.list->Items()[0], old);
    EXPECT_EQ(c.list->Items()[1], add);
    EXPECT_EQ(add->GetNode()->Parent(), c.column);
    EXPECT_FALSE(add->GetNode()->GetComponent<BoxCollider>()->IsTrigger()) << "joins as a solid";
    EXPECT_TRUE(ColumnScene::Body(old)->IsKinematic());
    EXPECT_TRUE(ColumnScene::Body(add)->IsKinematic());
    EXPECT_NEAR(c.list->BottomPosition.y, k.expectedBottom, kEps);

    c.h.StepSeconds(0.3f);
    // Cubes stack 0.5 apart. On "Road" the old cube ends at 0.5 over the new one at 0; on "Ground"
    // they end at 0.55 and 0.05.
    EXPECT_NEAR(old->GetNode()->LocalPosition().y, k.expectedBottom + 0.5f, kEps);
    EXPECT_NEAR(add->GetNode()->LocalPosition().y, k.expectedBottom, kEps);
    EXPECT_NEAR(add->GetNode()->LocalPosition().x, 0, kEps) << "lined up under the column";
    EXPECT_NEAR(add->GetNode()->LocalPosition().z, 0, kEps);
    EXPECT_FALSE(ColumnScene::Body(old)->IsKinematic()) << "physics takes the cubes back";
    EXPECT_FALSE(ColumnScene::Body(add)->IsKinematic());
  }
}

TEST(BlockListTest, PushOfNothingResendsEveryCubeToItsPlace) {
  ColumnScene c;
  BlockData* top = c.Cube("top", {0, 0.8f, 0});
  BlockData* bottom = c.Cube("bottom", {0, 0, 0});
  c.list->InitAddItem(top);
  c.list->InitAddItem(bottom);
  // The top cube is released beforehand, so finding it kinematic after the empty push proves that
  // the push froze it. It also starts 0.3 above its proper place at 0.5.
  ColumnScene::Body(top)->SetIsKinematic(false);
  c.Begin();

  c.list->PushItemList({});
  EXPECT_EQ(c.list->GetCubeNum(), 2);
  EXPECT_TRUE(ColumnScene::Body(top)->IsKinematic());
  c.h.StepSeconds(0.3f);
  EXPECT_NEAR(top->GetNode()->Position().y, 0.5f, kEps) << "back to its place above the bottom";
  EXPECT_NEAR(bottom->GetNode()->Position().y, 0.0f, kEps);
}

TEST(BlockListTest, PushOntoAnEmptyColumnIsDropped) {
  ColumnScene c;
  BlockData* lone = c.Loose("lone", {0, 0, 3});
  c.Begin();
  // With no bottom cube to stack under, the push must leave the loose cube untouched: still
  // without a parent and still a trigger.
  c.list->PushItemList({lone});
  EXPECT_EQ(c.list->GetCubeNum(), 0);
  EXPECT_EQ(lone->GetNode()->Parent(), nullptr);
  EXPECT_TRUE(lone->GetNode()->GetComponent<BoxCollider>()->IsTrigger());
}

TEST(BlockListTest, PopTakesCubesFromTheBottomOrNothingWhenTooFew) {
  struct Case {
    int count, num;
    bool setBottom;
    int popped;
  };
  // Asking for 3 of 2 cubes gives none rather than the 2 there are. Popping 0 from an empty column
  // is covered as well.
  const Case cases[] = {{2, 2, false, 2}, {2, 3, false, 0}, {3, 1, false, 1},
                        {3, 1, true, 1},  {0, 1, false, 0}, {0, 0, true, 0}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message()
                 << k.count << " cubes, pop " << k.num << (k.setBottom ? " set bottom" : ""));
    // The column stands off the origin so that keeping the world placement shows.
    ColumnScene c("Road", {2, 0, 5});
    std::vector<BlockData*> cubes;
    for (int i = 0; i < k.count; ++i) {
      // The first cube is the highest: three cubes stand at 1.0, 0.5 and 0.
      float y = 0.5f * static_cast<float>(k.count - 1 - i);
      cubes.push_back(c.Cube(stilts::test::Numbered("c", i), {2, y, 5}));
      c.list->InitAddItem(cubes.back());
    }
    c.Begin();
    // Set away from the real bottom at 0, so the heights afterwards show whether the pop
    // re-stacked the column on this value.
    c.list->BottomPosition = {0, 1.5f, 0};
    std::vector<Vec3> before;
    // Must be read before the pop, since these positions are the reference for the popped cubes
    // and for those that stay put.
    for (BlockData* b : cubes) before.push_back(b->GetNode()->Position());

    std::vector<BlockData*> out = c.list->PopItemList(k.num, k.setBottom);
    ASSERT_EQ(static_cast<int>(out.size()), k.popped);
    EXPECT_EQ(c.list->GetCubeNum(), k.count - k.popped);
    for (int j = 0; j < k.popped; ++j) {
      size_t from = static_cast<size_t>(k.count - 1 - j);  // bottom-most first
      EXPECT_EQ(out[static_cast<size_t>(j)], cubes[from]);
      Node* n = out[static_cast<size_t>(j)]->GetNode();
      EXPECT_EQ(n->Tag(), CustomTags::Destroy);
      EXPECT_EQ(n->Parent(), nullptr);
      EXPECT_TRUE(ColumnScene::Body(out[static_cast<size_t>(j)])->IsKinematic())
          << "popping leaves the body as it was";
      // Popped cubes keep their world position, except that setting the bottom puts them 0.5
      // lower. In the case of 3 cubes, pop 1 with set bottom, the lowest goes from 0 to -0.5.
      Vec3 expect = before[from] + (k.setBottom ? Vec3{0, -0.5f, 0} : Vec3{});
      EXPECT_NEAR(n->Position().x, expect.x, kEps);
      EXPECT_NEAR(n->Position().y, expect.y, kEps);
      EXPECT_NEAR(n->Position().z, expect.z, kEps);
    }
    for (int i = 0; i < k.count - k.popped; ++i) {
      size_t idx = static_cast<size_t>(i);
      // Counts places up from the new bottom. With 3 cubes, 1 popped and the bottom set, cube 1
      // has place 0 at height 1.5 and cube 0 has place 1 at 2.0. Without set bottom they stay at
      // 0.5 and 1.0.
      int place = k.count - k.popped - 1 - i;
      float y = k.setBottom ? 1.5f + 0.5f * static_cast<float>(place) : before[idx].y;
      EXPECT_NEAR(cubes[idx]->GetNode()->Position().y, y, kEps) << "cube " << i;
      EXPECT_EQ(cubes[idx]->GetNode()->Parent(), c.column);
    }
  }
}

TEST(BlockListTest, ReleaseRestacksOnTheBottomCubeLiftedByATenth) {
  struct Case {
    float offsetY;
  };
  // The bottom cube starts at 2, so its new height is 2 + offset + 0.1, giving 2.1 or 2.3. The
  // others follow at steps of 0.5, up to 3.1 or 3.3 for the top.
  for (Case k : {Case{0.0f}, Case{0.2f}}) {
    SCOPED_TRACE(k.offsetY);
    ColumnScene c;
    c.list->BottomOffset = {0, k.offsetY, 0};
    // Out of line on purpose: x and z stay, only heights are set.
    BlockData* top = c.Cube("top", {0.1f, 3.4f, 0});
    BlockData* mid = c.Cube("mid", {-0.1f, 2.4f, 0.2f});
    BlockData* bottom = c.Cube("bottom", {0, 2, 0});
    for (BlockData* b : {top, mid, bottom}) c.list->InitAddItem(b);
    c.Begin();

    // The heights are read with no step in between, so releasing must set them at once, unlike a
    // push, which moves the cubes over time.
    c.list->SetIsKinematic(false);
    EXPECT_NEAR(bottom->GetNode()->Position().y, k.offsetY + 2.1f, kEps);
    EXPECT_NEAR(mid->GetNode()->Position().y, k.offsetY + 2.6f, kEps);
    EXPECT_NEAR(top->GetNode()->Position().y, k.offsetY + 3.1f, kEps);
    EXPECT_NEAR(mid->GetNode()->Position().x, -0.1f, kEps);
    EXPECT_NEAR(mid->GetNode()->Position().z, 0.2f, kEps);
    for (BlockData* b : {top, mid, bottom}) EXPECT_FALSE(ColumnScene::Body(b)->IsKinematic());

    // Taken after the release, so the comparison below covers the freeze alone.
    Vec3 held = top->GetNode()->Position();
    c.list->SetIsKinematic(true);
    for (BlockData* b : {top, mid, bottom}) EXPECT_TRUE(ColumnScene::Body(b)->IsKinematic());
    EXPECT_EQ(top->GetNode()->Position(), held) << "freezing moves nothing";
  }
}

TEST(BlockListTest, CountsAndEndsOfTheColumn) {
  ColumnScene c;
  EXPECT_EQ(c.list->GetTop(), Vec3{});
  EXPECT_EQ(c.list->GetBottom(), Vec3{});
  // The comparison is strict: CheckCubeNum(n) holds when the column has more than n cubes. So 0
  // fails on an empty column, one cube passes 0 but fails 1, and two cubes pass 1 but fail 2.
  EXPECT_FALSE(c.list->CheckCubeNum(0));
  c.list->ResetBottomPosition();
  EXPECT_EQ(c.list->BottomPosition, Vec3{}) << "an empty column keeps its bottom";

  BlockData* top = c.Cube("top", {0, 0.5f, 0});
  c.list->InitAddItem(top);
  EXPECT_FALSE(c.list->CheckCubeNum(1));
  EXPECT_TRUE(c.list->CheckCubeNum(0));
  BlockData* bottom = c.Cube("bottom", {0, 0, 0});
  // The cube added last becomes the bottom, so GetBottomY now reads 0 while GetTopY stays with the
  // first cube at 0.5.
  c.list->InitAddItem(bottom);
  EXPECT_TRUE(c.list->CheckCubeNum(1));
  EXPECT_FALSE(c.list->CheckCubeNum(2));
  EXPECT_FLOAT_EQ(c.list->GetTopY(), 0.5f);
  EXPECT_FLOAT_EQ(c.list->GetBottomY(), 0.0f);
  // The bottom cube is at the origin, so the reset bottom position equals this offset on both
  // axes.
  c.list->BottomOffset = {0.5f, 0.25f, 0};
  c.list->ResetBottomPosition();
  EXPECT_EQ(c.list->BottomPosition, (Vec3{0.5f, 0.25f, 0}));
}

TEST(BlockListTest, BottomHeightFollowsTheBottomCubeOnlyOnGroundWhilePlaying) {
  struct Case {
    GameState state;
    float bottomAbove;  // height of the bottom cube above the road
    bool follows;
  };
  // While playing, 0.09 above the road still counts as on the ground and 0.15 does not, so the
  // limit lies between them. The last two cases stand right on the road, which leaves the state as
  // the reason for not following.
  const Case cases[] = {{GameState::GAMEING, 0.0f, true},
                        {GameState::GAMEING, 0.09f, true},
                        {GameState::GAMEING, 0.15f, false},
                        {GameState::GAME_END_ING, 0.0f, false},
                        {GameState::GAME_OVER, 0.0f, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(k.state) << " at " << k.bottomAbove);
    LevelFixture f;
    f.Start();
    auto* rb = f.initL->GetNode()->GetComponent<Rigidbody>();
    // Kinematic, so the cube keeps the height it is given on the next line through the steps that
    // follow.
    rb->SetIsKinematic(true);
    f.initL->GetNode()->SetPosition({-0.5f, k.bottomAbove, 0});
    f.control->gameState = k.state;
    // A height of 7 is far from every case, so finding it unchanged means that nothing wrote the
    // bottom position during the steps.
    f.left->BottomPosition = {0, 7, 0};
    f.h.Step(3);
    EXPECT_NEAR(f.left->BottomPosition.y, k.follows ? k.bottomAbove : 7.0f, kEps);
  }
}

}  // namespace
