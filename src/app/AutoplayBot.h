// The autoplay bot: plays the game scene as a player would, with the finger
// only. It reads the track ahead of the character (the armed cubes of its
// colour, the obstacle walls) and drags sideways to spread the legs (walls
// pass between the columns) or to close them (pairs are collected). After an
// attempt it taps the restart button of the game-over screen.
//
// The track's cubes are listed once per attempt in track order; a cursor
// moves past those behind the runner or gone, and each frame reads from it
// to the first cube out of reach, so a frame costs the same on any length of
// track and allocates nothing.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/Object.h"
#include "platform/math/Math.h"
#include "platform/services/Input.h"

namespace platform {
class BoxCollider;
class Runtime;
class Node;
}  // namespace platform

namespace stilts {
class BlockData;
class GameoverUI;
}  // namespace stilts

namespace stilts::app {

class AutoplayBot {
 public:
  // Pixels of pointer travel in one frame at most, like a quick finger.
  static constexpr float kMaxStep = 60;

  // This frame's input, from the scene as it stands after the last frame.
  platform::FrameInput Next(platform::Runtime& rt);

  // The leg weight the bot is steering to (for tests and the log).
  float TargetWeight() const { return target_; }

 private:
  struct Item {
    float uMin, uMax;  // across the track, right positive
    float vMin, vMax;  // along it, ahead positive
    bool pickup;
  };
  void Rescan(platform::Runtime& rt);
  void Collect(platform::Runtime& rt);
  float ChooseWeight(const std::vector<Item>& row, float now, float s0, float s1, float half) const;
  platform::FrameInput Steer(float weightNow, float speedPerPixel);
  platform::FrameInput EndScreen(platform::Runtime& rt);
  platform::FrameInput Press(platform::Vec2 at);
  platform::FrameInput Hold(platform::Vec2 at);
  platform::FrameInput Release();
  platform::Vec2 RestPoint() const;

  int sceneLoads_ = -1;
  struct Armed {
    platform::Ref<BlockData> block;
    platform::Ref<platform::BoxCollider> box;  // found once, not looked up every frame
  };
  std::vector<Armed> blocks_;  // the track's cubes, in track order
  bool collected_ = false;
  size_t cursor_ = 0;  // blocks_ before it are behind the runner or gone
  std::vector<Item> ahead_, row_;
  // The scene's end screens, shown or not, and the scene's count of put-off
  // builds when they were found (kNoScreens: not looked for yet).
  static constexpr size_t kNoScreens = static_cast<size_t>(-1);
  std::vector<platform::Ref<GameoverUI>> screens_;
  std::vector<GameoverUI*> found_;
  size_t screensPending_ = kNoScreens;
  bool held_ = false;
  platform::Vec2 pointer_{270, 760};
  int recentre_ = 0;       // frames of the lift-and-press to bring the finger back
  float halfClosed_ = -1;  // column half-spacing at leg weight 0, seen at the start
  float target_ = 0;
  int64_t endFrames_ = 0;
  int tapPhase_ = 0;
};

}  // namespace stilts::app
