#include "platform/physics/RagdollController.h"

#include <algorithm>
#include <cmath>

#include "platform/content/ComponentRegistry.h"
#include "platform/core/Node.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"

namespace platform {

void Muscle::Describe(RecordType<Muscle>& t) {
  t.Field("part", &Muscle::part).Field("rigidbody", &Muscle::rigidbody);
}

namespace {

Vec3 BoxCentre(const Node* part) {
  const auto* box = part->GetComponent<BoxCollider>();
  return box ? part->TransformPoint(box->center) : part->Position();
}

// Where a part meets its parent: the point of its box nearest the parent's
// centre (for a bone whose box starts at its origin, that origin).
Vec3 JointPoint(const Node* part, Vec3 parentCentre) {
  const auto* box = part->GetComponent<BoxCollider>();
  if (!box) return part->Position();
  Vec3 local = part->InverseTransformPoint(parentCentre);
  for (int i = 0; i < 3; ++i) {
    float half = std::fabs(box->size[i]) * 0.5f;
    local[i] = std::clamp(local[i], box->center[i] - half, box->center[i] + half);
  }
  return part->TransformPoint(local);
}

}  // namespace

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

  // Each part hangs from the nearest part above it in the hierarchy; parts
  // with none above them hang from the first top part (the hips, as a rule).
  std::vector<Node*> parts;
  for (const Muscle& m : muscles) parts.push_back(m.part.Get());
  std::vector<PhysicsJointDef> joints;
  int firstTop = -1;
  for (size_t i = 0; i < muscles.size(); ++i) {
    Node* part = parts[i];
    if (!part || !bodies[i]) continue;
    int parent = -1;
    for (Node* up = part->Parent(); up && parent < 0; up = up->Parent())
      for (size_t j = 0; j < parts.size(); ++j)
        if (j != i && parts[j] == up && bodies[j]) {
          parent = static_cast<int>(j);
          break;
        }
    if (parent < 0) {
      if (firstTop < 0) {
        firstTop = static_cast<int>(i);
        continue;
      }
      parent = firstTop;
    }
    Node* parentPart = parts[static_cast<size_t>(parent)];
    joints.push_back(
        {bodies[static_cast<size_t>(parent)], bodies[i], JointPoint(part, BoxCentre(parentPart))});
  }
  std::vector<Rigidbody*> members;
  for (Rigidbody* rb : bodies)
    if (rb) members.push_back(rb);
  world->JoinBodies(this, members, joints);
}

void RagdollController::Release() {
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
  for (Rigidbody* rb : bodies)
    if (PhysicsWorld* w = rb ? PhysicsWorld::OwnerOf(rb) : nullptr) {
      w->PutNodesOnBodies(bodies);
      break;
    }
}

void RagdollController::OnDestroy() {
  Release();
}

void RagdollController::Describe(ComponentType<RagdollController>& t) {
  t.Field("muscles", &RagdollController::muscles).Field("blendTime", &RagdollController::blendTime);
}

}  // namespace platform
