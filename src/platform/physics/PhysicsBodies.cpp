#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "platform/math/SameBits.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/PhysicsWorldImpl.h"
#include "platform/services/Log.h"

namespace platform {

using namespace bullet;

namespace {

// Bullet scales velocity by (1 - damping)^dt, so this value makes it exp(-drag * dt). A drag of 1
// gives about 0.632, which leaves about 98% of the speed after 0.02 s.
float Damping(float drag) {
  // Velocity decays as exp(-drag * t).
  return drag > 0 ? 1.0f - std::exp(-drag) : 0.0f;
}

// Counts ancestors, so a parent is always shallower than its children, which is what SortByDepth
// relies on.
int Depth(const Node* n) {
  int d = 0;
  for (const Node* p = n->RawParent(); p; p = p->RawParent()) ++d;
  return d;
}

// One comparison a component, false for NaN and infinities alike; the
// pushes of a running level check every moved node's placement. An int, so
// that the checks are joined without a branch each.
int Within(float v, float limit) {
  return std::fabs(v) <= limit ? 1 : 0;
}

bool Finite(Vec3 v) {
  return (Within(v.x, kMaxCoordinate) & Within(v.y, kMaxCoordinate) &
          Within(v.z, kMaxCoordinate)) != 0;
}

// Rejects only NaN and infinities; the coordinate limit is for lengths and does not apply to a
// rotation.
bool Finite(Quat q) {
  constexpr float kMax = std::numeric_limits<float>::max();
  return (Within(q.x, kMax) & Within(q.y, kMax) & Within(q.z, kMax) & Within(q.w, kMax)) != 0;
}

// A setting of a body as Bullet may take it: a finite value within reach, else the fallback.
float SaneSetting(float v, float fallback) {
  return std::isfinite(v) && std::fabs(v) <= kMaxCoordinate ? v : fallback;
}

}  // namespace

namespace {

constexpr const char* kBadPlacement = "its placement is not finite or lies beyond 1000000";
constexpr const char* kBadBox = "its box is not finite or reaches beyond 1000000";

// Always returns false, so that a check can log and fail in one statement.
bool Refuse(const Node* n, const char* what, const char* problem) {
  Log::Error(std::string("Physics: refused the ") + what + " of \"" + n->Path() + "\": " + problem);
  return false;
}

}  // namespace

bool PhysicsWorld::Impl::Acceptable(const Node* n, const BoxCollider* box, const char* what) {
  Vec3 s = n->LossyScale();
  if (!Finite(n->Position()) || !Finite(n->Rotation()) || !Finite(s))
    return Refuse(n, what, kBadPlacement);
  if (box) {
    // The products are checked as well as their factors, because acceptable factors can still
    // multiply out of reach: a size of 2000 at a scale of 1000 gives 2000000.
    Vec3 half = Vec3::Scale(box->size, s);
    Vec3 centre = n->Position() + n->Rotation() * Vec3::Scale(box->center, s);
    if (!Finite(box->size) || !Finite(box->center) || !Finite(half) || !Finite(centre))
      return Refuse(n, what, kBadBox);
  }
  return true;
}

// The guard of a push, made cheap: a shape that still fits its node was
// checked whole when it was built, so only the node's placement and the box
// centre Bullet gets are checked; a shape to be rebuilt gets the whole check.
bool PhysicsWorld::Impl::PlacementToPush(const Node* n, const ColliderEntry* c, const char* what,
                                         bool& stale, btTransform& out) {
  const Vec3 p = n->Position();
  const Quat r = n->Rotation();
  const Vec3 s = n->LossyScale();
  // Nearly always the very scale the shape was built with, checked then.
  const bool builtScale = c && SameBits(s, c->scale);
  // A refusal here leaves both stale and out unwritten, so callers must look at the result first.
  if (!Finite(p) || !Finite(r) || (!builtScale && !Finite(s)))
    return Refuse(n, what, kBadPlacement);
  stale =
      c && (builtScale ? c->box->size != c->size || c->box->center != c->center : ShapeStale(*c));
  // For a stale shape out stays unwritten even when the result is true; the caller has to rebuild
  // the shape and work out the placement afterwards.
  if (stale) return Acceptable(n, c->box, what);
  Vec3 origin = p + r * (c ? c->offset : Vec3{});
  if (c && !Finite(origin)) return Refuse(n, what, kBadBox);
  out = btTransform(ToBt(r), ToBt(origin));
  return true;
}

bool PhysicsWorld::Impl::FiniteInput(Vec3 v, const Rigidbody* rb, const char* what) {
  if (Finite(v)) return true;
  Log::Error(std::string("Physics: refused ") + what + " for \"" + rb->GetNode()->Path() +
             "\": not finite or beyond 1000000");
  return false;
}

// The offset must already carry the node's scale, as ColliderEntry's does; only rotation and
// position are applied here.
btTransform PhysicsWorld::Impl::Placement(const Node* n, Vec3 offset) {
  Quat r = n->Rotation();
  return btTransform(ToBt(r), ToBt(n->Position() + r * offset));
}

void PhysicsWorld::Impl::BuildShape(ColliderEntry& c) {
  Vec3 s = c.node->LossyScale();
  Vec3 half = Vec3::Scale(c.box->size, s) * 0.5f;
  // A mirrored node has a negative scale, and Bullet needs positive extents; the minimum keeps a
  // flat box from having no thickness. Size 2 at scale -3 gives -3, stored as 3.
  for (int i = 0; i < 3; ++i) half[i] = std::max(std::fabs(half[i]), kMinHalfExtent);
  c.shape.emplace(ToBt(half));
  c.half = c.shape->getHalfExtentsWithMargin();
  // The inner radius is that of the largest sphere that fits inside the box, the outer that of the
  // smallest sphere around it.
  c.innerRadius = std::min(c.half.x(), std::min(c.half.y(), c.half.z()));
  c.outerRadius = c.half.length();
  // Remembers what the shape was built from; ShapeStale and PlacementToPush compare against these,
  // so they must be set on every rebuild.
  c.size = c.box->size;
  c.center = c.box->center;
  c.scale = s;
  c.offset = Vec3::Scale(c.box->center, s);
}

bool PhysicsWorld::Impl::ShapeStale(const ColliderEntry& c) {
  // Re-parenting leaves rounding in the scale; only a real change rebuilds.
  // Nearly always it is the very scale the shape was built with.
  Vec3 s = c.node->LossyScale();
  // The tolerance is relative above a scale of 1 and absolute below it: at a scale of 100 a
  // difference up to 0.001 is ignored, at 0.5 one up to 0.00001.
  if (!SameBits(s, c.scale))
    for (int i = 0; i < 3; ++i)
      if (std::fabs(s[i] - c.scale[i]) > 1e-5f * std::max(1.0f, std::fabs(c.scale[i]))) return true;
  return c.box->size != c.size || c.box->center != c.center;
}

// A trigger still takes part in overlap tests but pushes nothing back.
int PhysicsWorld::Impl::LoneFlags(const ColliderEntry& c) {
  return btCollisionObject::CF_STATIC_OBJECT |
         (c.trigger ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0);
}

// Gives a collider its own collision object at the given placement. The shape must have been built
// before, since the object only points to it.
void PhysicsWorld::Impl::MakeLone(ColliderEntry& c, const btTransform& at) {
  c.own.emplace();
  c.own->setCollisionShape(&*c.shape);
  c.own->setWorldTransform(at);
  c.own->setInterpolationWorldTransform(at);
  c.own->setCollisionFlags(LoneFlags(c));
  c.own->setUserPointer(&c);
  AddObject(&*c.own, c.promoted ? kMoving : kResting, c.promoted ? kMovingMask : kRestingMask,
            !c.promoted);
  // Only bodies moving under forces need the narrow phase.
  c.own->forceActivationState(ISLAND_SLEEPING);
  // WakeAround is called while the object is in the world: after adding it here, before removing
  // it in DropLone and Extract.
  WakeAround(&*c.own);
  if (c.promoted) NoteMove(c);
}

void PhysicsWorld::Impl::DropLone(ColliderEntry& c) {
  if (!c.own) return;
  WakeAround(&*c.own);
  RemoveObject(&*c.own);
  c.own.reset();
}

// Brings the Bullet object in line with the entry's settings, collider and promotion. It leaves
// the placement alone, so it can run again after each change of these.
void PhysicsWorld::Impl::Configure(BodyEntry& b) {
  if (!b.body) {
    // A stand-in carries the flags below of a kinematic body that never moved.
    if (b.collider && b.collider->own)
      b.collider->own->setCollisionFlags(
          btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT |
          (b.collider->trigger ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0));
    return;
  }
  btRigidBody* body = b.body.get();
  btCollisionShape* shape = b.collider ? static_cast<btCollisionShape*>(&*b.collider->shape)
                                       : static_cast<btCollisionShape*>(&empty);
  body->setCollisionShape(shape);
  body->setUserPointer(b.collider);
  // Zero mass makes Bullet mark the body static, so the collision flags have to be read and
  // corrected after this step.
  if (b.kinematic) {
    body->setMassProps(0, btVector3(0, 0, 0));
  } else {
    float m = std::max(b.mass, 1e-4f);
    // Without a collider the body gets the inertia of a solid unit cube: m * (1 + 1) / 12 = m / 6.
    btVector3 inertia(m / 6, m / 6, m / 6);
    if (b.collider) shape->calculateLocalInertia(m, inertia);
    body->setMassProps(m, inertia);
  }
  // A kinematic body that never moved stays static to Bullet, out of its
  // per-step lists; once moved it is kinematic proper and sleeps when it stops.
  int flags = body->getCollisionFlags() &
              ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT |
                btCollisionObject::CF_NO_CONTACT_RESPONSE);
  if (b.kinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
  if (b.kinematic && !b.promoted) flags |= btCollisionObject::CF_STATIC_OBJECT;
  if (b.collider && b.collider->trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  body->setCollisionFlags(flags);
  body->updateInertiaTensor();
  body->setDamping(Damping(b.drag), Damping(b.angularDrag));
  // Keeps Bullet from replacing the body's own gravity with the world's, so that gravity can be
  // switched per body.
  body->setFlags(body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
  // Bullet turns this acceleration into a force using the current mass, so it must come after
  // setMassProps.
  body->setGravity(b.gravity ? ToBt(Physics::Gravity()) : btVector3(0, 0, 0));
  float af = b.freezeRotation ? 0.0f : 1.0f;
  body->setAngularFactor(btVector3(af, af, af));
  // A zero angular factor stops new spin from impulses but leaves existing spin, which is cleared
  // here.
  if (b.freezeRotation) body->setAngularVelocity(btVector3(0, 0, 0));
}

void PhysicsWorld::Impl::ReadSettings(BodyEntry& b) {
  const Rigidbody* rb = b.rb;
  b.mass = SaneSetting(rb->mass, 1);
  b.drag = SaneSetting(rb->drag, 0);
  b.angularDrag = SaneSetting(rb->angularDrag, 0);
  b.gravity = rb->useGravity;
  b.freezeRotation = rb->freezeRotation;
}

// Compares the sanitised values, as the entry stores those. A NaN mass is kept as 1 and compares
// equal here, whereas the raw NaN would look changed every time.
bool PhysicsWorld::Impl::SettingsChanged(const BodyEntry& b) {
  const Rigidbody* rb = b.rb;
  return SaneSetting(rb->mass, 1) != b.mass || SaneSetting(rb->drag, 0) != b.drag ||
         SaneSetting(rb->angularDrag, 0) != b.angularDrag || rb->useGravity != b.gravity ||
         rb->freezeRotation != b.freezeRotation;
}

btCollisionObject* PhysicsWorld::Impl::ObjectOf(const BodyEntry& b) {
  if (b.body) return b.body.get();
  return b.collider && b.collider->own ? &*b.collider->own : nullptr;
}

// Until a Bullet object exists, the target in the motion state is the body's placement.
btTransform PhysicsWorld::Impl::WorldOf(const BodyEntry& b) {
  const btCollisionObject* o = ObjectOf(b);
  return o ? o->getWorldTransform() : b.motion.target;
}

// Needs a bound collider and no rigid body yet. MakeLone sets the flags of a plain static
// collider, which Configure then replaces with those of a resting kinematic body.
void PhysicsWorld::Impl::StandIn(BodyEntry& b) {
  MakeLone(*b.collider, b.motion.target);
  Configure(b);
}

void PhysicsWorld::Impl::MakeRigid(BodyEntry& b) {
  if (b.body) return;
  ColliderEntry* c = b.collider;
  const btTransform at = WorldOf(b);
  const btTransform target = b.motion.target;
  if (c) c->own.reset();  // a bound collider's own object is the stand-in
  // The mass of 1 and the empty shape last only until Configure sets the real ones.
  btRigidBody::btRigidBodyConstructionInfo info(1, &b.motion, &empty);
  b.body = std::make_unique<btRigidBody>(info);
  b.body->setSleepingThresholds(0.2f, 0.2f);
  Configure(b);
  Place(b, at);
  b.motion.target = target;
}

void PhysicsWorld::Impl::MakeRigidInPlace(BodyEntry& b) {
  if (b.body) return;
  btCollisionObject* o = ObjectOf(b);
  const bool present = o && Present(o);
  if (present) RemoveObject(o);
  MakeRigid(b);
  // The new body takes the old object's placement, so its surroundings need no waking.
  if (present) Insert(b, false);
}

void PhysicsWorld::Impl::Insert(BodyEntry& b, bool wake) {
  MakeRigid(b);
  // A shapeless body keeps group and mask 0 and so collides with nothing.
  int group = 0, mask = 0;
  if (b.collider) {
    bool moving = !b.kinematic || b.promoted;
    group = moving ? kMoving : kResting;
    mask = moving ? kMovingMask : kRestingMask;
  }
  AddObject(b.body.get(), group, mask, b.kinematic && !b.promoted);
  if (!b.kinematic) b.promoted = true;  // once simulated, never back among the resting
  if (b.kinematic)
    b.body->forceActivationState(ISLAND_SLEEPING);
  else
    b.body->activate(true);
  if (wake) WakeAround(b.body.get());
  if (b.kinematic && b.promoted) NoteMove(b);
}

// For a body that stays in the world: refreshes its broadphase box in place instead of removing
// and adding it.
void PhysicsWorld::Impl::Reinsert(BodyEntry& b) {
  world.updateSingleAabb(b.body.get());
  if (b.kinematic)
    b.body->forceActivationState(ISLAND_SLEEPING);
  else
    b.body->activate(true);
  WakeAround(b.body.get());
  if (b.kinematic) NoteMove(b);
}

void PhysicsWorld::Impl::ReserveArrival(BodyEntry& b) {
  arrivalQueue.push_back({nullptr, 0, 0});
  // The slot is the queue index plus one, so 0 can mean that no place is held: the first entry
  // gets slot 1.
  b.arrivalSlot = arrivalQueue.size();
  ++arrivals;
  lastArrival = stepNo;
}

// Builds the body late and puts it in the place reserved for it, which keeps the queue's order.
// Call it only while a slot is held, since slot - 1 would wrap around at 0.
void PhysicsWorld::Impl::FillArrival(BodyEntry& b) {
  const size_t slot = std::exchange(b.arrivalSlot, 0);
  MakeRigid(b);
  btRigidBody* o = b.body.get();
  // Marks the body as being in none of the world's lists or islands yet.
  o->setWorldArrayIndex(-1);
  o->setIslandTag(-1);
  o->setCompanionId(-1);
  ++outside;
  arrivalQueue[slot - 1] = {o, 0, 0};
  o->setUserIndex3(static_cast<int>(slot));
  o->forceActivationState(ISLAND_SLEEPING);
}

void PhysicsWorld::Impl::Extract(BodyEntry& b) {
  if (b.arrivalSlot) {
    b.arrivalSlot = 0;  // the place stays empty, as a removal from the queue leaves it
    return;
  }
  btCollisionObject* o = ObjectOf(b);
  if (!o || !Present(o)) return;
  WakeAround(o);
  RemoveObject(o);
}

// Puts the body at a placement without a jump in velocity.
void PhysicsWorld::Impl::Place(BodyEntry& b, const btTransform& t) {
  b.body->setCenterOfMassTransform(t);
  // For a kinematic body setCenterOfMassTransform keeps the old placement as the interpolation
  // transform, and Bullet would derive a velocity from the difference.
  b.body->setInterpolationWorldTransform(t);
  b.motion.target = t;
}

// Node placement from a simulated body.
void PhysicsWorld::Impl::WriteBack(BodyEntry& b) {
  const btTransform& t = b.body->getWorldTransform();
  // With frozen rotation the node keeps its own rotation and only its position follows. The body's
  // origin is the box centre, so the rotated offset is taken off: a body at (5, 1, 0) with offset
  // (0, 1, 0) and no rotation puts the node at (5, 0, 0).
  if (b.freezeRotation) {
    b.node->SetPosition(FromBt(t.getOrigin()) - b.node->Rotation() * b.Offset());
  } else {
    Quat r = FromBt(t.getRotation()).Normalized();
    b.node->SetPositionAndRotation(FromBt(t.getOrigin()) - r * b.Offset(), r);
  }
  // Read after the node is set, so that this write is not later taken for a move from outside.
  b.version = b.node->TransformVersion();
}

// Attaches a collider to a body and puts the body back into the world. When the node is going away
// its transform is not read, and the body stays where it was.
void PhysicsWorld::Impl::Bind(BodyEntry& b, ColliderEntry& c, bool nodeAlive) {
  WakeCarried(b);
  Extract(b);
  // Must be read before the collider changes, because ObjectOf may reach the placement through the
  // old one.
  btTransform at = WorldOf(b);
  if (c.own) {
    DropLone(c);
  }
  b.collider = &c;
  c.body = &b;
  // Having moved once counts for the pair: if either the body or the collider was promoted, the
  // body stays among the moving.
  b.promoted = b.promoted || c.promoted;
  if (nodeAlive) at = Placement(b.node, c.offset);
  if (nodeAlive) b.version = b.node->TransformVersion();
  if (!b.body && b.kinematic && !b.promoted) {
    b.motion.target = at;
    StandIn(b);
    return;
  }
  MakeRigid(b);
  Configure(b);
  Place(b, at);
  Insert(b);
}

// Takes the collider off a body, which goes on without a shape. The collider is left without a
// body, and no object of its own is made for it here.
void PhysicsWorld::Impl::Unbind(BodyEntry& b, bool nodeAlive) {
  WakeCarried(b);
  Extract(b);
  MakeRigid(b);  // a stand-in goes with its collider
  ColliderEntry* c = b.collider;
  btTransform at = b.body->getWorldTransform();
  b.collider = nullptr;
  if (c) c->body = nullptr;
  Configure(b);
  // A node out of Bullet's reach leaves the body where it was.
  if (nodeAlive && Acceptable(b.node, nullptr, "rigid body"))
    Place(b, Placement(b.node, {}));
  else
    Place(b, at);
  Insert(b);
}

void PhysicsWorld::Impl::Dissolve(JointSet& set) {
  // Bullet holds plain pointers to the constraints, so they leave the world before they are
  // destroyed.
  for (auto& c : set.constraints) world.removeConstraint(c.get());
  set.constraints.clear();
  for (size_t i = 0; i < set.members.size(); ++i)
    for (size_t j = 0; j < set.members.size(); ++j)
      if (i != j) set.members[i]->body->setIgnoreCollisionCheck(set.members[j]->body.get(), false);
  // Members that came to rest held by a joint must wake to react to its loss.
  for (BodyEntry* m : set.members) m->body->activate(true);
  set.members.clear();
}

// One departing member dissolves its whole set. The index advances only when nothing is erased,
// since erasing moves the next set into the same position.
void PhysicsWorld::Impl::DissolveJointsOf(const BodyEntry* b) {
  for (size_t i = 0; i < joints.size();) {
    auto& m = joints[i]->members;
    if (std::find(m.begin(), m.end(), b) != m.end()) {
      Dissolve(*joints[i]);
      joints.erase(joints.begin() + static_cast<long>(i));
    } else {
      ++i;
    }
  }
}

// Colliders whose body did not come stand alone after all, bodies whose
// collider did not come join shapeless, and the loaded track joins the broadphase.
void PhysicsWorld::Impl::FlushPending() {
  for (ColliderEntry* c : pending)
    if (!c->body && !c->own)
      MakeLone(*c, Acceptable(c->node, c->box, "collider") ? Placement(c->node, c->offset)
                                                           : btTransform::getIdentity());
  pending.clear();
  for (BodyEntry* b : pendingBodies)
    if (b->arrivalSlot)
      FillArrival(*b);
    else if (const btCollisionObject* o = ObjectOf(*b); !o || !Present(o))
      Insert(*b);
  pendingBodies.clear();
  JoinArrivals();
}

// Parents before children, otherwise in list order. An insertion sort: the
// lists are short, and std::stable_sort takes a buffer from the heap.
void PhysicsWorld::Impl::SortByDepth(std::vector<BodyEntry*>& list) {
  for (BodyEntry* b : list) b->depth = Depth(b->node);
  // Depths 2, 0, 1 become 0, 2, 1 and then 0, 1, 2. The strict comparison leaves equal depths in
  // their order.
  for (size_t i = 1; i < list.size(); ++i) {
    BodyEntry* b = list[i];
    size_t j = i;
    for (; j > 0 && b->depth < list[j - 1]->depth; --j) list[j] = list[j - 1];
    list[j] = b;
  }
}

void PhysicsWorld::Impl::WriteBackMoved() {
  // Setting a parent also carries its children along, so each child must be written after its
  // parent.
  SortByDepth(moved);
  for (BodyEntry* b : moved) {
    // Cleared for kinematic entries too, or they could look queued after the list is emptied.
    b->queued = false;
    if (!b->kinematic) WriteBack(*b);
  }
  moved.clear();
  // These moves had only a target position, so the node's rotation is left as it is.
  for (BodyEntry* b : kinematicMoves) {
    b->moveTarget = false;
    const btTransform& t = b->body->getWorldTransform();
    b->node->SetPosition(FromBt(t.getOrigin()) - b->node->Rotation() * b->Offset());
    b->version = b->node->TransformVersion();
  }
  kinematicMoves.clear();
}

// --- the facade's body operations

Vec3 PhysicsWorld::Velocity(const Rigidbody* rb) const {
  auto* e = static_cast<const BodyEntry*>(rb->HostHandle());
  // Without an entry the component's pending value is the answer; an entry without a rigid body is
  // at rest.
  if (!e) return rb->pendingVelocity;
  return e->body ? FromBt(e->body->getLinearVelocity()) : Vec3{};
}

void PhysicsWorld::SetVelocity(Rigidbody* rb, Vec3 v) {
  auto* e = static_cast<BodyEntry*>(rb->HostHandle());
  if (!e || e->kinematic || !Impl::FiniteInput(v, rb, "a velocity")) return;
  impl_->WakeCarried(*e);
  e->body->setLinearVelocity(ToBt(v));
  e->body->activate(true);
}

Vec3 PhysicsWorld::AngularVelocity(const Rigidbody* rb) const {
  auto* e = static_cast<const BodyEntry*>(rb->HostHandle());
  if (!e) return rb->pendingAngular;
  return e->body ? FromBt(e->body->getAngularVelocity()) : Vec3{};
}

void PhysicsWorld::SetAngularVelocity(Rigidbody* rb, Vec3 w) {
  auto* e = static_cast<BodyEntry*>(rb->HostHandle());
  if (!e || e->kinematic || e->freezeRotation || !Impl::FiniteInput(w, rb, "an angular velocity"))
    return;
  impl_->WakeCarried(*e);
  e->body->setAngularVelocity(ToBt(w));
  e->body->activate(true);
}

void PhysicsWorld::AddForce(Rigidbody* rb, Vec3 f, ForceMode mode) {
  auto* e = static_cast<BodyEntry*>(rb->HostHandle());
  if (!e || e->kinematic || !Impl::FiniteInput(f, rb, "a force")) return;
  impl_->WakeCarried(*e);
  btRigidBody* body = e->body.get();
  // The same floor as in Configure, so that impulses and accelerations use the mass Bullet has.
  float m = std::max(e->mass, 1e-4f);
  switch (mode) {
    // A velocity change ignores mass, while an impulse is divided by it: an impulse of 10 on a
    // mass of 2 adds 5. Both act at once.
    case ForceMode::VelocityChange:
      body->setLinearVelocity(body->getLinearVelocity() + ToBt(f));
      break;
    case ForceMode::Impulse:
      body->setLinearVelocity(body->getLinearVelocity() + ToBt(f / m));
      break;
    // Forces add up in Bullet until the next step, which divides by mass; Acceleration multiplies
    // by mass first so that it cancels out.
    case ForceMode::Force:
      body->applyCentralForce(ToBt(f));
      break;
    case ForceMode::Acceleration:
      body->applyCentralForce(ToBt(f * m));
      break;
  }
  body->activate(true);
}

void PhysicsWorld::MovePosition(Rigidbody* rb, Vec3 p) {
  auto* e = static_cast<BodyEntry*>(rb->HostHandle());
  if (!e || !Impl::FiniteInput(p, rb, "a move")) return;
  // Only the target is noted here; the node follows in WriteBackMoved.
  if (e->kinematic) {
    e->moveTarget = true;
    e->target = p;
    impl_->Visit(*e);
  } else {
    e->node->SetPosition(p);  // teleported before the next step, keeping its velocity
  }
}

void PhysicsWorld::JoinBodies(const void* owner, const std::vector<Rigidbody*>& members,
                              const std::vector<PhysicsJointDef>& defs) {
  Impl& m = *impl_;
  // An owner has one set at a time, so joining again replaces the earlier one.
  ReleaseJoints(owner);
  auto set = std::make_unique<JointSet>();
  set->owner = owner;
  auto entryOf = [this](Rigidbody* rb) -> BodyEntry* {
    auto* e = rb ? static_cast<BodyEntry*>(rb->HostHandle()) : nullptr;
    return e && e->world == this ? e : nullptr;
  };
  for (Rigidbody* rb : members)
    if (BodyEntry* e = entryOf(rb))
      if (std::find(set->members.begin(), set->members.end(), e) == set->members.end()) {
        m.MakeRigidInPlace(*e);
        set->members.push_back(e);
      }
  // Members ignore collisions with each other, even pairs that no joint links directly.
  for (BodyEntry* x : set->members)
    for (BodyEntry* y : set->members)
      if (x != y) x->body->setIgnoreCollisionCheck(y->body.get(), true);
  for (const PhysicsJointDef& d : defs) {
    BodyEntry* a = entryOf(d.a);
    BodyEntry* b = entryOf(d.b);
    if (!a || !b || a == b || !Impl::FiniteInput(d.worldPivot, d.a, "a joint")) continue;
    if (std::find(set->members.begin(), set->members.end(), a) == set->members.end() ||
        std::find(set->members.begin(), set->members.end(), b) == set->members.end())
      continue;
    btVector3 p = ToBt(d.worldPivot);
    // The shared world pivot is stored in each body's own frame: for an unrotated body at (0, 2,
    // 0), a pivot at (0, 3, 0) becomes (0, 1, 0).
    btVector3 pa = a->body->getCenterOfMassTransform().inverse() * p;
    btVector3 pb = b->body->getCenterOfMassTransform().inverse() * p;
    auto c = std::make_unique<btPoint2PointConstraint>(*a->body, *b->body, pa, pb);
    m.world.addConstraint(c.get(), true);
    set->constraints.push_back(std::move(c));
  }
  for (BodyEntry* x : set->members) {
    m.WakeCarried(*x);
    x->body->activate(true);
  }
  // The set is kept even without constraints, because its collision exceptions have to be undone
  // by Dissolve.
  m.joints.push_back(std::move(set));
}

void PhysicsWorld::ReleaseJoints(const void* owner) {
  Impl& m = *impl_;
  for (size_t i = 0; i < m.joints.size();) {
    if (m.joints[i]->owner == owner) {
      m.Dissolve(*m.joints[i]);
      m.joints.erase(m.joints.begin() + static_cast<long>(i));
    } else {
      ++i;
    }
  }
}

void PhysicsWorld::PutNodesOnBodies(const std::vector<Rigidbody*>& list) {
  // A buffer kept between calls to save allocations; its contents matter only during this call.
  std::vector<BodyEntry*>& es = impl_->putBack;
  es.clear();
  for (Rigidbody* rb : list) {
    auto* e = rb ? static_cast<BodyEntry*>(rb->HostHandle()) : nullptr;
    if (e && e->world == this && !e->kinematic) es.push_back(e);
  }
  Impl::SortByDepth(es);
  // An equal version means the node has not moved since it was last matched to its body, so it is
  // skipped.
  for (BodyEntry* e : es)
    if (e->node->TransformVersion() != e->version) Impl::WriteBack(*e);
}

// Counts constraints, not sets: two sets with 3 and 2 joints give 5.
size_t PhysicsWorld::JointCount() const {
  size_t n = 0;
  for (const auto& s : impl_->joints) n += s->constraints.size();
  return n;
}

}  // namespace platform
