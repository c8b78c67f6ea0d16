// The controller of one level attempt: its state, its start, the finish
// steps it counts, and its end as a win or as a ragdoll death.
#pragma once

#include <vector>

#include "game/LevelAttempt.h"
#include "platform/content/ComponentRegistry.h"
#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "player/GameState.h"

namespace platform {
class Rigidbody;
class RagdollController;
}  // namespace platform

namespace stilts {

class BlockList;
class BlockData;

class GameControl : public platform::Component, public LevelAttempt {
 public:
  // Filled when the component starts, before the first frame.
  static platform::Ref<GameControl> Inst;

  platform::Ref<BlockList> BlockListLeft;
  platform::Ref<BlockList> BlockListRight;
  std::vector<platform::Ref<BlockData>> initItemRight;
  std::vector<platform::Ref<BlockData>> initItemLeft;
  platform::Ref<platform::Rigidbody> player;
  platform::Ref<platform::RagdollController> ragdollController;
  GameState gameState = GameState::NONE;
  float DeadForceFow = 5;
  float DeadForceUp = 5;
  int32_t DelayTime = 0;
  int32_t GameWinCount = 0;

  void GameEnding() override;
  void GamePass() override;
  void GameOver() override;

  GameState State() const override { return gameState; }
  BlockList* Left() const override;
  BlockList* Right() const override;
  int32_t WinCount() const override { return GameWinCount; }

  // The display's end panel, won or lost; the screens above this folder fill
  // it in (unset: nothing is shown).
  static inline void (*ShowEnd)(bool win) = nullptr;

  void Start() override;
  void Update() override;

  static void Describe(platform::ComponentType<GameControl>& t);

 private:
  void GameStart();
  void PlayerDie();

  int32_t _deadTimes = 0;
};

}  // namespace stilts
