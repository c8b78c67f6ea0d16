/*
 * Puts the node at Target's world x and z, shifted by Offset, on each Update until the attempt
 * reads GAME_OVER or GAME_PASS.
 */
#include "game/FollowTarget.h"

#include "game/LevelAttempt.h"
#include "platform/core/Node.h"

namespace stilts {

void FollowTarget::Update() {
  // While there is no current attempt, the node goes on following.
  if (const LevelAttempt* control = LevelAttempt::Current()) {
    // The columns stay where the attempt ended.
    if (control->State() == GameState::GAME_OVER || control->State() == GameState::GAME_PASS)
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
