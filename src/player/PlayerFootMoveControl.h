// The one-finger leg control: drags set the IK leg weight, the model follows
// the left column's height, and the first touch starts the runner.
#pragma once

#include <optional>

#include "platform/anim/Tweens.h"
#include "platform/content/ComponentRegistry.h"
#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/math/Math.h"
#include "player/GameState.h"

namespace platform {
class BipedIK;
class Node;
}  // namespace platform

namespace stilts {

class PlayerFootMoveControl : public platform::Component {
 public:
  static platform::Ref<PlayerFootMoveControl> inst;

  platform::Ref<platform::BipedIK> footMoveBody;
  platform::Ref<platform::Node> playerModel;
  float MoveSpeedWheel = 0;
  float MoveSpeedButton = 0.001f;
  GameState gameState = GameState::NONE;

  // What the legs need of the folders above this one, which fill these in:
  // the height of the left column's top (none without an attempt or a column)
  // and the display, told when the first touch sets the character off.
  static inline std::optional<float> (*LeftColumnTop)() = nullptr;
  static inline void (*SetOff)() = nullptr;

  void GameOver();
  void GamePass();
  void SetPlayerHieght(float num, float time);
  void PlayerDie();
  void MouseWheelControl();

  // The leg weight requested and the one last applied.
  float FootMoves() const { return footMoves; }
  float FootMovesUp() const { return footMovesUp; }

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  static void Describe(platform::ComponentType<PlayerFootMoveControl>& t);

 private:
  void InitPlayerBody();
  void MouseButtonControl();
  void ChangePositionWeight(float footMov);
  void ClampFootMoves();
  // Ends a running collapse; the weight it reached becomes the base.
  bool StopCollapse();
  void ApplyFootMoves();

  float footMoves = 0;
  float footMovesUp = 0;
  platform::Tween footMoveTween;
  platform::Vec2 movePoint;
  float moveDis = 0;
};

}  // namespace stilts
