/*
 * Logs what enters the trigger, then passes the turn's rotation and the positions of its target
 * and control nodes to the PlayerMover, which does the turning.
 */
#include "player/TurningMoniter.h"

#include <string>

#include "platform/core/Node.h"
#include "platform/physics/Collider.h"
#include "platform/services/Log.h"
#include "player/PlayerMover.h"
#include "util/TextFormat.h"

namespace stilts {

void TurningMoniter::OnTriggerEnter(platform::Collider& other) {
  std::string& line = line_;
  line.assign("TurningMoniter  ");
  line += other.GetNode()->Name();
  platform::Log::Info(line);
  PlayerRotates();
}

void TurningMoniter::PlayerRotates() {
  // Entries outside a running attempt are logged but start no turn; an unset AttemptState counts
  // as no attempt.
  if (!AttemptState || AttemptState() != GameState::GAMEING) return;
  if (!PlayerMover::inst || !targetPos || !controlPoint) return;
  PlayerMover::inst->PlayerRotateY(playerRotate, targetPos->Position(), controlPoint->Position());
}

void TurningMoniter::Describe(platform::ComponentType<TurningMoniter>& t) {
  t.Field("playerRotate", &TurningMoniter::playerRotate)
      .Field("targetPos", &TurningMoniter::targetPos)
      .Field("controlPoint", &TurningMoniter::controlPoint);
}

}  // namespace stilts
