// What a run of the game ended with, as the headless runner reports it.
#pragma once

#include <cstdint>
#include <string>

namespace stilts::app {

struct RunResult {
  std::string outcome = "none";  // "win", "loss" or "none"
  int level = 0;                 // the level the attempt played
  int steps = 0;                 // finish steps passed
  int coins = 0;                 // balance at the end
  int64_t frames = 0;

  // result: <win|loss|none> level=<n> steps=<n> coins=<n> frames=<n>
  std::string Line() const;
};

}  // namespace stilts::app
