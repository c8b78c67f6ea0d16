/*
 * Makes the state names and the GameControl component known to the registry.
 */
#include "flow/FlowComponents.h"

#include "flow/GameControl.h"
#include "flow/GameState.h"
#include "platform/content/ComponentRegistry.h"

namespace stilts {

void RegisterFlowComponents(platform::ComponentRegistry& registry) {
  // The numbers repeat GameState's own values, so a change to the enum has to be made here too.
  registry.RegisterEnum<GameState>({{"NONE", 0},
                                    {"GAME_START", 1},
                                    {"GAMEING", 2},
                                    {"GAME_END_ING", 3},
                                    {"GAME_OVER", 4},
                                    {"GAME_PASS", 5}});
  registry.Register<GameControl>("GameControl");
}

}  // namespace stilts
