// What play feels like on screen: a pop of particles in the cube's colour at
// each cube picked up or knocked off, a floating "+N" / "-N" beside the
// columns, the column height over the character while it changes, and a short
// shake of the view when a foot meets an obstacle. It only shows: nothing of
// the rules reads it.
#pragma once

#include <vector>

#include "game/GameEvents.h"
#include "platform/content/ComponentRegistry.h"
#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/math/Color.h"
#include "platform/math/Math.h"

namespace platform {
class Node;
class ParticleEmitter;
class Text;
}  // namespace platform

namespace stilts {

class CameraFollow;

class GameFeedback : public platform::Component, public GameEventListener {
 public:
  platform::Ref<platform::ParticleEmitter> Pops;      // a world emitter
  int PopParticles = 6;                               // per cube
  std::vector<platform::Ref<platform::Text>> Labels;  // "+N" / "-N", the oldest reused
  platform::Color GainColor{0.3f, 0.9f, 0.35f, 1};
  platform::Color LossColor{1, 0.35f, 0.3f, 1};
  float LabelTime = 0.9f;              // seconds a label floats
  float LabelRise = 90;                // reference pixels it rises by
  platform::Vec2 LabelShift{70, -20};  // from the right column's top on screen
  // A count of the same kind this soon after the last one adds to its label
  // ("-1" "-1" "-1" reads "-3"), which then stays while more come.
  float MergeTime = 0.45f;
  platform::Ref<platform::Text> Height;  // the column height over the character
  platform::Ref<platform::Node> Character;
  platform::Vec3 HeightOffset{0, 2.2f, 0};  // from the character's node
  // Then on screen, reference pixels. Its x is mirrored while the track ahead
  // (as the view follows it) runs off to that side in a bend, so the number
  // never covers the way on.
  platform::Vec2 HeightShift{};
  platform::Ref<CameraFollow> View;
  float HeightTime = 1.2f;  // seconds it stays after the last change
  float ShakeTime = 0.3f;
  float ShakeStrength = 0.12f;  // world units at the start of a shake

  void OnGameEvent(const GameEvent& e) override;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void LateUpdate() override;

  static void Describe(platform::ComponentType<GameFeedback>& t);

  // The label the next "+N" / "-N" takes, and the shake left (for tests).
  size_t NextLabel() const { return next_; }
  float ShakeLeft() const { return shakeLeft_; }

 private:
  struct Floating {
    platform::Vec2 from{};
    float age = -1;     // below 0: idle
    float lastHit = 0;  // its age when a count last came in
    int count = 0;
    bool gain = false;
    float size = 0;  // its font size as the content set it
  };
  void ShowCount(int count, bool gain);
  void ShowHeight(int height);
  bool ScreenPoint(platform::Vec3 world, platform::Vec2& out) const;

  std::vector<Floating> floating_;
  size_t next_ = 0;
  size_t last_ = 0;  // the label the last count went to
  bool any_ = false;
  float heightAge_ = -1;
  float heightSize_ = 0;
  float heightSide_ = 1;  // 1: on HeightShift's side, -1: mirrored, eased between
  float shakeLeft_ = 0;
  float shakeClock_ = 0;
};

}  // namespace stilts
