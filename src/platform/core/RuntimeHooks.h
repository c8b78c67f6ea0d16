// What the runtime's frame asks of the subsystems above core (content, anim,
// widgets). Core never includes them: whoever puts the host together fills
// these in. An empty hook does nothing (a scene file then cannot be read).
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>

#include "platform/math/Math.h"
#include "platform/services/Input.h"

namespace platform {

class Scene;

struct RuntimeHooks {
  // Builds the nodes of a scene from its file; throws platform::Error when it cannot.
  std::function<void(const std::filesystem::path& file, Scene& scene)> readScene;
  // Whether a screen point is over an on-screen control (read before the frame).
  std::function<bool(Vec2 point)> pointerOverUI;
  // The frame's pointer, for presses and clicks of on-screen controls.
  std::function<void(const FrameInput& input)> pointer;
  // Advances the tweens by the frame's scaled delta (after Update and the routines).
  std::function<void(float scaledDelta)> advanceTweens;
  // Tweens alive, for the statistics.
  std::function<size_t()> liveTweens;
};

}  // namespace platform
