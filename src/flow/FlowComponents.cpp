/*
 * Registers the level attempt for scene files and gives the code below it hooks for reaching that
 * attempt. Each hook looks up GameControl::Inst when it is called, so it follows whichever
 * controller is current and still answers when there is none.
 */
#include "flow/FlowComponents.h"

#include <optional>

#include "flow/GameControl.h"
#include "game/BlockList.h"
#include "platform/content/ComponentRegistry.h"
#include "player/GameState.h"
#include "player/PlayerFootMoveControl.h"
#include "player/TurningMoniter.h"

namespace stilts {

void RegisterFlowComponents(platform::ComponentRegistry& registry) {
  registry.RegisterEnum<GameState>({{"NONE", 0},
                                    {"GAME_START", 1},
                                    {"GAMEING", 2},
                                    {"GAME_END_ING", 3},
                                    {"GAME_OVER", 4},
                                    {"GAME_PASS", 5}});
  registry.Register<GameControl>("GameControl");

  // The columns, the feet, the camera, the turns and the legs stand below the
  // controller and find the attempt through these.
  LevelAttempt::SetFinder([]() -> LevelAttempt* { return GameControl::Inst.Get(); });
  TurningMoniter::AttemptState = [] {
    const GameControl* gc = GameControl::Inst.Get();
    return gc ? gc->gameState : GameState::NONE;
  };
  // No value means there is no controller or no left column. A column that exists but is empty
  // answers 0, because GetTop then returns the zero vector.
  PlayerFootMoveControl::LeftColumnTop = []() -> std::optional<float> {
    const GameControl* gc = GameControl::Inst.Get();
    if (const BlockList* left = gc ? gc->BlockListLeft.Get() : nullptr) return left->GetTop().y;
    return std::nullopt;
  };
}

}  // namespace stilts
