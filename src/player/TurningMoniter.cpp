#include "player/TurningMoniter.h"

#include "flow/GameControl.h"
#include "platform/Collider.h"
#include "platform/Log.h"
#include "platform/Node.h"
#include "player/PlayerMover.h"

namespace stilts {

void TurningMoniter::OnTriggerEnter(platform::Collider& other) {
  platform::Log::Info("TurningMoniter  " + other.GetNode()->Name());
  PlayerRotates();
}

void TurningMoniter::PlayerRotates() {
  if (!GameControl::Inst || GameControl::Inst->gameState != GameState::GAMEING) return;
  if (!PlayerMover::inst || !targetPos || !controlPoint) return;
  PlayerMover::inst->PlayerRotateY(playerRotate, targetPos->Position(), controlPoint->Position());
}

void TurningMoniter::Describe(platform::ComponentType<TurningMoniter>& t) {
  t.Field("playerRotate", &TurningMoniter::playerRotate)
      .Field("targetPos", &TurningMoniter::targetPos)
      .Field("controlPoint", &TurningMoniter::controlPoint);
}

}  // namespace stilts
