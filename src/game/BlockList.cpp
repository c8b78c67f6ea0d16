/*
 * Keeps one column of cubes evenly stacked as cubes join and leave at its bottom. The order of
 * _items is the order in space, so the last item is the bottom cube and heights are worked out
 * from its distance to the end of the list. BottomPosition remembers where the column rests:
 * FixedUpdate refreshes it while there is something close below, a push sets it to the new bottom
 * target, and a pop with setBottom stacks the remaining cubes on it again.
 */
#include "game/BlockList.h"

#include <algorithm>

#include "game/BlockData.h"
#include "game/LevelAttempt.h"
#include "game/SameBits.h"
#include "platform/core/Node.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"

namespace stilts {

using platform::Vec3;

const Vec3 BlockList::AddOffset{0, 1, 0};

namespace {

constexpr Vec3 kDown{0, -1, 0};

void SetKinematic(BlockData* b, bool value) {
  if (auto* rb = b->GetNode()->GetComponent<platform::Rigidbody>()) rb->SetIsKinematic(value);
}

}  // namespace

Vec3 BlockList::Step() {
  // With the present constants this is (0, 1, 0) * 0.5 / 1 = (0, 0.5, 0), one cube size.
  return AddOffset * BlockData::Size / ParentRatio;
}

void BlockList::Awake() {
  // Room for a tall column, so pick-ups during play do not grow the lists.
  _items.reserve(128);
  _popped.reserve(128);
  GetNode()->ReserveChildren(128);
}

void BlockList::FixedUpdate() {
  LevelAttempt* gc = LevelAttempt::Current();
  if (!gc || gc->State() != GameState::GAMEING) return;
  // Most steps the bottom already sits where a reset would put it, so the ray
  // would only choose between two equal outcomes.
  if (ResetIsNoOp()) return;
  platform::RaycastHit hit;
  // Only a hit nearer than 0.2 counts, and the nearest hit is the same
  // whatever the ray's length beyond it.
  if (platform::Physics::Raycast(GetBottom() + Vec3{0, 0.1f, 0}, kDown, hit, 0.2f) &&
      hit.distance < 0.2f)
    ResetBottomPosition();
}

bool BlockList::ResetIsNoOp() const {
  if (_items.empty()) return true;
  return SameBits(GetBottomOffset(GetBottom().y), BottomPosition);
}

void BlockList::InitAddItem(BlockData* item) {
  if (!item) return;
  _items.push_back(item);
  item->PlayAnim(true);
}

void BlockList::PushItemList(const std::vector<BlockData*>& item) {
  // The road search casts from the current bottom cube.
  if (_items.empty()) return;

  // Read before the new cubes are appended, since GetBottom looks at the last item. With a = 1 and
  // a road 0.5 below, a + d is 0.5, so three cubes get heights 1.5, 1 and 0.5 from the top, plus
  // BottomOffset.y. Without a road hit d stays 0.
  float a = GetBottom().y;
  float d = 0;
  platform::RaycastHit hit;
  if (platform::Physics::Raycast(_items.back()->GetNode()->Position(), kDown, hit) && hit.node &&
      hit.node->Name().find("Road") != std::string::npos)
    d = -hit.distance;

  for (BlockData* c : item) {
    if (std::find(_items.begin(), _items.end(), c) == _items.end()) {
      _items.push_back(c);
      c->PlayAnim(true);
    }
  }
  for (BlockData* c : item) {
    c->GetNode()->SetParent(GetNode(), true);
    SetKinematic(c, false);
    if (auto* col = c->GetNode()->GetComponent<platform::Collider>()) col->SetIsTrigger(false);
  }

  const int n = GetCubeNum();
  for (int i = 0; i < n; ++i) {
    const int k = n - 1 - i;
    BlockData* c = _items[static_cast<size_t>(i)];
    // Physics must not pull at a cube while Move tweens it, so this also undoes the release just
    // given to the new cubes.
    SetKinematic(c, true);
    Vec3 target = Step() * static_cast<float>(k) + GetBottomOffset(a + d);
    c->Move(target, AnimDuration);
    if (k == 0) BottomPosition = target;
  }
}

const std::vector<BlockData*>& BlockList::PopItemList(int num, bool setBottom) {
  std::vector<BlockData*>& result = _popped;
  result.clear();
  // All or nothing: asking a column of 2 for 3 cubes removes none and returns an empty list.
  if (_items.empty() || GetCubeNum() < num) return result;

  for (int i = 0; i < num; ++i) {
    BlockData* b = _items.back();
    b->Pop();
    result.push_back(b);
    _items.pop_back();
  }
  for (BlockData* b : result) {
    b->GetNode()->SetParent(nullptr, true);
    if (setBottom) b->GetNode()->SetPosition(result[0]->GetNode()->Position() + Vec3{0, -0.5f, 0});
  }
  if (setBottom) ItemMove(BottomPosition);
  return result;
}

// Changes heights only; x and z stay as they are. The bottom cube has k = 0 and each cube above it
// adds one Step.
void BlockList::ItemMove(Vec3 bottomPosition) {
  const int n = GetCubeNum();
  for (int i = 0; i < n; ++i) {
    const int k = n - 1 - i;
    platform::Node* node = _items[static_cast<size_t>(i)]->GetNode();
    Vec3 p = node->Position();
    float h = (Step() * static_cast<float>(k) + GetBottomOffset(bottomPosition.y)).y;
    node->SetPosition({p.x, h, p.z});
  }
}

void BlockList::SetIsKinematic(bool value) {
  // Restack from 0.1 above the present bottom before physics takes over, so the cubes start evenly
  // spaced and slightly raised.
  if (!value) ItemMove(GetBottom() + AddOffset * 0.1f);
  for (BlockData* b : _items) SetKinematic(b, value);
}

void BlockList::ResetBottomPosition() {
  if (!_items.empty()) BottomPosition = GetBottomOffset(GetBottom().y);
}

Vec3 BlockList::GetBottomOffset(float y) const {
  return BottomOffset + Vec3{0, y, 0};
}

Vec3 BlockList::GetTop() const {
  // An empty column gives the zero vector, which looks the same as a cube at the origin;
  // GetCubeNum tells them apart.
  return _items.empty() ? Vec3{} : _items.front()->GetNode()->Position();
}

float BlockList::GetTopY() const {
  return GetTop().y;
}

Vec3 BlockList::GetBottom() const {
  return _items.empty() ? Vec3{} : _items.back()->GetNode()->Position();
}

float BlockList::GetBottomY() const {
  return GetBottom().y;
}

bool BlockList::CheckCubeNum(int num) const {
  // Strict, so it asks whether a cube would be left after losing num: a column of 3 passes for 2
  // but not for 3.
  return num < GetCubeNum();
}

int BlockList::GetCubeNum() const {
  return static_cast<int>(_items.size());
}

const std::vector<BlockData*>& BlockList::Items() const {
  return _items;
}

void BlockList::Describe(platform::ComponentType<BlockList>& t) {
  t.Field("BottomOffset", &BlockList::BottomOffset)
      .Field("BottomPosition", &BlockList::BottomPosition);
}

}  // namespace stilts
