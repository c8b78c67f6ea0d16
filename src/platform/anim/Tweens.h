// Tweens as a game tweening library offers them: value tweens through a
// setter, local-move, world-rotation (shortest way) and path tweens of nodes.
// They advance once per frame on scaled time, in creation order. A handle
// names one tween for good: once the tween has ended, killing it does nothing.
// A tween linked to an object (the node it moves, or the component that owns
// its setter) ends silently when that object is gone.
//
// Module anim (tweens, animator, IK): stands on content and core; never includes
// physics, widgets or audio.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/core/Object.h"
#include "platform/math/Math.h"

namespace platform {

class Node;

enum class Ease { Linear, OutQuad, InOutSine };
constexpr Ease kDefaultEase = Ease::OutQuad;
float Evaluate(Ease ease, float t);

class Tween {
 public:
  Tween() = default;
  bool IsPlaying() const;
  // Stops without completing: the completion action does not run.
  void Kill() const;
  const Tween& SetEase(Ease ease) const;
  const Tween& OnComplete(std::function<void()> action) const;
  explicit operator bool() const { return index_ != 0; }  // a tween was ever assigned
  bool operator==(const Tween&) const = default;

  // Used by the tween manager.
  static Tween FromSlot(uint32_t index, uint32_t generation) { return Tween(index, generation); }

 private:
  Tween(uint32_t index, uint32_t generation) : index_(index), generation_(generation) {}
  uint32_t index_ = 0;
  uint32_t generation_ = 0;
};

class Tweens {
 public:
  // Float from its value now (or from start) to end.
  static Tween To(const std::function<float()>& getter, std::function<void(float)> setter,
                  float end, float duration, const Object* link = nullptr);
  static Tween FromTo(float start, float end, float duration, std::function<void(float)> setter,
                      const Object* link = nullptr);
  static Tween To(const std::function<Vec3()>& getter, std::function<void(Vec3)> setter, Vec3 end,
                  float duration, const Object* link = nullptr);
  static Tween LocalMove(Node* node, Vec3 target, float duration);
  // To world Euler angles, the short way round.
  static Tween Rotate(Node* node, Vec3 worldEuler, float duration);
  // Through the points, straight segments from the current position, constant speed.
  static Tween Path(Node* node, const std::vector<Vec3>& points, float duration);

  static void Update(float dt);
  static void KillAll();
  static size_t LiveCount();
};

}  // namespace platform
