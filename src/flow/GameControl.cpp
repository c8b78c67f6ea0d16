/*
 * Runs one attempt from its first cubes to a win or a fall. Start publishes the controller through
 * Inst, gives both columns their first cube through BlockPicker and opens play. From then on the
 * end of the attempt is driven from outside through GameEnding, GamePass and GameOver, and
 * gameState keeps a repeated call from doing its work twice. Both endings stop the runner and
 * legs, raise an event and call ShowEnd if it is set; a fall also turns the body into a ragdoll,
 * which Update then pushes.
 */
#include "flow/GameControl.h"

#include <string>

#include "game/BlockData.h"
#include "game/BlockList.h"
#include "game/BlockPicker.h"
#include "game/FollowTarget.h"
#include "game/GameCamera.h"
#include "game/GameEvents.h"
#include "platform/core/Node.h"
#include "platform/core/Runtime.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RagdollController.h"
#include "platform/physics/Rigidbody.h"
#include "platform/services/Input.h"
#include "platform/services/Log.h"
#include "player/PlayerFootMoveControl.h"
#include "player/PlayerMover.h"

namespace stilts {

platform::Ref<GameControl> GameControl::Inst;

namespace {

BlockData* First(const std::vector<platform::Ref<BlockData>>& items) {
  return items.empty() ? nullptr : items.front().Get();
}

// The feet stop meeting anything once their contact volumes are off.
void DisableFootCollider(BlockList* list) {
  if (!list) return;
  // The contact volume sits on the node that the column follows, not on the column, so it is
  // reached through FollowTarget.
  auto* follow = list->GetNode()->GetComponent<FollowTarget>();
  if (!follow) return;
  platform::Node* target = follow->Target.Get();
  if (!target) return;
  if (auto* col = target->GetComponent<platform::Collider>()) col->SetEnabled(false);
}

void StopRunnerAndLegs(bool win) {
  if (auto* mover = PlayerMover::inst.Get()) mover->GameOver();
  if (auto* legs = PlayerFootMoveControl::inst.Get()) {
    if (win)
      legs->GamePass();
    else
      legs->GameOver();
  }
}

}  // namespace

BlockList* GameControl::Left() const {
  return BlockListLeft.Get();
}

BlockList* GameControl::Right() const {
  return BlockListRight.Get();
}

void GameControl::Start() {
  GameStart();
}

void GameControl::GameStart() {
  // Set before AddCube, which finds the columns through LevelAttempt::Current and so depends on
  // this reference.
  Inst = platform::Ref<GameControl>(this);
  gameState = GameState::GAME_START;
  GameWinCount = 0;
  if (auto* picker = BlockPicker::Inst.Get())
    picker->AddCube(First(initItemLeft), First(initItemRight));
  gameState = GameState::GAMEING;
}

void GameControl::GameEnding() {
  // Counted on each call, while the freeze below happens once: three finish steps give
  // GameWinCount 3, but only the first changes the state and makes the columns kinematic.
  ++GameWinCount;
  if (gameState == GameState::GAME_END_ING) return;
  gameState = GameState::GAME_END_ING;
  if (auto* l = BlockListLeft.Get()) l->SetIsKinematic(true);
  if (auto* r = BlockListRight.Get()) r->SetIsKinematic(true);
}

void GameControl::GamePass() {
  platform::Log::Info("GamePass");
  if (gameState == GameState::GAME_PASS) return;
  // Set before the event and the end panel, so a second call made from either returns at the check
  // above.
  gameState = GameState::GAME_PASS;
  StopRunnerAndLegs(true);
  GameEvents::Raise(GameEventKind::Won);
  if (auto* cam = GameCamera::Inst.Get()) cam->GameWin();
  platform::Log::Info("GameWin  " + std::to_string(GameWinCount));
  if (ShowEnd) ShowEnd(true);
}

void GameControl::GameOver() {
  platform::Log::Info("GameOver");
  if (gameState == GameState::GAME_OVER) return;
  gameState = GameState::GAME_OVER;
  StopRunnerAndLegs(false);
  GameEvents::Raise(GameEventKind::Fell);
  PlayerDie();
  if (ShowEnd) ShowEnd(false);
}

void GameControl::PlayerDie() {
  DisableFootCollider(BlockListLeft.Get());
  DisableFootCollider(BlockListRight.Get());
  if (auto* ragdoll = ragdollController.Get()) {
    ragdoll->blendTime = 0.1f;
    ragdoll->SetMode(platform::RagdollController::Mode::Active);
    ragdoll->SetState(platform::RagdollController::State::Dead);
  }
}

void GameControl::Update() {
  if (platform::Input::GetKeyDown(platform::Key::Q)) platform::Runtime::Current().RequestLoad(4);

  // The push lasts DelayTime frames, one count a frame: 3 pushes on three frames, the default 0 on
  // none. A frame without a ragdoll or body still uses up its count.
  if (gameState == GameState::GAME_OVER && _deadTimes < DelayTime) {
    ++_deadTimes;
    auto* ragdoll = ragdollController.Get();
    platform::Node* body = player ? player->GetNode() : nullptr;
    if (!ragdoll || !body) return;
    for (const auto& muscle : ragdoll->muscles) {
      auto* rb = muscle.rigidbody.Get();
      if (!rb) continue;
      rb->AddForce(body->Forward() * DeadForceFow, platform::ForceMode::VelocityChange);
      rb->AddForce(body->Up() * DeadForceUp, platform::ForceMode::VelocityChange);
    }
  }
}

// GameStart overwrites gameState and GameWinCount, so values given to these two fields do not
// outlast the start.
void GameControl::Describe(platform::ComponentType<GameControl>& t) {
  t.Field("BlockListLeft", &GameControl::BlockListLeft)
      .Field("BlockListRight", &GameControl::BlockListRight)
      .Field("initItemRight", &GameControl::initItemRight)
      .Field("initItemLeft", &GameControl::initItemLeft)
      .Field("player", &GameControl::player)
      .Field("ragdollController", &GameControl::ragdollController)
      .Field("gameState", &GameControl::gameState)
      .Field("DeadForceFow", &GameControl::DeadForceFow)
      .Field("DeadForceUp", &GameControl::DeadForceUp)
      .Field("DelayTime", &GameControl::DelayTime)
      .Field("GameWinCount", &GameControl::GameWinCount);
}

}  // namespace stilts
