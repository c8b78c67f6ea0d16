#include "game/GameCamera.h"

#include "platform/anim/Animator.h"
#include "platform/anim/Tweens.h"
#include "platform/core/Node.h"
#include "platform/widgets/Camera.h"

namespace stilts {

using platform::Quat;

platform::Ref<GameCamera> GameCamera::Inst;

void GameCamera::Awake() {
  Inst = this;
  _offsetPosY = PositionOffset.y;
}

void GameCamera::OnDestroy() {
  for (CameraZoom& z : Zooms) z.Stop();
}

void GameCamera::Start() {
  // Placed before the first picture too, which may be drawn before any frame.
  ApplyPlacement();
}

void GameCamera::LateUpdate() {
  ApplyPlacement();
}

void GameCamera::ApplyPlacement() {
  platform::Node* n = GetNode();
  n->SetLocalPosition(PositionOffset + PositionZoom);
  n->SetLocalRotation(Quat::Euler(RotationOffset) * Quat::Euler(RotationZoom));
  if (platform::Camera* cam = platform::Camera::Main())
    cam->fieldOfView = FieldOfViewZoom + FieldOfViewOffset;
}

void GameCamera::UpdatePosition(int count) {
  float c = static_cast<float>(count);
  for (CameraZoom& z : Zooms) {
    if (z.Range.x < c && c <= z.Range.y) {
      z.Zooming(this);
      return;
    }
  }
}

void GameCamera::ChangePosY(float posY) {
  platform::Tweens::To([this] { return PositionOffset.y; },
                       [this](float v) { PositionOffset.y = v; }, _offsetPosY + posY, 1.0f, this)
      .SetEase(platform::Ease::Linear);
}

void GameCamera::GameWin() {
  if (GameWinAnim) GameWinAnim->SetEnabled(true);
  if (GameWinAnim2) GameWinAnim2->SetTrigger("Dance");
}

void GameCamera::Describe(platform::ComponentType<GameCamera>& t) {
  t.Field("Player", &GameCamera::Player)
      .Field("PositionOffset", &GameCamera::PositionOffset)
      .Field("RotationOffset", &GameCamera::RotationOffset)
      .Field("FieldOfViewOffset", &GameCamera::FieldOfViewOffset)
      .Field("PositionZoom", &GameCamera::PositionZoom)
      .Field("RotationZoom", &GameCamera::RotationZoom)
      .Field("FieldOfViewZoom", &GameCamera::FieldOfViewZoom)
      .Field("Zooms", &GameCamera::Zooms)
      .Field("GameWinAnim", &GameCamera::GameWinAnim)
      .Field("GameWinAnim2", &GameCamera::GameWinAnim2);
}

}  // namespace stilts
