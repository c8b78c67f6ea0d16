// Base of every component. The host calls the virtual handlers below; a
// component is only put on the per-frame lists whose handlers it overrides.
#pragma once

#include <cstdint>
#include <type_traits>

#include "platform/core/Object.h"
#include "platform/core/Routine.h"

namespace platform {

class Node;
class Collider;
class Scene;

enum CallbackBits : uint32_t {
  kCbUpdate = 1u << 0,
  kCbFixedUpdate = 1u << 1,
  kCbLateUpdate = 1u << 2,
  kCbAnimate = 1u << 3,
  kCbAnimateIK = 1u << 4,
  kCbStart = 1u << 5,  // has a Start of its own
};

class Component : public Object {
 public:
  Component() = default;
  ~Component() override;

  Node* GetNode() const { return node_; }
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  bool IsActiveAndEnabled() const;

  // Host handlers, in the order of a component's life.
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void FixedUpdate() {}
  virtual void Update() {}
  virtual void OnAnimatorUpdate() {}  // after tweens: procedural clips
  virtual void OnAnimatorIK() {}      // after clips: the IK pass
  virtual void LateUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnTriggerEnter(Collider& /*other*/) {}

  // A routine runs until it returns, until this component is destroyed or its
  // node deactivated, or until stopped.
  RoutineId StartRoutine(Routine routine);
  void StopRoutine(RoutineId id);
  void StopAllRoutines();

  // --- host bookkeeping
  struct HostState {
    uint32_t callbacks = 0;
    bool awoken = false;
    bool started = false;
    bool enabledCalled = false;  // OnEnable ran and OnDisable has not
    bool destroyed = false;
    int listSlot[5] = {-1, -1, -1, -1, -1};
    // The scene's draw list this component is in (Scene::AddDrawable), or none.
    Scene* drawScene = nullptr;
    int drawList = -1;
    int drawSlot = -1;
    bool drawMoved = false;  // in drawScene's list of moved drawables
  };
  HostState& Host() { return host_; }
  void SetNode(Node* n) { node_ = n; }

 private:
  Node* node_ = nullptr;
  bool enabled_ = true;
  HostState host_;
};

// Which per-frame handlers T overrides, found from the type of &T::Handler.
template <class T>
constexpr uint32_t CallbackMaskOf() {
  uint32_t m = 0;
  if constexpr (!std::is_same_v<decltype(&T::Update), void (Component::*)()>) m |= kCbUpdate;
  if constexpr (!std::is_same_v<decltype(&T::FixedUpdate), void (Component::*)()>)
    m |= kCbFixedUpdate;
  if constexpr (!std::is_same_v<decltype(&T::LateUpdate), void (Component::*)()>)
    m |= kCbLateUpdate;
  if constexpr (!std::is_same_v<decltype(&T::OnAnimatorUpdate), void (Component::*)()>)
    m |= kCbAnimate;
  if constexpr (!std::is_same_v<decltype(&T::OnAnimatorIK), void (Component::*)()>)
    m |= kCbAnimateIK;
  if constexpr (!std::is_same_v<decltype(&T::Start), void (Component::*)()>) m |= kCbStart;
  return m;
}

}  // namespace platform
