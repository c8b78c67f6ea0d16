// The game moments that make a sound (bound to sound files by SoundCues).
#pragma once

namespace stilts {

enum class GameSound {
  PickUp,      // a pair collected; count: the column's height
  KnockOff,    // cubes knocked off by an obstacle
  Shed,        // a pair shed over water
  FinishStep,  // a finish step takes a pair; count: steps reached
  Win,
  Fall,
  Button,  // an on-screen button pressed
  Coins,   // coins credited
  Count
};

}  // namespace stilts
