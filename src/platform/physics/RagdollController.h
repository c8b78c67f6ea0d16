// The ragdoll stand-in: muscles in a fixed order, each the rigid body of one
// part of the character. While alive the bodies are kinematic and follow the
// pose; mode Active with state Dead hands them to the simulation, joined so
// that the figure falls limp.
#pragma once

#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Object.h"

namespace platform {

template <class T>
class ComponentType;

class Node;
class Rigidbody;
template <class R>
class RecordType;

struct Muscle {
  Ref<Node> part;
  Ref<Rigidbody> rigidbody;
  static void Describe(RecordType<Muscle>& t);
};

class RagdollController : public Component {
 public:
  enum class Mode { Kinematic, Active };
  enum class State { Alive, Dead };

  std::vector<Muscle> muscles;
  float blendTime = 0.1f;

  Mode GetMode() const { return mode_; }
  void SetMode(Mode m);
  State GetState() const { return state_; }
  void SetState(State s);

  // True while the bodies are handed to the simulation (mode Active and state Dead).
  bool IsLimp() const { return limp_; }

  void OnEnable() override;
  void OnDisable() override;
  void LateUpdate() override;
  void OnDestroy() override;

  static void Describe(ComponentType<RagdollController>& t);

 private:
  std::vector<Rigidbody*> Bodies() const;
  void Apply();
  void GoLimp();
  void Release();

  Mode mode_ = Mode::Kinematic;
  State state_ = State::Alive;
  bool limp_ = false;
};

}  // namespace platform
