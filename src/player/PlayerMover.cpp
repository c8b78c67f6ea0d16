/*
 * Steps the character along its forward axis while the state is MOVING, and hands it to two tweens
 * for a turn. _stPlayer decides what Update does: OVER stops both the key handling and the steps,
 * and the other states still accept the W key. onRotate suspends the steps while a turn is under
 * way, so that the path tween and MovingProcess do not both write the position.
 */
#include "player/PlayerMover.h"

#include "platform/anim/Animator.h"
#include "platform/anim/Tweens.h"
#include "platform/core/Node.h"
#include "platform/physics/Rigidbody.h"
#include "platform/services/Input.h"
#include "platform/services/Time.h"
#include "player/BezierUtils.h"

namespace stilts {

using platform::Vec3;

platform::Ref<PlayerMover> PlayerMover::inst;

namespace {
constexpr float kTurnDuration = 1.5f;
constexpr int32_t kTurnSegments = 30;

// The turn's curve; the path tween copies it, so this only keeps its storage.
}  // namespace

void PlayerMover::Awake() {
  turnPoints_.reserve(kTurnSegments);
  inst = this;
}

void PlayerMover::Update() {
  if (_stPlayer == PLAYER_MOVE_STATE::OVER) return;
  if (platform::Input::GetKeyDown(platform::Key::W)) SwitchRunState();
  if (_stPlayer == PLAYER_MOVE_STATE::MOVING) MovingProcess();
}

void PlayerMover::MovingProcess() {
  if (onRotate) return;  // the turn's path carries the character
  platform::Node* n = GetNode();
  // Scaled by the frame time so that speed does not depend on frame rate: at RunSpeed 6, a frame
  // of 0.02 seconds moves 0.12 units.
  n->SetPosition(n->Position() + n->Forward() * (RunSpeed * platform::Time::DeltaTime()));
}

void PlayerMover::SwitchRunState() {
  // Older ramps keep running: each writes the speed until it ends.
  platform::Tweens::FromTo(
      0, RunSpeed, time, [this](float v) { RunSpeed = v; }, this)
      .SetEase(platform::Ease::Linear);
  // The first start and a resume share one case, and a call while MOVING pauses to IDLE. AUTO and
  // OVER stay as they are, so a switch cannot bring a finished run back to MOVING.
  switch (_stPlayer) {
    case PLAYER_MOVE_STATE::MOVING:
      _stPlayer = PLAYER_MOVE_STATE::IDLE;
      break;
    case PLAYER_MOVE_STATE::NONE:
    case PLAYER_MOVE_STATE::IDLE:
      _stPlayer = PLAYER_MOVE_STATE::MOVING;
      break;
    case PLAYER_MOVE_STATE::AUTO:
    case PLAYER_MOVE_STATE::OVER:
      break;
  }
}

void PlayerMover::PlayJumpAnim() {
  if (anmPlayer) anmPlayer->Play("Jump");
}

void PlayerMover::PlayDownAnim() {
  if (anmPlayer) anmPlayer->Play("Down");
}

void PlayerMover::GameOver() {
  _stPlayer = PLAYER_MOVE_STATE::OVER;
}

// Rotation and path are both linear and last kTurnDuration, so the character faces its new
// direction as it reaches targetPos. Forward steps then go on along the new axis.
void PlayerMover::PlayerRotateY(Vec3 rotate, Vec3 targetPos, Vec3 controlPoint) {
  platform::Node* n = GetNode();
  // The completion callback holds this Ref instead of a bare this, and tests it before it clears
  // the flag.
  platform::Ref<PlayerMover> self(this);
  platform::Tweens::Rotate(n, rotate, kTurnDuration)
      .SetEase(platform::Ease::Linear)
      .OnComplete([self] {
        if (self) self->onRotate = false;
      });
  onRotate = true;
  BezierUtils::GetBeizerList(n->Position(), controlPoint, targetPos, kTurnSegments, turnPoints_);
  platform::Tweens::Path(n, turnPoints_, kTurnDuration).SetEase(platform::Ease::Linear);
}

void PlayerMover::OnMove2End() {
  if (_stPlayer != PLAYER_MOVE_STATE::OVER) _stPlayer = PLAYER_MOVE_STATE::OVER;
}

// In AUTO, Update makes no forward step and SwitchRunState leaves the state alone.
void PlayerMover::AutoMove() {
  if (_stPlayer != PLAYER_MOVE_STATE::AUTO) _stPlayer = PLAYER_MOVE_STATE::AUTO;
}

void PlayerMover::Rollover() {
  if (_stPlayer != PLAYER_MOVE_STATE::IDLE) _stPlayer = PLAYER_MOVE_STATE::IDLE;
}

void PlayerMover::RigiddobyMove(float y) {
  if (auto* body = GetNode()->GetComponent<platform::Rigidbody>()) body->MovePosition({0, y, 0});
}

void PlayerMover::Describe(platform::ComponentType<PlayerMover>& t) {
  t.Field("RunSpeed", &PlayerMover::RunSpeed)
      .Field("time", &PlayerMover::time)
      .Field("anmPlayer", &PlayerMover::anmPlayer)
      .Field("_stPlayer", &PlayerMover::_stPlayer);
}

}  // namespace stilts
