// Moves the character forward along its own forward axis, with a speed ramp
// from the first touch, and carries it through turns.
#pragma once

#include <vector>

#include "platform/content/ComponentRegistry.h"
#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/math/Math.h"
#include "player/PLAYER_MOVE_STATE.h"

namespace platform {
class Animator;
}

namespace stilts {

class PlayerMover : public platform::Component {
 public:
  static platform::Ref<PlayerMover> inst;

  float RunSpeed = 0;
  float time = 0;
  platform::Ref<platform::Animator> anmPlayer;
  PLAYER_MOVE_STATE _stPlayer = PLAYER_MOVE_STATE::NONE;

  void SwitchRunState();
  void PlayJumpAnim();
  void PlayDownAnim();
  void GameOver();
  void PlayerRotateY(platform::Vec3 rotate, platform::Vec3 targetPos, platform::Vec3 controlPoint);
  void OnMove2End();
  void AutoMove();
  void Rollover();
  void RigiddobyMove(float y);

  // A turn is in progress.
  bool IsRotating() const { return onRotate; }

  void Awake() override;
  void Update() override;

  static void Describe(platform::ComponentType<PlayerMover>& t);

 private:
  void MovingProcess();

  bool onRotate = false;
  std::vector<platform::Vec3> turnPoints_;  // a turn's path, kept for its storage
};

}  // namespace stilts
