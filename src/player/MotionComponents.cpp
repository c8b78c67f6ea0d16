/*
 * Gives the registry the names under which the motion components and the move states are known in
 * scene files.
 */
#include "player/MotionComponents.h"

#include "platform/content/ComponentRegistry.h"
#include "player/AlignToHeading.h"
#include "player/LegReach.h"
#include "player/PLAYER_MOVE_STATE.h"
#include "player/PlayerFootMoveControl.h"
#include "player/PlayerMover.h"
#include "player/TurningMoniter.h"

namespace stilts {

void RegisterMotionComponents(platform::ComponentRegistry& registry) {
  // The numbers are written out by hand, so they must be kept equal to the enumerators' values in
  // PLAYER_MOVE_STATE.
  registry.RegisterEnum<PLAYER_MOVE_STATE>(
      {{"NONE", 0}, {"IDLE", 1}, {"MOVING", 2}, {"AUTO", 3}, {"OVER", 4}});
  registry.Register<PlayerMover>("PlayerMover");
  registry.Register<TurningMoniter>("TurningMoniter");
  registry.Register<PlayerFootMoveControl>("PlayerFootMoveControl");
  registry.Register<AlignToHeading>("AlignToHeading");
  registry.Register<LegReach>("LegReach");
}

}  // namespace stilts
