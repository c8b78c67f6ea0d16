#include <chrono>
#include <cstdint>
#include <type_traits>
#include <typeinfo>
#include <utility>

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <sys/mman.h>
#include <unistd.h>
#endif

#include "platform/physics/BoxCollider.h"
#include "platform/physics/PhysicsWorldImpl.h"

namespace platform {

using namespace bullet;

void bullet::Prefault(void* block, size_t bytes) {
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#ifndef MADV_POPULATE_WRITE
  constexpr int MADV_POPULATE_WRITE = 23;  // Linux 5.14 on; older systems refuse it
#endif
  const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const uintptr_t from = (reinterpret_cast<uintptr_t>(block) + page - 1) & ~(page - 1);
  const uintptr_t to = (reinterpret_cast<uintptr_t>(block) + bytes) & ~(page - 1);
  if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
#else
  (void)block;
  (void)bytes;
#endif
}

namespace {

// Both classes are final: a component is one exactly when its type is, which a
// load of a long track asks for every cube, cheaper than a cast walking the hierarchy.
template <class T>
T* Exactly(Component* c) {
  static_assert(std::is_final_v<T>);
  return typeid(*c) == typeid(T) ? static_cast<T*>(c) : nullptr;
}

template <class T>
T* FirstOn(const Node* n) {
  for (const auto& c : n->Components())
    if (T* t = Exactly<T>(c.get())) return t;
  return nullptr;
}

// Bullet's own narrow phase of a pair, without its test that one of the two is awake.
void Collide(btBroadphasePair& pair, btCollisionDispatcher& dispatcher,
             const btDispatcherInfo& info, btCollisionObject* a, btCollisionObject* b) {
  if (!a->checkCollideWith(b) || !b->checkCollideWith(a)) return;
  btCollisionObjectWrapper wa(nullptr, a->getCollisionShape(), a, a->getWorldTransform(), -1, -1);
  btCollisionObjectWrapper wb(nullptr, b->getCollisionShape(), b, b->getWorldTransform(), -1, -1);
  if (!pair.m_algorithm) {
    // An algorithm made for two objects that are both asleep keeps no contacts,
    // even once they wake: it is made as if the carried one were awake.
    btCollisionObject* carried = a->getUserIndex() > 0 ? a : b;
    int state = carried->getActivationState();
    carried->forceActivationState(ACTIVE_TAG);
    pair.m_algorithm = dispatcher.findAlgorithm(&wa, &wb, nullptr, BT_CONTACT_POINT_ALGORITHMS);
    carried->forceActivationState(state);
  }
  if (!pair.m_algorithm) return;
  btManifoldResult result(&wa, &wb);
  pair.m_algorithm->processCollision(&wa, &wb, info, &result);
}

void NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher,
                  const btDispatcherInfo& info) {
  auto* a = static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject);
  auto* b = static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject);
  // Triggers are found by the world itself, and nothing pushes between two
  // bodies that do not move under forces.
  if (!a->hasContactResponse() || !b->hasContactResponse()) return;
  if (a->isStaticOrKinematicObject() && b->isStaticOrKinematicObject()) return;
  int ga = a->getUserIndex(), gb = b->getUserIndex();
  // Two of one carried group keep their places relative to each other.
  if (ga > 0 && ga == gb) return;
  // A carried body asleep still meets everything else, so that a change of
  // what it stands on or touches wakes its group.
  if (ga > 0 || gb > 0) {
    Collide(pair, dispatcher, info, a, b);
    return;
  }
  btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
}

bool timeSimulation = false;  // TimeSimulation

}  // namespace

PhysicsWorld::Impl::Impl() {
  world.setGravity(ToBt(Physics::Gravity()));
  world.setForceUpdateAllAabbs(false);
  // Tree upkeep in proportion to the moving objects, not to the whole track;
  // a batch of arrivals rebuilds the tree once instead (RebuildTreeAfterArrivals).
  broadphase.m_fupdates = 0;
  // Boxes of moving objects are stretched ahead of their motion, so a carried
  // column re-enters the tree every few steps instead of every step.
  broadphase.setVelocityPrediction(kPrediction);
  dispatcher.setNearCallback(NearCallback);
  broadphase.getOverlappingPairCache()->setInternalGhostPairCallback(&triggerPairs);
  triggerPairs.pairs.reserve(256);
  // Room for a running level's moving parts and overlaps, so steps do not grow them.
  for (auto* v :
       {&moved, &kinematicMoves, &teleported, &awakeBodies, &bodyVisits, &simulated, &putBack})
    v->reserve(256);
  awakeColliders.reserve(256);
  colliderVisits.reserve(256);
  dirtyNodes.reserve(256);
  // Slots for carried groups, each with room for a tall column.
  carriedGroups.resize(4);
  for (auto& g : carriedGroups) g.members.reserve(32);
  siblings.reserve(64);
  overlaps.reserve(256);
  current.reserve(256);
  events.reserve(64);
  dispatching.reserve(64);
  receivers.reserve(16);
}

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>()) {}

PhysicsWorld::~PhysicsWorld() {
  Impl& m = *impl_;
  for (auto& set : m.joints) m.Dissolve(*set);
  m.joints.clear();
  // Components still here live on nodes that moved to another scene (kept
  // across loads); they go on in that scene's world.
  std::vector<Rigidbody*> movedBodies;
  std::vector<Collider*> movedColliders;
  for (auto& block : m.watchBlocks)
    for (size_t i = 0; i < Impl::kWatchBlock; ++i)
      if (Node* n = block[i].node) n->RemovePlacementWatch(&block[i]);
  m.watchBlocks.clear();
  m.freeWatches.clear();
  m.dirtyNodes.clear();
  for (auto& b : m.bodies) {
    if (b->body) m.RemoveObject(b->body.get());
    b->rb->SetHostHandle(nullptr);
    movedBodies.push_back(b->rb);
  }
  for (auto& c : m.colliders) {
    if (c->own) m.RemoveObject(&*c->own);
    c->collider->SetHostHandle(nullptr);
    movedColliders.push_back(c->collider);
  }
  m.bodies.clear();
  m.colliders.clear();
  for (Rigidbody* rb : movedBodies)
    if (rb->IsActiveAndEnabled())
      if (PhysicsWorld* w = Of(rb->GetNode()->GetScene(), true); w && w != this) w->AddBody(rb);
  for (Collider* c : movedColliders)
    if (c->IsActiveAndEnabled())
      if (PhysicsWorld* w = Of(c->GetNode()->GetScene(), true); w && w != this) w->AddCollider(c);
}

PhysicsWorld* PhysicsWorld::OwnerOf(const Collider* c) {
  auto* e = static_cast<const ColliderEntry*>(c->HostHandle());
  return e ? e->world : nullptr;
}

PhysicsWorld* PhysicsWorld::OwnerOf(const Rigidbody* rb) {
  auto* e = static_cast<const BodyEntry*>(rb->HostHandle());
  return e ? e->world : nullptr;
}

PhysicsWorld* PhysicsWorld::Of(Scene* scene, bool create) {
  if (!scene) return nullptr;
  if (auto* w = dynamic_cast<PhysicsWorld*>(scene->Physics())) return w;
  if (!create || scene->Physics()) return nullptr;
  auto w = std::make_unique<PhysicsWorld>();
  PhysicsWorld* raw = w.get();
  scene->SetPhysics(std::move(w));
  return raw;
}

void PhysicsWorld::Step(float dt) {
  Impl& m = *impl_;
  m.FlushPending();
  m.running = true;
  m.PushPlacements();
  if (timeSimulation) {
    auto t0 = std::chrono::steady_clock::now();
    m.world.stepSimulation(dt, 0);  // exactly one step of dt
    m.simulationSeconds +=
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  } else {
    m.world.stepSimulation(dt, 0);
  }
  m.WriteBackMoved();
  m.SettleCarried();
  m.FindTriggerEnters();
  m.RestStillOnes();
  m.RebuildTreeAfterArrivals();
  ++m.stepNo;
}

void PhysicsWorld::StepSimulationOnly(float dt) {
  impl_->world.stepSimulation(dt, 0);
}

double PhysicsWorld::SimulationSeconds() const {
  return impl_->simulationSeconds;
}

void PhysicsWorld::TimeSimulation(bool on) {
  timeSimulation = on;
}

bool PhysicsWorld::Carried(const Rigidbody* rb) const {
  auto* e = static_cast<const BodyEntry*>(rb->HostHandle());
  return e && e->world == this && e->carried != 0;
}

size_t PhysicsWorld::BodyCount() const {
  return static_cast<size_t>(impl_->world.getNumCollisionObjects()) + impl_->outside;
}

// --- registration

void PhysicsWorld::AddCollider(Collider* c) {
  if (c->HostHandle()) return;
  auto* box = Exactly<BoxCollider>(c);
  if (!box) return;
  if (!Impl::Acceptable(c->GetNode(), box, "collider")) return;
  Impl& m = *impl_;
  auto e = m.colliderPool.Make();
  ColliderEntry& ce = *e;
  ce.world = this;
  ce.collider = c;
  ce.box = box;
  ce.node = c->GetNode();
  ce.serial = m.nextSerial++;
  ce.trigger = c->isTrigger;
  ce.promoted = m.running;
  Impl::BuildShape(ce);
  ce.version = ce.node->TransformVersion();
  ce.slot = m.colliders.size();
  m.colliders.push_back(std::move(e));
  m.Watch(ce);
  c->SetHostHandle(&ce);
  // A body on the same node that has no shape yet takes this collider; one
  // about to be enabled (later on the node) will.
  if (auto* rb = FirstOn<Rigidbody>(ce.node)) {
    auto* be = static_cast<BodyEntry*>(rb->HostHandle());
    if (be && be->world == this && !be->collider) {
      m.Bind(*be, ce, true);
      return;
    }
    if (!be && rb->Enabled() && !rb->Host().enabledCalled && !rb->Host().destroyed) {
      m.pending.push_back(&ce);
      return;
    }
  }
  m.MakeLone(ce, Impl::Placement(ce.node, ce.offset));
}

void PhysicsWorld::RemoveCollider(Collider* c, bool nodeAlive) {
  auto* e = static_cast<ColliderEntry*>(c->HostHandle());
  if (!e || e->world != this) return;
  Impl& m = *impl_;
  if (e->body)
    m.Unbind(*e->body, nodeAlive);
  else
    m.DropLone(*e);
  std::erase(m.pending, e);
  std::erase(m.awakeColliders, e);
  m.Unwatch(*e);
  std::erase_if(m.overlaps, [e](const PairState& p) { return p.a == e || p.b == e; });
  size_t slot = e->slot;
  std::swap(m.colliders[slot], m.colliders.back());
  m.colliders[slot]->slot = slot;
  m.colliders.pop_back();
  c->SetHostHandle(nullptr);
}

void PhysicsWorld::AddBody(Rigidbody* rb) {
  if (rb->HostHandle()) return;
  if (!Impl::Acceptable(rb->GetNode(), nullptr, "rigid body")) return;
  Impl& m = *impl_;
  auto e = m.bodyPool.Make();
  BodyEntry& be = *e;
  be.world = this;
  be.rb = rb;
  be.node = rb->GetNode();
  be.kinematic = rb->IsKinematic();
  be.promoted = m.running;
  m.ReadSettings(be);
  be.motion.Bind(&be, &m.moved);
  // The first collider on the node without a body becomes its shape. Colliders
  // of this world on the node are on its watch: with none there, none to look for.
  NodeWatch* watch = m.WatchOfNode(be.node);
  bool lone = false;
  if (watch)
    for (const ColliderEntry* ce : watch->colliders) lone = lone || !ce->body;
  for (const auto& comp : be.node->Components()) {
    if (!lone) break;
    auto* col = dynamic_cast<Collider*>(comp.get());
    if (!col) continue;
    auto* ce = static_cast<ColliderEntry*>(col->HostHandle());
    if (ce && ce->world == this && !ce->body) {
      m.DropLone(*ce);
      be.collider = ce;
      ce->body = &be;
      be.promoted = be.promoted || ce->promoted;
      break;
    }
  }
  // Where the body's btRigidBody is made, now or, for a kinematic one at rest, once it is needed.
  be.motion.target = Impl::Placement(be.node, be.Offset());
  const bool standIn = be.kinematic && !be.promoted;
  if (!standIn) m.MakeRigid(be);
  if (!be.kinematic) {
    be.body->setLinearVelocity(ToBt(rb->pendingVelocity));
    be.body->setAngularVelocity(ToBt(rb->pendingAngular));
  }
  be.version = be.node->TransformVersion();
  be.slot = m.bodies.size();
  m.bodies.push_back(std::move(e));
  m.Watch(be);
  if (!be.kinematic) m.simulated.push_back(&be);
  rb->SetHostHandle(&be);
  // A collider later on the node, about to be enabled, becomes the shape: the
  // body joins the broadphase once, with it, instead of shapeless first.
  if (!be.collider)
    for (const auto& comp : be.node->Components()) {
      auto* col = Exactly<BoxCollider>(comp.get());
      if (col && !col->HostHandle() && col->Enabled() && !col->Host().enabledCalled &&
          !col->Host().destroyed) {
        m.pendingBodies.push_back(&be);
        return;
      }
    }
  // A kinematic body at rest still without a collider waits for the flush: one
  // attached to its node meanwhile (a stamped cube's comes next) gets it a stand-in.
  if (standIn && !be.collider) {
    m.ReserveArrival(be);
    m.pendingBodies.push_back(&be);
    return;
  }
  if (standIn)
    m.StandIn(be);
  else
    m.Insert(be);
}

void PhysicsWorld::RemoveBody(Rigidbody* rb, bool /*nodeAlive*/) {
  auto* e = static_cast<BodyEntry*>(rb->HostHandle());
  if (!e || e->world != this) return;
  Impl& m = *impl_;
  m.WakeCarried(*e);
  // Waking its group lists the body as teleported for the next step: it is gone by then.
  std::erase(m.teleported, e);
  m.DissolveJointsOf(e);
  if (!e->kinematic) {
    rb->pendingVelocity = FromBt(e->body->getLinearVelocity());
    rb->pendingAngular = FromBt(e->body->getAngularVelocity());
  }
  btTransform at = Impl::WorldOf(*e);
  m.Extract(*e);
  std::erase(m.pendingBodies, e);
  std::erase(m.awakeBodies, e);
  // Lists kept from one step to the next (a carried member teleported, a move
  // waiting to be written back) must not hold the entry once it is freed.
  for (auto* list :
       {&m.moved, &m.kinematicMoves, &m.teleported, &m.simulated, &m.bodyVisits, &m.putBack})
    std::erase(*list, e);
  m.Unwatch(*e);
  if (ColliderEntry* c = e->collider) {
    c->body = nullptr;
    e->collider = nullptr;
    c->promoted = c->promoted || e->promoted || m.running;
    m.MakeLone(*c, at);
    c->version = 0;  // placed from its node at the next step
    m.Visit(*c);
  }
  size_t slot = e->slot;
  std::swap(m.bodies[slot], m.bodies.back());
  m.bodies[slot]->slot = slot;
  m.bodies.pop_back();
  rb->SetHostHandle(nullptr);
}

void PhysicsWorld::SetTrigger(Collider* c, bool trigger) {
  auto* e = static_cast<ColliderEntry*>(c->HostHandle());
  if (!e || e->world != this || e->trigger == trigger) return;
  e->trigger = trigger;
  btCollisionObject* o = e->body ? Impl::ObjectOf(*e->body) : e->own ? &*e->own : nullptr;
  if (o) {
    int group = impl_->Group(o);
    impl_->SetGroup(o, trigger ? (group | kTriggerMark) : (group & ~kTriggerMark));
    if (o->getBroadphaseHandle())
      impl_->triggerPairs.Reread(*impl_->broadphase.getOverlappingPairCache());
  }
  if (e->body) {
    impl_->WakeCarried(*e->body);
    impl_->Configure(*e->body);
    Impl::ObjectOf(*e->body)->activate(true);
  } else if (e->own) {
    e->own->setCollisionFlags(Impl::LoneFlags(*e));
  }
}

void PhysicsWorld::SetKinematic(Rigidbody* rb, bool kinematic) {
  auto* e = static_cast<BodyEntry*>(rb->HostHandle());
  if (!e || e->world != this || e->kinematic == kinematic) return;
  Impl& m = *impl_;
  m.WakeCarried(*e);
  btRigidBody* body = e->body.get();
  // A body among Bullet's moving ones (simulated, or kinematic once moved) with
  // a shape stays there either way: it keeps its broadphase proxy and its
  // pairs, and only their contacts go, to be found afresh as after a removal.
  // One resting in the broadphase alone, or waiting to join it, goes out and in.
  const bool inPlace = body && e->collider && e->promoted && body->getBroadphaseHandle() &&
                       body->getWorldArrayIndex() >= 0;
  if (inPlace) {
    m.WakeAround(body);
    m.broadphase.getOverlappingPairCache()->cleanProxyFromPairs(body->getBroadphaseHandle(),
                                                                &m.dispatcher);
  } else {
    m.Extract(*e);
    m.MakeRigid(*e);
    body = e->body.get();
  }
  e->kinematic = kinematic;
  std::erase(m.simulated, e);
  if (!kinematic) m.simulated.push_back(e);
  m.ReadSettings(*e);
  m.Configure(*e);
  // Either way the body starts at rest where its node is (or stays, if that is out of reach).
  if (Impl::Acceptable(e->node, e->collider ? e->collider->box : nullptr, "rigid body"))
    Impl::Place(*e, Impl::Placement(e->node, e->Offset()));
  body->setLinearVelocity(btVector3(0, 0, 0));
  body->setAngularVelocity(btVector3(0, 0, 0));
  body->clearForces();
  e->moveTarget = false;
  if (inPlace)
    m.Reinsert(*e);
  else
    m.Insert(*e);
  e->version = e->node->TransformVersion();
}

}  // namespace platform
