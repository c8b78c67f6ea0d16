// The animation state machine stand-in: named bool and trigger parameters,
// states played by name, each a small procedural clip applied on top of the
// node's own placement (so tweens and code can move the node as well).
//
// Clips: "idle" (still), "walk" (bob), "hop" (up and down once), "dip" (down
// and up once), "spin" (a turn about y), "sway" (a rock about z), "stride"
// (swing forward and back about x, for legs). A state may follow a bool
// parameter: it plays while the bool is true.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/math/Math.h"

namespace platform {

template <class T>
class ComponentType;

template <class R>
class RecordType;

struct AnimState {
  std::string name;
  std::string clip = "idle";
  float duration = 0.5f;
  float amplitude = 0.3f;
  bool loop = false;
  std::string whileBool;  // plays while this bool parameter is true
  static void Describe(RecordType<AnimState>& t);
};

class Animator : public Component {
 public:
  std::vector<AnimState> states;
  std::string defaultState;  // played at start and after a one-shot state; "" = first state
  float speed = 1;

  void SetBool(const std::string& name, bool value);
  bool GetBool(const std::string& name) const;
  void SetTrigger(const std::string& name);
  bool TriggerPending(const std::string& name) const;
  void ResetTrigger(const std::string& name);
  // Plays a state from its beginning; unknown names are ignored.
  void Play(const std::string& state);
  const std::string& CurrentState() const { return current_; }
  float StateTime() const { return time_; }
  int PlayCount(const std::string& state) const;

  void Start() override;
  void OnAnimatorUpdate() override;
  void OnDisable() override;

  static void Describe(ComponentType<Animator>& t);

 private:
  const AnimState* Find(const std::string& name) const;
  void ApplyPose(Vec3 offset, Quat rotation);

  std::map<std::string, bool> bools_;
  std::map<std::string, bool> triggers_;
  std::vector<int> playCounts_;  // by index in states
  std::string current_;
  float time_ = 0;
  Vec3 appliedOffset_{};
  Quat appliedRotation_{};
};

}  // namespace platform
