// Turn zones: a trigger that hands its turn to the runner while the attempt
// is being played, and only logs the contact otherwise.
#include <gtest/gtest.h>

#include "flow/GameControl.h"
#include "platform/core/Node.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/services/Log.h"
#include "player/PlayerMover.h"
#include "player/TurningMoniter.h"
#include "support/Harness.h"

using namespace platform;
using stilts::GameControl;
using stilts::GameState;
using stilts::PLAYER_MOVE_STATE;
using stilts::PlayerMover;
using stilts::TurningMoniter;
using stilts::test::Harness;

namespace {

// The runner starts at the origin facing +z, with the zone across his path at z 3. The control
// point (0, 0, 6) lies straight ahead of him and level with the target (3, 0, 6), so the curve
// leaves along +z and arrives along +x, which matches the turn of 90 degrees.
struct TurnScene {
  Harness h;
  GameControl* control = nullptr;
  PlayerMover* mover = nullptr;
  Node* end = nullptr;
  TurnScene() {
    Scene& s = h.NewScene("Game");
    control = s.CreateNode("GameControl")->AddComponent<GameControl>();

    Node* player = s.CreateNode("Player");
    player->AddComponent<BoxCollider>();
    player->AddComponent<Rigidbody>()->SetIsKinematic(true);
    mover = player->AddComponent<PlayerMover>();
    mover->RunSpeed = 6;
    mover->time = 0;

    Node* zone = s.CreateNode("Turn");
    zone->SetPosition({0, 0, 3});
    auto* box = zone->AddComponent<BoxCollider>();
    box->size = {4, 2, 0.5f};
    box->isTrigger = true;
    auto* turn = zone->AddComponent<TurningMoniter>();
    turn->playerRotate = {0, 90, 0};
    end = s.CreateNode("TurnEnd");
    end->SetPosition({3, 0, 6});
    turn->targetPos = end;
    turn->controlPoint = s.CreateNode("TurnControl");
    turn->controlPoint->SetPosition({0, 0, 6});
    h.Start();
    h.Step();
  }
};

TEST(TurningMoniterTest, EntryStartsATurnOnlyWhilePlaying) {
  for (GameState state : {GameState::GAMEING, GameState::GAME_END_ING, GameState::GAME_OVER}) {
    SCOPED_TRACE(static_cast<int>(state));
    TurnScene t;
    // Set after the scene has started, so that Start cannot overwrite it. The runner is moving in
    // all three rounds; the game state is the one thing that differs.
    t.control->gameState = state;
    t.mover->SwitchRunState();
    bool turned = false;
    // At 6 units per second the zone is about half a second away, so 60 frames are ample. The text
    // must match to the letter, with its two spaces.
    for (int i = 0; i < 60 && !Log::Contains("TurningMoniter  Player"); ++i) t.h.Step();
    ASSERT_EQ(Log::Count("TurningMoniter  Player"), 1) << "the contact is logged";
    turned = t.mover->IsRotating();
    EXPECT_EQ(turned, state == GameState::GAMEING);
    // Long enough for the 1.5 second turn plus about half a second of running, some 3 units, which
    // puts the runner clearly beyond the target's x.
    t.h.StepSeconds(2);
    if (state == GameState::GAMEING) {
      EXPECT_FALSE(t.mover->IsRotating());
      EXPECT_GT(t.mover->GetNode()->Position().x, t.end->Position().x)
          << "off the curve and running along the new heading";
    } else {
      EXPECT_NEAR(t.mover->GetNode()->Position().x, 0, 1e-4f) << "straight on";
    }
  }
}

}  // namespace
