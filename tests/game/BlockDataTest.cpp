// A cube: its tags at start, its moves in a column, its animation and its name list.
#include <gtest/gtest.h>

#include "flow/LevelFixture.h"
#include "game/BlockData.h"
#include "game/CustomTags.h"
#include "platform/anim/Animator.h"
#include "platform/core/Layers.h"
#include "platform/core/Node.h"
#include "platform/physics/Rigidbody.h"
#include "support/Harness.h"

using namespace platform;
using stilts::BlockData;
using stilts::ColorTags;
using stilts::CustomTags;
using stilts::Tags;
using stilts::test::Harness;
using stilts::test::LevelFixture;

namespace {

// One scene per test, with cubes added before h.Start() and h.Step() where a test depends on what
// the cubes set up at start.
struct CubeScene {
  Harness h;
  Scene* s = nullptr;
  CubeScene() { s = &h.NewScene("Game"); }
  // Cubes get no parent and sit at the origin, so local and world positions agree and a height
  // read later is the distance moved. They start kinematic by default, which lets a test see a
  // finished move release the body.
  BlockData* Add(const std::string& name, Tags tag = Tags::Block, ColorTags color = ColorTags::Blue,
                 bool kinematic = true) {
    BlockData* b =
        LevelFixture::MakeCube(*s, nullptr, name, {0, 0, 0}, tag, color, true, kinematic);
    // Nothing to stand on here: released cubes stay where their move left them.
    b->GetNode()->GetComponent<Rigidbody>()->useGravity = false;
    return b;
  }
  bool Kinematic(BlockData* b) { return b->GetNode()->GetComponent<Rigidbody>()->IsKinematic(); }
};

TEST(BlockDataTest, StartGivesTheRoleAsObjectTagAndTheIgnoreRaycastLayer) {
  struct Case {
    Tags tag;
    const char* objectTag;
  };
  const Case cases[] = {{Tags::Block, "Block"}, {Tags::End, "End"}, {Tags::None, ""}};
  CubeScene c;
  std::vector<BlockData*> blocks;
  for (const Case& k : cases) blocks.push_back(c.Add("b", k.tag));
  c.h.Start();
  c.h.Step();
  // Blocks were added in the order of the cases, so one index serves both. The shared name "b"
  // does not matter because the cubes are held by pointer.
  for (size_t i = 0; i < blocks.size(); ++i) {
    EXPECT_EQ(blocks[i]->GetNode()->Tag(), cases[i].objectTag);
    EXPECT_EQ(blocks[i]->GetNode()->Layer(), Layers::NameToLayer("Ignore Raycast"));
  }
}

TEST(BlockDataTest, TagNamesCoverTheThreeRolesAndNothingBeyond) {
  EXPECT_EQ(CustomTags::GetTagsName(Tags::None), "");
  EXPECT_EQ(CustomTags::GetTagsName(Tags::Block), CustomTags::Block);
  EXPECT_EQ(CustomTags::GetTagsName(Tags::End), CustomTags::End);
  // Max has no name: read as no tag instead of running off the table.
  EXPECT_EQ(CustomTags::GetTagsName(Tags::Max), "");
}

TEST(BlockDataTest, ASecondMoveReplacesTheFirstAndOnlyItsEndReleasesTheBody) {
  CubeScene c;
  BlockData* b = c.Add("b");
  c.h.Start();
  c.h.Step();
  // Both moves start in the same frame. Left alone, the first would end after 0.05 s and release
  // the body, well before the check at 0.2 s.
  b->Move({0, 2, 0}, 0.05f);
  b->Move({0, 1, 0}, 0.5f);
  c.h.StepSeconds(0.2f);
  EXPECT_TRUE(c.Kinematic(b)) << "the killed first move must not complete";
  EXPECT_GT(b->GetNode()->LocalPosition().y, 0.0f);
  EXPECT_LT(b->GetNode()->LocalPosition().y, 1.0f) << "never headed for the first target";
  // This brings the total to 0.7 s, past the 0.5 s the second move needs.
  c.h.StepSeconds(0.5f);
  EXPECT_FALSE(c.Kinematic(b));
  EXPECT_NEAR(b->GetNode()->Position().y, 1.0f, 0.05f);
}

TEST(BlockDataTest, StopMoveLeavesTheCubeWhereItIsAndKinematic) {
  CubeScene c;
  BlockData* b = c.Add("b");
  c.h.Start();
  c.h.Step();
  b->Move({0, 3, 0}, 0.5f);
  // A fifth of the 0.5 s move has passed, so the cube must be strictly between 0 and 3.
  c.h.StepSeconds(0.1f);
  b->StopMove();
  float stoppedAt = b->GetNode()->Position().y;
  EXPECT_GT(stoppedAt, 0.0f);
  EXPECT_LT(stoppedAt, 3.0f);
  // One second is longer than the 0.4 s left of the move, so a move still running would change the
  // height or release the body.
  c.h.StepSeconds(1.0f);
  EXPECT_FLOAT_EQ(b->GetNode()->Position().y, stoppedAt);
  EXPECT_TRUE(c.Kinematic(b));
  b->StopMove();  // nothing running: harmless
  b->Move({0, 3.5f, 0}, 0.1f);
  c.h.StepSeconds(0.3f);
  EXPECT_FALSE(c.Kinematic(b)) << "a finished move's handle is killed harmlessly by the next";
}

TEST(BlockDataTest, PlayAnimDrivesTheFirstAnimatorOfTheSubtreeExceptOnRedCubes) {
  CubeScene c;
  BlockData* blue = c.Add("blue", Tags::Block, ColorTags::Blue);
  BlockData* red = c.Add("red", Tags::Block, ColorTags::Red);
  // The animator sits on a child node, so finding it takes a search below the cube itself.
  auto* blueAnim = blue->GetNode()->CreateChild("Mesh")->AddComponent<Animator>();
  auto* redAnim = red->GetNode()->CreateChild("Mesh")->AddComponent<Animator>();
  BlockData* bare = c.Add("bare", Tags::Block, ColorTags::Green);
  c.h.Start();
  c.h.Step();

  blue->PlayAnim(true);
  // The red cube has an animator as well, so its flag staying false comes from the color and not
  // from a missing component.
  red->PlayAnim(true);
  bare->PlayAnim(true);  // no animator anywhere: nothing to do
  EXPECT_TRUE(blueAnim->GetBool("down"));
  EXPECT_FALSE(redAnim->GetBool("down"));

  // The stored animator is reused, even though a fresh lookup would now find the new one first.
  auto* onNode = blue->GetNode()->AddComponent<Animator>();
  blue->PlayAnim(false);
  EXPECT_FALSE(blueAnim->GetBool("down"));
  // The flag is raised by hand on the newer animator. If PlayAnim(false) reached that one, the
  // flag would drop; staying true shows the call went to the stored animator.
  onNode->SetBool("down", true);
  blue->PlayAnim(false);
  EXPECT_TRUE(onNode->GetBool("down"));
}

TEST(BlockDataTest, PopRetagsTheCubeAndKeepsIt) {
  CubeScene c;
  BlockData* b = c.Add("b");
  c.h.Start();
  c.h.Step();
  // The Ref is tested after the step to tell whether the node still exists, which a raw pointer
  // could not show.
  Ref<Node> node(b->GetNode());
  b->Pop();
  // A full step gives a removal put off to the end of the frame the chance to happen before the
  // check.
  c.h.Step();
  ASSERT_TRUE(node);
  EXPECT_EQ(node->Tag(), CustomTags::Destroy);
}

TEST(BlockDataTest, ToStringListsNamesEachFollowedByOneSpace) {
  CubeScene c;
  BlockData* a = c.Add("a");
  BlockData* b = c.Add("b");
  BlockData* x = c.Add("x");
  // The space follows the last name too, so one cube gives "x " and two give "a b ", while an
  // empty list gives no space at all.
  EXPECT_EQ(BlockData::ToString({}), "");
  EXPECT_EQ(BlockData::ToString({x}), "x ");
  EXPECT_EQ(BlockData::ToString({a, b}), "a b ");
}

}  // namespace
