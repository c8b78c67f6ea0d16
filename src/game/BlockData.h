// One cube: a pick-up on the track, an obstacle, a cube of a column, or a
// finish step. Its pivot is the centre of its bottom face.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "game/ColorTags.h"
#include "game/Tags.h"
#include "platform/anim/Tweens.h"
#include "platform/content/ComponentRegistry.h"
#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/math/Math.h"

namespace platform {
class Animator;
}

namespace stilts {

class BlockData : public platform::Component {
 public:
  static constexpr int MaxCount = 20;
  static constexpr float Size = 0.5f;
  // Corners of the bottom face relative to the pivot, raised by 0.1.
  static const std::array<platform::Vec3, 4> BottomVertex;

  Tags Tag = Tags::None;
  ColorTags TagColor = ColorTags::None;
  int32_t CubeNum = 1;

  void PlayAnim(bool isPlay);
  void Pop();
  // Tweens the local position to pos; physics takes the cube back at the end.
  void Move(platform::Vec3 pos, float moveTime);
  void StopMove();

  static std::string ToString(const std::vector<BlockData*>& list);

  void Start() override;
  void OnDestroy() override;

  static void Describe(platform::ComponentType<BlockData>& t);

 private:
  platform::Tween _twMove;
  platform::Ref<platform::Animator> _anim;
};

}  // namespace stilts
