// The game camera: a base placement under its parent plus an animated zoom
// part chosen from the column height; the win animations.
#pragma once

#include <vector>

#include "game/CameraZoom.h"
#include "platform/content/ComponentRegistry.h"
#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/math/Math.h"

namespace platform {
class Animator;
class Node;
}  // namespace platform

namespace stilts {

class GameCamera : public platform::Component {
 public:
  static platform::Ref<GameCamera> Inst;

  platform::Ref<platform::Node> Player;
  platform::Vec3 PositionOffset;
  platform::Vec3 RotationOffset;
  float FieldOfViewOffset = 0;
  platform::Vec3 PositionZoom;
  platform::Vec3 RotationZoom;
  float FieldOfViewZoom = 0;
  std::vector<CameraZoom> Zooms;
  platform::Ref<platform::Animator> GameWinAnim;
  platform::Ref<platform::Animator> GameWinAnim2;

  void UpdatePosition(int count);
  void ChangePosY(float posY);
  void GameWin();

  void Awake() override;
  void Start() override;
  void LateUpdate() override;
  void OnDestroy() override;

  static void Describe(platform::ComponentType<GameCamera>& t);

 private:
  void ApplyPlacement();
  float _offsetPosY = 0;
  // The turn made from the two Euler parts, kept while they stay the same.
  platform::Vec3 turnOffset_{}, turnZoom_{};
  platform::Quat turn_{}, turnNormalized_{};
  bool haveTurn_ = false;
};

}  // namespace stilts
