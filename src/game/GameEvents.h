// What happens in play, told to whoever shows or plays it (particles, labels,
// sounds): plain records raised on the game thread and handed at once to the
// listeners enabled now. Raising one allocates nothing; the rules never read
// them back.
#pragma once

#include <vector>

#include "platform/math/Color.h"
#include "platform/math/Math.h"

namespace stilts {

enum class GameEventKind {
  CubePicked,     // one cube joins a column: position, colour
  PairsPicked,    // a pick-up is done: count pairs (may be 0), height after
  CubeKnocked,    // one cube leaves a column: position, colour, cause
  PairsLost,      // count pairs lost at once: height after, cause
  ObstacleHit,    // a foot meets an obstacle: position, colour, count pairs it costs
  CoinsCredited,  // count coins added to the balance
  StepReached,    // a finish step takes a pair: count steps reached
  WaterShed,      // a pair shed over water
  Won,            // the level is passed
  Fell,           // the runner fell: the level is lost
};

enum class LossCause { Obstacle, Water, FinishStep, Fall };

struct GameEvent {
  GameEventKind kind = GameEventKind::CubePicked;
  platform::Vec3 position{};
  platform::Color color{1, 1, 1, 1};
  int count = 0;
  int height = 0;
  LossCause cause = LossCause::Obstacle;
};

class GameEventListener {
 public:
  virtual void OnGameEvent(const GameEvent& e) = 0;

 protected:
  ~GameEventListener() = default;
};

class GameEvents {
 public:
  // Listeners add themselves when enabled and leave when disabled.
  static void AddListener(GameEventListener* listener);
  static void RemoveListener(GameEventListener* listener);
  static void Raise(const GameEvent& e);
  static void Raise(GameEventKind kind);  // a moment with nothing more to tell
  static size_t ListenerCount();
};

}  // namespace stilts
