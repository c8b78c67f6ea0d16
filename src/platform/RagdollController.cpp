/*
 * Switches a character's body parts between following the animated pose and hanging limp in the
 * physics simulation. Mode, state and enabling all lead to Apply, which goes limp only when the
 * mode is Active and the state is Dead. Going limp frees the bodies and joins them in the physics
 * world; release undoes the joints, using this controller as their key.
 */
#include "platform/RagdollController.h"

#include <algorithm>

#include "platform/ComponentRegistry.h"
#include "platform/Node.h"
#include "platform/PhysicsWorld.h"
#include "platform/Rigidbody.h"

namespace platform {

void Muscle::Describe(RecordType<Muscle>& t) {
  t.Field("part", &Muscle::part).Field("rigidbody", &Muscle::rigidbody);
}

// Keeps one entry per muscle, null where no body is found, because GoLimp matches bodies to
// muscles by index.
std::vector<Rigidbody*> RagdollController::Bodies() const {
  std::vector<Rigidbody*> out;
  for (const Muscle& m : muscles) {
    Rigidbody* rb = m.rigidbody.Get();
    if (!rb)
      if (Node* p = m.part.Get()) rb = p->GetComponent<Rigidbody>();
    out.push_back(rb);
  }
  return out;
}

void RagdollController::SetMode(Mode m) {
  mode_ = m;
  Apply();
}

void RagdollController::SetState(State s) {
  state_ = s;
  Apply();
}

void RagdollController::Apply() {
  if (!Host().enabledCalled) return;  // applied when enabled
  bool limp = mode_ == Mode::Active && state_ == State::Dead;
  // Only a repeated limp request stops here. A repeated alive request goes on, so the first enable
  // also makes the bodies kinematic.
  if (limp == limp_ && limp) return;
  if (limp) {
    GoLimp();
    return;
  }
  Release();
  // Alive: the bodies follow the animated pose.
  for (Rigidbody* rb : Bodies())
    if (rb) rb->SetIsKinematic(true);
}

void RagdollController::GoLimp() {
  limp_ = true;
  std::vector<Rigidbody*> bodies = Bodies();
  PhysicsWorld* world = nullptr;
  for (Rigidbody* rb : bodies) {
    if (!rb) continue;
    rb->drivenBySimulation = true;
    rb->useGravity = true;
    rb->SetIsKinematic(false);
    if (!world) world = PhysicsWorld::OwnerOf(rb);
  }
  if (!world) return;

  // Each part hangs from the nearest part above it in the hierarchy, at its
  // own origin (where a bone meets its parent); the top parts hang in a chain.
  std::vector<Node*> parts;
  for (const Muscle& m : muscles) parts.push_back(m.part.Get());
  std::vector<PhysicsJointDef> joints;
  // Index of the last part with no listed part above it. If parts 0, 2 and 5 are such tops, 2
  // hangs from 0 and 5 from 2, while 0 gets no joint.
  int previousTop = -1;
  for (size_t i = 0; i < muscles.size(); ++i) {
    Node* part = parts[i];
    if (!part || !bodies[i]) continue;
    int parent = -1;
    // Climbs one ancestor at a time and compares it with every part, so the nearest wins; parts
    // without a body are passed over.
    for (Node* up = part->Parent(); up && parent < 0; up = up->Parent())
      for (size_t j = 0; j < parts.size(); ++j)
        if (j != i && parts[j] == up && bodies[j]) {
          parent = static_cast<int>(j);
          break;
        }
    if (parent < 0) {
      parent = previousTop;
      previousTop = static_cast<int>(i);
    }
    if (parent >= 0)
      joints.push_back({bodies[static_cast<size_t>(parent)], bodies[i], part->Position()});
  }
  std::vector<Rigidbody*> members;
  for (Rigidbody* rb : bodies)
    if (rb) members.push_back(rb);
  world->JoinBodies(this, members, joints);
}

void RagdollController::Release() {
  // Makes a second call harmless, as when OnDestroy follows OnDisable.
  if (!limp_) return;
  limp_ = false;
  for (Rigidbody* rb : Bodies()) {
    if (!rb) continue;
    rb->drivenBySimulation = false;
    if (PhysicsWorld* w = PhysicsWorld::OwnerOf(rb)) w->ReleaseJoints(this);
  }
}

void RagdollController::OnEnable() {
  Apply();
}

void RagdollController::OnDisable() {
  Release();
}

void RagdollController::LateUpdate() {
  if (!limp_) return;
  // Animation and IK ran after the physics steps; the limp parts stay where the bodies are.
  std::vector<Rigidbody*> bodies = Bodies();
  // The first body owned by a world supplies that world, and one call then handles the whole list.
  for (Rigidbody* rb : bodies)
    if (PhysicsWorld* w = rb ? PhysicsWorld::OwnerOf(rb) : nullptr) {
      w->PutNodesOnBodies(bodies);
      break;
    }
}

void RagdollController::OnDestroy() {
  Release();
}

}  // namespace platform
