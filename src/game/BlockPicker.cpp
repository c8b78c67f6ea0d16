/*
 * Follows the bottom of one column and turns what it meets into gains and losses for both. Trigger
 * contacts lead to a pick-up, an obstacle hit or a finish step, while Update separately probes for
 * ground after each CubeInterval of travel and sheds a pair when there is none. Losses go through
 * PopPairs, which pops both columns and then raises the events. The attempt and its columns are
 * looked up anew for each action, since they may be gone. Handled cubes and steps lose their tag,
 * so a later contact passes them over.
 */
#include "game/BlockPicker.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "game/BlockData.h"
#include "game/BlockList.h"
#include "game/CustomTags.h"
#include "game/GameCamera.h"
#include "game/GameEvents.h"
#include "game/LastStep.h"
#include "game/LevelAttempt.h"
#include "platform/core/Layers.h"
#include "platform/core/Node.h"
#include "platform/math/Bounds.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/services/Log.h"
#include "platform/widgets/MeshShape.h"
#include "player/PlayerMover.h"
#include "util/ScratchPool.h"
#include "util/TextFormat.h"

namespace stilts {

using platform::Node;
using platform::Vec3;

platform::Ref<BlockPicker> BlockPicker::Inst;

namespace {

// Either column may be gone while the other is still there.
void SetColumnsKinematic(LevelAttempt& gc, bool kinematic) {
  if (auto* l = gc.Left()) l->SetIsKinematic(kinematic);
  if (auto* r = gc.Right()) r->SetIsKinematic(kinematic);
}

constexpr Vec3 kDown{0, -1, 0};

bool Contains(const std::vector<BlockData*>& list, const BlockData* b) {
  return std::find(list.begin(), list.end(), b) != list.end();
}

// "(x, y, z)" with four decimals, as the pairing error line shows positions.
std::string Fixed4(Vec3 v) {
  char buf[128];
  // snprintf cuts the text at the buffer's end, so even huge coordinates cannot run past buf.
  std::snprintf(buf, sizeof buf, "(%.4f, %.4f, %.4f)", v.x, v.y, v.z);
  return buf;
}

void AppendRayText(std::string& out, Vec3 origin, Vec3 direction) {
  out += "Origin: ";
  platform::AppendString(out, origin);
  out += ", Dir: ";
  platform::AppendString(out, direction);
}

// Lowest first, equal heights in list order. An insertion sort: a group is a few
// cubes, and std::stable_sort would take a temporary buffer from the heap.
void SortByHeight(std::vector<BlockData*>& list) {
  for (size_t i = 1; i < list.size(); ++i) {
    BlockData* b = list[i];
    const float y = b->GetNode()->Position().y;
    size_t j = i;
    for (; j > 0 && y < list[j - 1]->GetNode()->Position().y; --j) list[j] = list[j - 1];
    list[j] = b;
  }
}

void PlayDown() {
  if (auto* m = PlayerMover::inst.Get()) m->PlayDownAnim();
}

platform::Color CubeColor(const BlockData* b) {
  auto* mesh = b->GetNode()->GetComponent<platform::MeshShape>();
  return mesh ? mesh->color : platform::Color{1, 1, 1, 1};
}

// Reads the right column alone: a pick-up adds equally many cubes to both sides, so one count
// serves for the pair.
int HeightNow() {
  LevelAttempt* gc = LevelAttempt::Current();
  auto* right = gc ? gc->Right() : nullptr;
  return right ? right->GetCubeNum() : 0;
}

// Each cube that left a column, then the loss as a whole.
void TellLost(const std::vector<BlockData*>& left, const std::vector<BlockData*>& right,
              LossCause cause) {
  if (left.empty() && right.empty()) return;
  GameEvent e;
  e.kind = GameEventKind::CubeKnocked;
  e.cause = cause;
  for (const auto* list : {&left, &right})
    for (const BlockData* b : *list) {
      e.position = b->GetNode()->Position();
      e.color = CubeColor(b);
      GameEvents::Raise(e);
    }
  e.kind = GameEventKind::PairsLost;
  // The larger side counts, so 3 cubes from the left and 2 from the right are reported as 3 pairs.
  // The height is read after the pop and is therefore what remains.
  e.count = static_cast<int>(std::max(left.size(), right.size()));
  e.height = HeightNow();
  GameEvents::Raise(e);
}

}  // namespace

void BlockPicker::Awake() {
  // Filled in Awake, ahead of Start, because GameControl's start hands over the first cubes
  // through it.
  Inst = platform::Ref<BlockPicker>(this);
  GetNode()->SetLayer(platform::Layers::NameToLayer("Ignore Raycast"));
}

void BlockPicker::Start() {
  Node* parent = GetNode()->Parent();
  BlockList = platform::Ref<stilts::BlockList>(parent ? parent->GetComponent<stilts::BlockList>()
                                                      : nullptr);
  // The children serve as lane markers for IsRayCast, and they replace whatever RayList held
  // before.
  RayList.assign(static_cast<size_t>(GetNode()->ChildCount()), nullptr);
  for (int i = 0; i < GetNode()->ChildCount(); ++i)
    RayList[static_cast<size_t>(i)] = platform::Ref<Node>(GetNode()->GetChild(i));
}

void BlockPicker::FixedUpdate() {
  auto* list = BlockList.Get();
  if (!list) return;
  Vec3 p = GetNode()->Position();
  // Tracks the bottom cube, so the picker sinks or rises as the column changes. With an empty
  // column GetBottom gives 0 and the picker sits at Height.
  GetNode()->SetPosition({p.x, list->GetBottom().y + Height, p.z});
}

void BlockPicker::Update() {
  LevelAttempt* gc = LevelAttempt::Current();
  if (!gc || gc->State() != GameState::GAMEING) return;
  // The distance is taken in three dimensions, so a change of height counts as travel too.
  if (Vec3::Distance(GetNode()->Position(), _preCheckGround) > CubeInterval) {
    CheckGround();
    _preCheckGround = GetNode()->Position();
  }
}

void BlockPicker::OnTriggerEnter(platform::Collider& other) {
  LevelAttempt* gc = LevelAttempt::Current();
  // GAME_END_ING is let through on purpose: the finish steps after the first arrive in that state
  // and must still count.
  if (!gc || gc->State() == GameState::GAME_OVER || gc->State() == GameState::GAME_PASS) return;
  Node* node = other.GetNode();
  if (node->CompareTag(CustomTags::Block))
    CollidedBlock(other);
  else if (node->CompareTag(CustomTags::End))
    FinishStep(node);
}

void BlockPicker::AddCube(BlockData* left, BlockData* right) {
  LevelAttempt* gc = LevelAttempt::Current();
  if (!gc) return;
  if (auto* l = gc->Left()) l->InitAddItem(left);
  if (auto* r = gc->Right()) r->InitAddItem(right);
}

void BlockPicker::CollidedBlock(platform::Collider& other) {
  BlockData* block = other.GetNode()->GetComponent<BlockData>();
  // A cube already taken or already paid for carries Tags::None, so its later contacts end here.
  if (!block || block->Tag == Tags::None) return;

  if (Tag == block->TagColor) {
    if (auto* m = PlayerMover::inst.Get()) m->PlayJumpAnim();
    PushItem(block);
    return;
  }

  // An obstacle: it costs its height in the lane, or everything.
  int num = CollideObstacle(block);
  GameEvent hit;
  hit.kind = GameEventKind::ObstacleHit;
  hit.position = block->GetNode()->Position();
  hit.color = CubeColor(block);
  hit.count = num;
  GameEvents::Raise(hit);
  // CheckCubeNum is strict: an obstacle of 2 against a column of 3 takes two and the run goes on,
  // while against a column of 2 it takes everything and ends the attempt.
  if (BlockList && BlockList->CheckCubeNum(num)) {
    PopPairs(num, false, LossCause::Obstacle);
    PlayDown();
  } else {
    PopPairs(-1, false, LossCause::Obstacle);
    if (auto* gc = LevelAttempt::Current()) gc->GameOver();
  }
}

// Tells whether a cube lies in the lane of a marker. The ray starts at the marker's x and z but at
// the height of the box's centre, so the cube's height plays no part. A cube without a collider is
// never in the lane.
bool BlockPicker::IsRayCast(BlockData* block) {
  auto* col = block->GetNode()->GetComponent<platform::Collider>();
  if (!col) return false;
  platform::Bounds box = col->WorldBounds();
  for (const auto& marker : RayList) {
    Node* m = marker.Get();
    if (!m) continue;
    Vec3 mp = m->Position();
    platform::Ray ray{{mp.x, box.center.y, mp.z}, m->Forward()};
    if (box.IntersectRay(ray)) return true;
  }
  return false;
}

void BlockPicker::PushItem(BlockData* block) {
  if (!block) return;
  LevelAttempt* gc = LevelAttempt::Current();
  // The columns may be gone (the scene is being taken down): nothing to push into.
  stilts::BlockList* leftList = gc ? gc->Left() : nullptr;
  stilts::BlockList* rightList = gc ? gc->Right() : nullptr;
  if (!leftList || !rightList) return;
  auto leftLease = lists_.Take();
  auto rightLease = lists_.Take();
  auto compsLease = lists_.Take();
  std::vector<BlockData*>& left = *leftLease;
  std::vector<BlockData*>& right = *rightLease;
  std::vector<BlockData*>& comps = *compsLease;

  Node* p = block->GetNode()->Parent();
  if (!p) {
    platform::Log::Error(block->GetNode()->Name() + " 没有父类Stack");
    return;
  }
  // A cube may sit one level deeper, in a group inside the stack; then the search starts from the
  // group's parent.
  if (p->Name().find("Stack") == std::string::npos) p = p->Parent();
  if (!p) return;

  // Gathered before cubes are detached below, so reparenting them does not disturb the loops.
  p->GetComponentsInChildren(comps);
  const Vec3 leftPos = leftList->GetNode()->Position();
  const Vec3 rightPos = rightList->GetNode()->Position();

  for (BlockData* c : comps) {
    // Cubes in the lane go left, and each looks for a partner outside the lane that is as far from
    // the right column as it is from the left one. At dL = 2.00 a cube at dR = 2.005 matches, one
    // at 2.02 does not.
    if (!IsRayCast(c) || Contains(right, c) || c->Tag == Tags::None) continue;
    left.push_back(c);
    // Clearing the tag marks the cube as taken, so it cannot be matched again or trigger a second
    // pick-up.
    c->Tag = Tags::None;
    c->GetNode()->SetParent(nullptr, true);
    float dL = Vec3::Distance(leftPos, c->GetNode()->Position());
    for (BlockData* e : comps) {
      if (e == c || Contains(left, e) || e->Tag == Tags::None || IsRayCast(e)) continue;
      float dR = Vec3::Distance(rightPos, e->GetNode()->Position());
      if (std::fabs(dL - dR) < 0.01f) {
        right.push_back(e);
        e->Tag = Tags::None;
        e->GetNode()->SetParent(nullptr, true);
        break;
      }
    }
  }

  // The columns may only grow together; with unequal counts neither receives a cube and the
  // mismatch is logged.
  if (left.size() == right.size()) {
    GameEvent e;
    e.kind = GameEventKind::CubePicked;
    // Raised before the push, so the positions are still those on the track and not on the way
    // into a column.
    for (const auto* list : {&left, &right})
      for (const BlockData* c : *list) {
        e.position = c->GetNode()->Position();
        e.color = CubeColor(c);
        GameEvents::Raise(e);
      }
    leftList->PushItemList(left);
    rightList->PushItemList(right);
    // Comes after the push because it reads the new cube count.
    UpdateCameraZooming();
    e.kind = GameEventKind::PairsPicked;
    e.count = static_cast<int>(left.size());
    e.height = HeightNow();
    GameEvents::Raise(e);
  } else {
    platform::Log::Error("PushItem  leftItems: " + BlockData::ToString(left) + "  rightItems: " +
                         BlockData::ToString(right) + "  " + Fixed4(leftPos) + Fixed4(rightPos));
  }
}

void BlockPicker::UpdateCameraZooming() {
  LevelAttempt* gc = LevelAttempt::Current();
  if (!gc || gc->State() != GameState::GAMEING) return;
  auto* right = gc->Right();
  if (!right) return;
  if (auto* cam = GameCamera::Inst.Get()) cam->UpdatePosition(right->GetCubeNum());
}

// Works out how many cubes an obstacle costs. The touched cube counts its CubeNum; going upward,
// each higher level with a cube in the lane adds that cube's CubeNum once. With CubeNum 1
// throughout and lane cubes at 0 (touched), 0.5, 0.5 and 1, num goes 1, 2, 2, 3.
int BlockPicker::CollideObstacle(BlockData* block) {
  Node* parent = block->GetNode()->Parent();
  if (!parent) return block->CubeNum;

  auto lease = lists_.Take();
  std::vector<BlockData*>& list = *lease;
  parent->GetComponentsInChildren(list);
  SortByHeight(list);

  // Holds a height despite its name: the level counted last, beginning with the lowest cube of the
  // group.
  float x = block->GetNode()->Position().y;
  for (const BlockData* b : list) x = std::min(x, b->GetNode()->Position().y);

  block->Tag = Tags::None;
  int num = block->CubeNum;
  for (BlockData* b : list) {
    if (b == block || b->Tag == Tags::None) continue;
    float y = b->GetNode()->Position().y;
    if (y <= x) {
      // At or below a level already counted: costs nothing more, but is marked so that touching it
      // later is not a second hit.
      b->Tag = Tags::None;
    } else if (IsRayCast(b)) {
      num += b->CubeNum;
      x = y;
      b->Tag = Tags::None;
    }
  }
  return num;
}

void BlockPicker::PopItem(int num, bool setBottom) {
  PopPairs(num, setBottom, LossCause::Obstacle);
}

void BlockPicker::PopItem() {
  PopPairs(-1, false, LossCause::Obstacle);
}

void BlockPicker::PopPairs(int num, bool setBottom, LossCause cause) {
  LevelAttempt* gc = LevelAttempt::Current();
  stilts::BlockList* leftList = gc ? gc->Left() : nullptr;
  stilts::BlockList* rightList = gc ? gc->Right() : nullptr;
  if (!leftList || !rightList) return;
  // num below 0: everything each column holds.
  const auto& left = leftList->PopItemList(num < 0 ? leftList->GetCubeNum() : num, setBottom);
  // Both results refer to storage inside the columns that the next pop overwrites, so they are
  // used up at once.
  const auto& right = rightList->PopItemList(num < 0 ? rightList->GetCubeNum() : num, setBottom);
  TellLost(left, right, cause);
}

void BlockPicker::FinishStep(Node* step) {
  LevelAttempt* gc = LevelAttempt::Current();
  if (!gc) return;
  // Without the tag this step no longer reaches FinishStep, so it is counted once.
  step->SetTag("Untagged");
  // Must come before the event below, whose count includes this step: the first one reports 1.
  gc->GameEnding();
  // The top step wins with cubes to spare: past it there is nothing to stand on.
  const bool top = step->GetComponent<LastStep>() != nullptr;
  // Needs at least 2 cubes, so the last cube is not spent on a step; reaching a step with one cube
  // is a pass.
  if (!top && BlockList && BlockList->CheckCubeNum(1)) {
    PopPairs(1, false, LossCause::FinishStep);
    GameEvent e;
    e.kind = GameEventKind::StepReached;
    e.count = gc->WinCount();
    GameEvents::Raise(e);
  } else {
    gc->GamePass();
  }
}

// Casts down from the four bottom corners of the top cube. One corner above something other than
// water, nearer than 10, is enough to be on the ground; if all four fail, the columns lose a pair.
void BlockPicker::CheckGround() {
  LevelAttempt* gc = LevelAttempt::Current();
  auto* own = BlockList.Get();
  if (!gc || !own) return;
  const int water = platform::Layers::NameToLayer("Water");

  for (int i = 0; i < 4; ++i) {
    Vec3 origin = own->GetTop() + BlockData::BottomVertex[static_cast<size_t>(i)];
    platform::RaycastHit hit;
    // Hits from 10 on count as none, so the ray need not go further: the
    // nearest hit before that is the same.
    if (!platform::Physics::Raycast(origin, kDown, hit, 10.0f)) continue;
    if (hit.node->Layer() == water || !(hit.distance < 10.0f)) continue;
    // Still on the ground since the last check, so there is nothing to switch or log.
    if (!_offTheGround) return;
    std::string& line = groundLine_;
    line.assign("On the ground");
    TextFormat::AppendInt(line, i);
    line += ' ';
    AppendRayText(line, origin, kDown);
    line += "  ";
    line += hit.node->Name();
    line += "  ";
    TextFormat::AppendShortest(line, hit.distance);
    platform::Log::Info(line);
    _offTheGround = false;
    SetColumnsKinematic(*gc, false);
    return;
  }

  platform::Log::Info("Off the ground");
  if (!_offTheGround) {
    _offTheGround = true;
    // Held only on the change from ground to no ground, but the loss below repeats at each check,
    // one pair for each stretch of CubeInterval.
    SetColumnsKinematic(*gc, true);
  }
  // Read before the pop changes the count: from 2 cubes one remains and play goes on, from 1 none
  // does and the attempt ends.
  const bool more = own->CheckCubeNum(1);
  PopPairs(1, true, LossCause::Water);
  GameEvents::Raise(GameEventKind::WaterShed);
  if (more)
    PlayDown();
  else
    gc->GameOver();
}

// Start sets BlockList and RayList again from the parent and the children, so only Tag and
// CubeInterval keep the values given here.
void BlockPicker::Describe(platform::ComponentType<BlockPicker>& t) {
  t.Field("Tag", &BlockPicker::Tag)
      .Field("BlockList", &BlockPicker::BlockList)
      .Field("RayList", &BlockPicker::RayList)
      .Field("CubeInterval", &BlockPicker::CubeInterval);
}

}  // namespace stilts
