/*
 * Sets up a cube's tag and layer, switches its animation and slides it to a local position. One
 * tween handle is kept: Move replaces the running tween, and StopMove or destruction kills it.
 */
#include "game/BlockData.h"

#include "game/CustomTags.h"
#include "platform/anim/Animator.h"
#include "platform/core/Layers.h"
#include "platform/core/Node.h"
#include "platform/physics/Rigidbody.h"

namespace stilts {

using platform::Vec3;

// 0.25 is half of Size, so the two have to change together.
const std::array<Vec3, 4> BlockData::BottomVertex = {
    Vec3{-0.25f, 0.1f, -0.25f},
    Vec3{-0.25f, 0.1f, 0.25f},
    Vec3{0.25f, 0.1f, -0.25f},
    Vec3{0.25f, 0.1f, 0.25f},
};

void BlockData::Start() {
  GetNode()->SetTag(CustomTags::GetTagsName(Tag));
  // Ground and road rays pass through every cube.
  GetNode()->SetLayer(platform::Layers::NameToLayer("Ignore Raycast"));
}

void BlockData::OnDestroy() {
  StopMove();
}

void BlockData::PlayAnim(bool isPlay) {
  // The animator is looked up on first need and then kept. Red cubes skip the lookup.
  if (TagColor != ColorTags::Red && !_anim)
    _anim =
        platform::Ref<platform::Animator>(GetNode()->GetComponentInChildren<platform::Animator>());
  if (auto* anim = _anim.Get()) anim->SetBool("down", isPlay);
}

void BlockData::Pop() {
  // Only marks the cube by its tag; nothing is removed here.
  GetNode()->SetTag(CustomTags::Destroy);
}

void BlockData::Move(Vec3 pos, float moveTime) {
  if (_twMove) {
    _twMove.Kill();
    _twMove = platform::Tween{};
  }
  _twMove = platform::Tweens::LocalMove(GetNode(), pos, moveTime);
  // A Ref instead of a bare this, because the cube may be gone when the tween completes.
  platform::Ref<BlockData> self(this);
  _twMove.OnComplete([self] {
    if (auto* b = self.Get())
      if (auto* rb = b->GetNode()->GetComponent<platform::Rigidbody>()) rb->SetIsKinematic(false);
  });
}

void BlockData::StopMove() {
  if (_twMove) _twMove.Kill();
  _twMove = platform::Tween{};
}

std::string BlockData::ToString(const std::vector<BlockData*>& list) {
  std::string s;
  // Entries must not be null. Each name is followed by a space, the last one too.
  for (const BlockData* b : list) {
    s += b->GetNode()->Name();
    s += ' ';
  }
  return s;
}

void BlockData::Describe(platform::ComponentType<BlockData>& t) {
  t.Field("Tag", &BlockData::Tag)
      .Field("TagColor", &BlockData::TagColor)
      .Field("CubeNum", &BlockData::CubeNum);
}

}  // namespace stilts
