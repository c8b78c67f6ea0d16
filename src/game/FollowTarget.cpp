/*
 * Moves a node along with its target in x and z each frame, and leaves it in place once the
 * attempt is lost or passed.
 */
#include "game/FollowTarget.h"

#include "flow/GameControl.h"
#include "platform/core/Node.h"

namespace stilts {

void FollowTarget::Update() {
  // Without a GameControl there is no end to wait for, and the node simply follows.
  if (GameControl* control = GameControl::Inst.Get()) {
    // The columns stay where the attempt ended.
    if (control->gameState == GameState::GAME_OVER || control->gameState == GameState::GAME_PASS)
      return;
  }
  platform::Node* target = Target.Get();
  if (!target) return;
  platform::Node* n = GetNode();
  platform::Vec3 t = target->Position();
  n->SetPosition(platform::Vec3{t.x, n->Position().y, t.z} + Offset);
}

void FollowTarget::Describe(platform::ComponentType<FollowTarget>& t) {
  t.Field("Target", &FollowTarget::Target).Field("Offset", &FollowTarget::Offset);
}

}  // namespace stilts
