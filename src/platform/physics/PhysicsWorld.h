// The Bullet world of one scene. Colliders and rigid bodies register here
// while they are enabled on active nodes; the world keeps node placements and
// bodies in step, finds the trigger overlaps that begin in a step and answers
// ray casts through Bullet's broadphase.
//
// Rules of this host:
// - Each collider is one Bullet object. The first collider on a rigid body's
//   own node is that body's shape; other colliders (on child nodes, or a second
//   one on the node) stand alone and follow their node.
// - Before a step, nodes moved by code since the last step move their bodies:
//   kinematic bodies travel there during the step (so they push), simulated
//   bodies are teleported there keeping their velocity, lone colliders jump.
//   The world watches the nodes of its entries (PlacementWatch), so a step
//   looks only at what moved, however many still objects the scene holds.
//   After the step, simulated bodies that moved are written back to their
//   nodes, parents before children.
// - A body that the simulation drives (a limp ragdoll part) keeps its place
//   whatever code does to its node; the node is put back onto the body.
// - Trigger enter: a pair of colliders on different nodes, at least one a
//   trigger, whose boxes overlap (touching is not overlapping) after a step and
//   did not after the previous one. Disabling a collider ends its overlaps.
//   Colliders at rest (not moved since the scene was loaded, or still for a
//   few steps after a move: static ones, kinematic bodies left in place) are
//   never tested against each other; an overlap they had goes on.
// - Ray casts hit enabled colliders on active nodes in the mask's layers,
//   triggers included, but not a box the ray starts inside.
//
// Module physics: stands on content and core (and Bullet); never includes anim,
// widgets or audio.
#pragma once

#include <memory>
#include <vector>

#include "platform/core/Scene.h"
#include "platform/math/Math.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"

namespace platform {

class Collider;

struct PhysicsJointDef {
  Rigidbody* a = nullptr;
  Rigidbody* b = nullptr;
  Vec3 worldPivot{};
};

class PhysicsWorld : public ScenePhysics {
 public:
  PhysicsWorld();
  ~PhysicsWorld() override;
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  // The world of a scene; with create, made when the scene has none yet.
  static PhysicsWorld* Of(Scene* scene, bool create);

  // --- ScenePhysics
  void Step(float dt) override;
  // Bullet's own step and nothing else (no node sync, no contacts): the floor
  // that benchmarks compare a game frame with.
  void StepSimulationOnly(float dt);
  // Wall time of Bullet's own step inside Step, summed over the steps while
  // timing is on (off by default: in the browser each clock read is a call
  // out to JavaScript): the part of a fixed step that is Bullet's, for the
  // benchmarks' figures.
  double SimulationSeconds() const;
  static void TimeSimulation(bool on);
  void DispatchContacts() override;
  size_t BodyCount() const override;

  // --- registration (from the components' enable and disable handlers)
  // nodeAlive is false when the node is being destroyed and must not be read.
  void AddCollider(Collider* c);
  void RemoveCollider(Collider* c, bool nodeAlive = true);
  void AddBody(Rigidbody* rb);
  void RemoveBody(Rigidbody* rb, bool nodeAlive = true);
  // The world a component is registered with, or nullptr.
  static PhysicsWorld* OwnerOf(const Collider* c);
  static PhysicsWorld* OwnerOf(const Rigidbody* rb);
  void SetTrigger(Collider* c, bool trigger);
  void SetKinematic(Rigidbody* rb, bool kinematic);

  // --- bodies
  Vec3 Velocity(const Rigidbody* rb) const;
  void SetVelocity(Rigidbody* rb, Vec3 v);
  Vec3 AngularVelocity(const Rigidbody* rb) const;
  void SetAngularVelocity(Rigidbody* rb, Vec3 w);
  void AddForce(Rigidbody* rb, Vec3 force, ForceMode mode);
  // Kinematic: the target of the next step. Simulated: placed there now.
  void MovePosition(Rigidbody* rb, Vec3 worldPosition);
  // Joins bodies with ball joints and stops them colliding with each other.
  // Joints of an owner go together (ReleaseJoints) or when one of their bodies leaves.
  void JoinBodies(const void* owner, const std::vector<Rigidbody*>& members,
                  const std::vector<PhysicsJointDef>& joints);
  void ReleaseJoints(const void* owner);
  // Whether a simulated body sleeps while its parent carries it: it and its
  // siblings have been still, and they move exactly with the parent until
  // something about them changes.
  bool Carried(const Rigidbody* rb) const;
  // Puts nodes moved by code back onto their simulated bodies, parents first.
  void PutNodesOnBodies(const std::vector<Rigidbody*>& bodies);
  size_t JointCount() const;

  // --- queries
  bool Raycast(Vec3 origin, Vec3 direction, RaycastHit& hit, float maxDistance,
               unsigned layerMask) const;

  struct ColliderEntry;
  struct BodyEntry;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform
