/*
 * Animates the camera's zoom offset, angles and field of view to this step's values with three
 * tweens. They share one duration and ease, so the parts move together. The handles are kept so
 * that the next Zooming or a Stop can end them early.
 */
#include "game/CameraZoom.h"

#include "game/GameCamera.h"
#include "platform/content/ComponentRegistry.h"

namespace stilts {

using platform::Vec3;

const platform::Ease CameraZoom::Ease = platform::Ease::InOutSine;

void CameraZoom::Stop() {
  // Killing a tween that has already ended does nothing.
  if (_position) _position.Kill();
  if (_eulerAngles) _eulerAngles.Kill();
  if (_fieldOfView) _fieldOfView.Kill();
}

void CameraZoom::Zooming(GameCamera* camera) {
  // Otherwise an earlier run of this step would go on writing the same camera fields.
  Stop();
  // The getters and setters hold a bare camera pointer, so the camera must outlive the tweens;
  // GameCamera::OnDestroy stops every step.
  _position = platform::Tweens::To([camera] { return camera->PositionZoom; },
                                   [camera](Vec3 v) { camera->PositionZoom = v; }, Position,
                                   Duration, camera);
  _position.SetEase(Ease);
  // Angles tween as plain numbers: 350 to 10 goes down through 180.
  _eulerAngles = platform::Tweens::To([camera] { return camera->RotationZoom; },
                                      [camera](Vec3 v) { camera->RotationZoom = v; }, EulerAngles,
                                      Duration, camera);
  _eulerAngles.SetEase(Ease);
  _fieldOfView = platform::Tweens::To([camera] { return camera->FieldOfViewZoom; },
                                      [camera](float v) { camera->FieldOfViewZoom = v; },
                                      FieldOfView, Duration, camera);
  _fieldOfView.SetEase(Ease);
}

void CameraZoom::Describe(platform::RecordType<CameraZoom>& t) {
  t.Field("Range", &CameraZoom::Range)
      .Field("Position", &CameraZoom::Position)
      .Field("EulerAngles", &CameraZoom::EulerAngles)
      .Field("FieldOfView", &CameraZoom::FieldOfView);
}

}  // namespace stilts
