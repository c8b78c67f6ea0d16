// One zoom step of the game camera: a range of column heights and the zoom
// part it animates the camera to.
#pragma once

#include "platform/anim/Tweens.h"
#include "platform/math/Math.h"

namespace platform {
template <class R>
class RecordType;
}

namespace stilts {

class GameCamera;

struct CameraZoom {
  static const platform::Ease Ease;
  static constexpr float Duration = 0.6f;

  platform::Vec2 Range;
  platform::Vec3 Position;
  platform::Vec3 EulerAngles;
  float FieldOfView = 0;

  // Stops this step's own animations, then animates the camera's zoom part.
  void Zooming(GameCamera* camera);
  // Kills the stored animations without completing them.
  void Stop();

  static void Describe(platform::RecordType<CameraZoom>& t);

  platform::Tween _position;
  platform::Tween _eulerAngles;
  platform::Tween _fieldOfView;
};

}  // namespace stilts
