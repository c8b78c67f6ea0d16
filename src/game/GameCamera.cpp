#include "game/GameCamera.h"

#include "game/SameBits.h"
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
  if (!haveTurn_ || !SameBits(turnOffset_, RotationOffset) || !SameBits(turnZoom_, RotationZoom)) {
    turn_ = Quat::Euler(RotationOffset) * Quat::Euler(RotationZoom);
    turnNormalized_ = turn_.Normalized();
    turnOffset_ = RotationOffset;
    turnZoom_ = RotationZoom;
    haveTurn_ = true;
  }
  const platform::Vec3 position = PositionOffset + PositionZoom;
  // Between zooms the placement is the same every frame. Writing it again
  // would only mark the node moved; with nothing under it and nothing
  // watching it (no collider), no one can tell, so the write is left out.
  const bool watched = n->ChildCount() > 0 || n->GetPlacementWatch() != nullptr;
  if (watched || !SameBits(n->LocalPosition(), position)) n->SetLocalPosition(position);
  if (watched || !SameBits(n->LocalRotation(), turnNormalized_)) n->SetLocalRotation(turn_);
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
