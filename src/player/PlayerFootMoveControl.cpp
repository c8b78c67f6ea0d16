/*
 * Turns drags into one leg weight from 0 to 1 and hands it to the foot, body and hand effectors of
 * the IK body. Update first lets a touch outside the UI start the runner; then, only while
 * gameState is GAMEING, it reads the pointer and moves the model towards the left column's height.
 * footMoves is the weight being worked out and footMovesUp the one last applied, from which a drag
 * goes on. PlayerDie lowers the effector weights to 0 with a tween, which a later drag or wheel
 * step ends.
 */
#include "player/PlayerFootMoveControl.h"

#include <cmath>

#include "platform/anim/BipedIK.h"
#include "platform/core/Node.h"
#include "platform/services/Input.h"
#include "player/PlayerMover.h"

namespace stilts {

using platform::Input;
using platform::Vec2;
using platform::Vec3;

platform::Ref<PlayerFootMoveControl> PlayerFootMoveControl::inst;

namespace {
constexpr float kModelAboveTop = 0.5f;
constexpr float kHeightTime = 0.1f;
constexpr float kHeightTolerance = 0.01f;
constexpr float kBodyShare = 0.3f;
constexpr float kCollapseTime = 0.5f;
}  // namespace

void PlayerFootMoveControl::Awake() {
  inst = this;
}

void PlayerFootMoveControl::Start() {
  InitPlayerBody();
  gameState = GameState::GAMEING;
}

void PlayerFootMoveControl::OnDestroy() {
  // The collapse tween's callback holds this object's address, so it must not outlive the object.
  footMoveTween.Kill();
}

void PlayerFootMoveControl::InitPlayerBody() {
  if (!footMoveBody) return;
  footMoveBody->rightFootEffector.positionWeight = footMoves;
  footMoveBody->leftFootEffector.positionWeight = footMoves;
  footMoveBody->bodyEffector.positionWeight = footMoves;
}

// The body takes only a share of the weight: 0.5 on the feet gives it 0.15. footMoves and
// footMovesUp stay untouched here, so they don't follow a running collapse.
void PlayerFootMoveControl::ChangePositionWeight(float footMov) {
  if (!footMoveBody) return;
  footMoveBody->rightFootEffector.positionWeight = footMov;
  footMoveBody->leftFootEffector.positionWeight = footMov;
  footMoveBody->bodyEffector.positionWeight = footMov * kBodyShare;
  footMoveBody->rightHandEffector.maintainRelativePositionWeight = footMov;
  footMoveBody->leftHandEffector.maintainRelativePositionWeight = footMov;
}

void PlayerFootMoveControl::Update() {
  PlayerMover* mover = PlayerMover::inst.Get();
  if (mover && mover->_stPlayer == PLAYER_MOVE_STATE::NONE && !Input::IsPointerOverUI() &&
      Input::GetMouseButton(0)) {
    mover->SwitchRunState();
    if (SetOff) SetOff();
  }
  // The start of the run above doesn't depend on gameState; dragging and the height do.
  if (gameState != GameState::GAMEING) return;
  MouseButtonControl();
  if (const std::optional<float> top = LeftColumnTop ? LeftColumnTop() : std::nullopt)
    SetPlayerHieght(*top + kModelAboveTop, kHeightTime);
}

void PlayerFootMoveControl::ClampFootMoves() {
  if (footMoves > 1)
    footMoves = 1;
  else if (footMoves < 0)
    footMoves = 0;
}

// The collapse writes to the effectors alone, so the weight it reached is read back from the right
// foot. Stopped half way down from 0.8, both fields become 0.4 and the next drag goes on from
// there; without this the legs would jump back to 0.8.
bool PlayerFootMoveControl::StopCollapse() {
  if (!footMoveTween || !footMoveTween.IsPlaying()) return false;
  footMoveTween.Kill();
  // Carry on from the weight the collapse had reached.
  float reached = footMoveBody ? footMoveBody->rightFootEffector.positionWeight : footMovesUp;
  footMoves = reached;
  footMovesUp = reached;
  return true;
}

void PlayerFootMoveControl::MouseButtonControl() {
  if (Input::GetMouseButtonDown(0)) {
    // A press only sets the point to measure from, so the first held frame doesn't count the
    // distance from the previous touch.
    movePoint = Input::MousePosition();
  } else if (Input::GetMouseButton(0)) {
    Vec2 p = Input::MousePosition();
    moveDis = Input::DragAmount(movePoint, p);
    // Moving the point along makes moveDis the amount of one frame, not of the whole drag.
    movePoint = p;
  }
  // The last held frame's amount keeps applying after release (the drift).
  if (moveDis == 0) return;
  StopCollapse();
  // At a MoveSpeedButton of 0.001 an amount of 200 adds 0.2, so 0.5 becomes 0.7; from 0.9 the sum
  // of 1.1 is clamped to 1.
  float v = footMovesUp + moveDis * MoveSpeedButton;
  footMoves = v;
  footMovesUp = v;
  ClampFootMoves();
  ApplyFootMoves();
}

void PlayerFootMoveControl::ApplyFootMoves() {
  ChangePositionWeight(footMoves);
  footMovesUp = footMoves;
}

void PlayerFootMoveControl::MouseWheelControl() {
  float delta = Input::MouseScrollDelta().y * MoveSpeedWheel;
  if (delta != 0) StopCollapse();
  footMoves = footMoves + delta;
  ClampFootMoves();
  // Without a wheel step, or with one pushing past a limit already reached, the weight is
  // unchanged and the effectors are left alone.
  if (footMovesUp == footMoves) return;
  ApplyFootMoves();
}

void PlayerFootMoveControl::SetPlayerHieght(float num, float time) {
  platform::Node* model = playerModel.Get();
  if (!model) return;
  Vec3 p = model->LocalPosition();
  if (std::fabs(p.y - num) < kHeightTolerance) return;
  // Not stopping the previous height tween: a fresh one each frame until close.
  platform::Tweens::LocalMove(model, {p.x, num, p.z}, time);
}

void PlayerFootMoveControl::PlayerDie() {
  float start = footMoveBody ? footMoveBody->rightFootEffector.positionWeight : footMovesUp;
  footMoveTween.Kill();
  footMoveTween = platform::Tweens::FromTo(
      start, 0, kCollapseTime, [this](float w) { ChangePositionWeight(w); }, this);
  footMoveTween.SetEase(platform::Ease::Linear);
}

void PlayerFootMoveControl::GameOver() {
  gameState = GameState::GAME_OVER;
}

void PlayerFootMoveControl::GamePass() {
  gameState = GameState::GAME_PASS;
}

void PlayerFootMoveControl::Describe(platform::ComponentType<PlayerFootMoveControl>& t) {
  t.Field("footMoveBody", &PlayerFootMoveControl::footMoveBody)
      .Field("playerModel", &PlayerFootMoveControl::playerModel)
      .Field("MoveSpeedWheel", &PlayerFootMoveControl::MoveSpeedWheel)
      .Field("MoveSpeedButton", &PlayerFootMoveControl::MoveSpeedButton)
      .Field("gameState", &PlayerFootMoveControl::gameState);
}

}  // namespace stilts
