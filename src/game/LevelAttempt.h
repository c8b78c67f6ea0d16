// The level attempt as the columns, the feet and the camera see it: its state,
// its two columns and the calls that move it on. The flow controller stands
// above this folder and implements it; its folder tells this one where the
// attempt being played is found when it registers its components.
#pragma once

#include <cstdint>

#include "player/GameState.h"

namespace stilts {

class BlockList;

class LevelAttempt {
 public:
  // The attempt being played, or null while there is none.
  static LevelAttempt* Current() { return find_ ? find_() : nullptr; }
  static void SetFinder(LevelAttempt* (*find)()) { find_ = find; }

  virtual GameState State() const = 0;
  virtual BlockList* Left() const = 0;
  virtual BlockList* Right() const = 0;
  // Finish steps reached so far.
  virtual int32_t WinCount() const = 0;
  virtual void GameEnding() = 0;
  virtual void GamePass() = 0;
  virtual void GameOver() = 0;

 protected:
  ~LevelAttempt() = default;

 private:
  static inline LevelAttempt* (*find_)() = nullptr;
};

}  // namespace stilts
