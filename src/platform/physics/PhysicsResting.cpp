#include <numeric>
#include <utility>

#include "platform/physics/PhysicsWorldImpl.h"

namespace platform {

using namespace bullet;

namespace {

struct WakeCallback : btBroadphaseAabbCallback {
  bool process(const btBroadphaseProxy* proxy) override {
    auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
    if (!o->isStaticOrKinematicObject() && o->getUserIndex() <= 0) o->activate(true);
    return true;
  }
};

}  // namespace

NodeWatch& PhysicsWorld::Impl::WatchOf(Node* n) {
  if (NodeWatch* w = WatchOfNode(n)) return *w;
  if (freeWatches.empty()) {
    auto& block = watchBlocks.emplace_back(std::make_unique<NodeWatch[]>(kWatchBlock));
    // Handed out from the front of the block.
    for (size_t i = kWatchBlock; i-- > 0;) freeWatches.push_back(&block[i]);
  }
  NodeWatch* w = freeWatches.back();
  freeWatches.pop_back();
  w->Own(this);
  w->dirtyList = &dirtyNodes;
  w->node = n;
  n->AddPlacementWatch(w);
  return *w;
}

// The node of an entry that leaves forgets the watch once it has no entries.
void PhysicsWorld::Impl::Unwatch(NodeWatch* w) {
  if (!w || !w->bodies.empty() || !w->colliders.empty()) return;
  w->node->RemovePlacementWatch(w);
  if (w->dirty) std::erase(dirtyNodes, w);
  w->dirty = false;
  w->node = nullptr;
  freeWatches.push_back(w);
}

void PhysicsWorld::Impl::Watch(BodyEntry& b) {
  b.watch = &WatchOf(b.node);
  b.watch->bodies.push_back(&b);
}

void PhysicsWorld::Impl::Watch(ColliderEntry& c) {
  c.watch = &WatchOf(c.node);
  c.watch->colliders.push_back(&c);
}

void PhysicsWorld::Impl::Unwatch(BodyEntry& b) {
  if (b.listed) std::erase(bodyVisits, &b);
  std::erase(simulated, &b);
  if (NodeWatch* w = std::exchange(b.watch, nullptr)) {
    w->bodies.erase(&b);
    Unwatch(w);
  }
}

void PhysicsWorld::Impl::Unwatch(ColliderEntry& c) {
  if (c.listed) std::erase(colliderVisits, &c);
  if (NodeWatch* w = std::exchange(c.watch, nullptr)) {
    w->colliders.erase(&c);
    Unwatch(w);
  }
}

void PhysicsWorld::Impl::Visit(BodyEntry& b) {
  if (b.listed) return;
  b.listed = true;
  bodyVisits.push_back(&b);
}

void PhysicsWorld::Impl::Visit(ColliderEntry& c) {
  if (c.listed) return;
  c.listed = true;
  colliderVisits.push_back(&c);
}

// Moved nodes' entries join the visits. A node whose bodies are already past
// (moved by the write-back of a parent body) stays dirty for the next step.
void PhysicsWorld::Impl::TakeDirtyNodes(bool bodiesToo) {
  size_t kept = 0;
  for (NodeWatch* w : dirtyNodes) {
    for (ColliderEntry* c : w->colliders) Visit(*c);
    if (bodiesToo) {
      for (BodyEntry* b : w->bodies) Visit(*b);
    } else if (!w->bodies.empty()) {
      dirtyNodes[kept++] = w;
      continue;
    }
    w->dirty = false;
  }
  dirtyNodes.resize(kept);
}

// Resting objects live in the broadphase alone, out of the world's object
// list that Bullet walks in every step: a track of still cubes costs the step
// nothing, while rays, pairs with moving objects and contacts still find them.
void PhysicsWorld::Impl::AddObject(btCollisionObject* o, int group, int mask, bool resting) {
  if (auto* e = static_cast<const ColliderEntry*>(o->getUserPointer()); e && e->trigger)
    group |= kTriggerMark;
  if (!resting) {
    if (auto* rb = btRigidBody::upcast(o))
      world.addRigidBody(rb, group, mask);
    else
      world.addCollisionObject(o, group, mask);
    return;
  }
  o->setWorldArrayIndex(-1);
  o->setIslandTag(-1);
  o->setCompanionId(-1);
  ++outside;
  ++arrivals;
  lastArrival = stepNo;
  if (!running) {
    arrivalQueue.push_back({o, group, mask});
    o->setUserIndex3(static_cast<int>(arrivalQueue.size()));
    return;
  }
  CreateProxy(o, group, mask);
}

void PhysicsWorld::Impl::CreateProxy(btCollisionObject* o, int group, int mask) {
  btVector3 mn, mx;
  o->getCollisionShape()->getAabb(o->getWorldTransform(), mn, mx);
  o->setBroadphaseHandle(broadphase.createProxy(mn, mx, o->getCollisionShape()->getShapeType(), o,
                                                group, mask, &dispatcher));
}

// A load lays the track out in a row; inserted in that order, each proxy
// descends a tree that has become a list, and the load grows with the square
// of the cubes. They join in a scattered order instead (a stride through the
// queue coprime with its length), and the tree is then rebuilt balanced.
void PhysicsWorld::Impl::JoinArrivals() {
  size_t n = arrivalQueue.size();
  if (n == 0) return;
  size_t stride = std::max<size_t>(1, static_cast<size_t>(static_cast<double>(n) * 0.618));
  while (std::gcd(stride, n) != 1) ++stride;
  size_t joined = 0;
  for (size_t i = 0, k = 0; i < n; ++i, k = (k + stride) % n) {
    Arrival& a = arrivalQueue[k];
    if (!a.object) continue;
    a.object->setUserIndex3(0);
    CreateProxy(a.object, a.group, a.mask);
    ++joined;
  }
  arrivalQueue.clear();
  if (joined >= 64) {
    // Bullet's own rebuild (optimize) pairs leaves bottom-up in groups of up to
    // 128, which is cubic in the group: most of a long track's first step.
    // Groups of 16 split top-down further and cost a small part of it.
    for (btDbvt& set : broadphase.m_sets) set.optimizeTopDown(16);
    arrivals = 0;
  }
}

void PhysicsWorld::Impl::SetGroup(btCollisionObject* o, int group) {
  if (btBroadphaseProxy* p = o->getBroadphaseHandle())
    p->m_collisionFilterGroup = group;
  else if (Queued(o))
    arrivalQueue[static_cast<size_t>(o->getUserIndex3() - 1)].group = group;
}

int PhysicsWorld::Impl::Group(const btCollisionObject* o) const {
  if (const btBroadphaseProxy* p = o->getBroadphaseHandle()) return p->m_collisionFilterGroup;
  if (Queued(o)) return arrivalQueue[static_cast<size_t>(o->getUserIndex3() - 1)].group;
  return 0;
}

void PhysicsWorld::Impl::RemoveObject(btCollisionObject* o) {
  if (Queued(o)) {
    arrivalQueue[static_cast<size_t>(o->getUserIndex3() - 1)].object = nullptr;
    o->setUserIndex3(0);
    --outside;
    return;
  }
  btBroadphaseProxy* p = o->getBroadphaseHandle();
  if (!p) return;
  if (o->getWorldArrayIndex() >= 0) {
    if (auto* rb = btRigidBody::upcast(o))
      world.removeRigidBody(rb);
    else
      world.removeCollisionObject(o);
    return;
  }
  broadphase.getOverlappingPairCache()->cleanProxyFromPairs(p, &dispatcher);
  broadphase.destroyProxy(p, &dispatcher);
  o->setBroadphaseHandle(nullptr);
  --outside;
}

void PhysicsWorld::Impl::WakeAround(btVector3 mn, btVector3 mx) {
  if (!running) return;  // nothing sleeps before the first step
  btVector3 pad(0.05f, 0.05f, 0.05f);
  mn -= pad;
  mx += pad;
  // Only bodies under forces wake; when they are few, looking at each beats a walk of the tree.
  // Carried ones wake when what they touch changes (SettleCarried), not for a move nearby.
  if (simulated.size() > kDirectWakeLimit) {
    WakeCallback cb;
    broadphase.aabbTest(mn, mx, cb);
    return;
  }
  for (BodyEntry* b : simulated) {
    const btBroadphaseProxy* p = b->body->getBroadphaseHandle();
    if (p && !b->carried && TestAabbAgainstAabb2(mn, mx, p->m_aabbMin, p->m_aabbMax))
      b->body->activate(true);
  }
}

void PhysicsWorld::Impl::WakeAround(const btCollisionObject* o) {
  if (!running) return;
  btVector3 mn, mx;
  o->getCollisionShape()->getAabb(o->getWorldTransform(), mn, mx);
  WakeAround(mn, mx);
}

void PhysicsWorld::Impl::NoteMove(ColliderEntry& c) {
  c.lastMove = stepNo;
  if (!c.awake) {
    c.awake = true;
    awakeColliders.push_back(&c);
  }
}

void PhysicsWorld::Impl::NoteMove(BodyEntry& b) {
  b.lastMove = stepNo;
  if (!b.awake) {
    b.awake = true;
    awakeBodies.push_back(&b);
  }
}

void PhysicsWorld::Impl::Promote(BodyEntry& b) {
  if (b.promoted) return;
  const btCollisionObject* o = ObjectOf(b);
  bool inWorld = b.arrivalSlot || (o && Present(o));
  if (inWorld) Extract(b);
  b.promoted = true;
  MakeRigid(b);
  Configure(b);
  if (inWorld) Insert(b);
}

// Back to rest: a kinematic body that stayed still is static to Bullet again
// and, like a lone collider at rest, no longer pairs with other resting objects
// (their overlaps carry on, see FindTriggerEnters). Nothing moved, so nothing wakes.
void PhysicsWorld::Impl::Demote(BodyEntry& b) {
  b.promoted = false;
  if (b.collider) b.collider->promoted = false;
  if (!Present(b.body.get())) return;
  RemoveObject(b.body.get());
  b.body->setLinearVelocity(btVector3(0, 0, 0));
  b.body->setAngularVelocity(btVector3(0, 0, 0));
  Configure(b);
  Insert(b, false);
}

void PhysicsWorld::Impl::Demote(ColliderEntry& c) {
  c.promoted = false;
  if (!c.own || !Present(&*c.own)) return;
  RemoveObject(&*c.own);
  AddObject(&*c.own, kResting, kRestingMask, true);
}

// Proxies join Bullet's tree of still objects one by one, two steps after
// they arrive; a track laid out in a row makes a deep tree that rays and moving
// objects then walk. A batch of arrivals rebuilds it balanced, once.
void PhysicsWorld::Impl::RebuildTreeAfterArrivals() {
  if (arrivals < 64 || arrivals * 8 < outside || stepNo - lastArrival < 3) return;
  broadphase.optimize();
  arrivals = 0;
}

void PhysicsWorld::Impl::RestStillOnes() {
  for (size_t i = 0; i < awakeBodies.size();) {
    BodyEntry& b = *awakeBodies[i];
    bool moving = b.moveTarget || stepNo - b.lastMove < kStepsToRest;
    if (b.promoted && b.kinematic && moving) {
      ++i;
      continue;
    }
    if (b.promoted && b.kinematic) Demote(b);
    b.awake = false;
    awakeBodies[i] = awakeBodies.back();
    awakeBodies.pop_back();
  }
  for (size_t i = 0; i < awakeColliders.size();) {
    ColliderEntry& c = *awakeColliders[i];
    bool lone = !c.body && c.own;
    if (lone && c.promoted && stepNo - c.lastMove < kStepsToRest) {
      ++i;
      continue;
    }
    if (lone && c.promoted) Demote(c);
    c.awake = false;
    awakeColliders[i] = awakeColliders.back();
    awakeColliders.pop_back();
  }
}

void PhysicsWorld::Impl::Promote(ColliderEntry& c) {
  if (c.promoted) return;
  c.promoted = true;
  if (!c.own || !Present(&*c.own)) return;
  RemoveObject(&*c.own);
  AddObject(&*c.own, kMoving, kMovingMask, false);
}

// Contact points remembered from before a teleport would drag and spin the
// body; its contacts are found afresh in the step.
void PhysicsWorld::Impl::ForgetContactsOfTeleported() {
  // The mark sits on Bullet's own objects, so the walk over every manifold
  // reads nothing of ours.
  for (BodyEntry* b : teleported) b->body->setUserIndex2(kTeleported);
  for (int i = 0; i < dispatcher.getNumManifolds(); ++i) {
    btPersistentManifold* pm = dispatcher.getManifoldByIndexInternal(i);
    if (pm->getBody0()->getUserIndex2() == kTeleported ||
        pm->getBody1()->getUserIndex2() == kTeleported)
      pm->clearManifold();
  }
  for (BodyEntry* b : teleported) b->body->setUserIndex2(0);
  teleported.clear();
}

void PhysicsWorld::Impl::PushPlacements() {
  TakeDirtyNodes(true);
  for (BodyEntry* b : simulated) Visit(*b);
  for (BodyEntry* bp : bodyVisits) {
    BodyEntry& b = *bp;
    b.listed = false;
    if (!b.kinematic && SettingsChanged(b)) {
      WakeCarried(b);
      ReadSettings(b);
      Configure(b);
      b.body->activate(true);
    }
    if (b.moveTarget) {
      Quat r = b.node->Rotation();
      b.motion.target = btTransform(ToBt(r), ToBt(b.target + r * b.Offset()));
      Promote(b);
      NoteMove(b);
      b.body->activate(true);
      kinematicMoves.push_back(&b);
      continue;
    }
    uint64_t v = b.node->TransformVersion();
    if (v == b.version) continue;
    if (!b.kinematic && b.rb->drivenBySimulation) {
      WriteBack(b);  // the simulation keeps the node
      continue;
    }
    b.version = v;
    // A node moved to where Bullet cannot follow: the body stays where it was.
    bool stale = false;
    btTransform t;
    if (!PlacementToPush(b.node, b.collider, "rigid body", stale, t)) {
      WakeCarried(b);
      continue;
    }
    if (stale) {
      WakeCarried(b);
      Extract(b);
      MakeRigid(b);
      BuildShape(*b.collider);
      Configure(b);
      Place(b, Placement(b.node, b.Offset()));
      Insert(b);
      b.version = b.node->TransformVersion();
      continue;
    }
    if (b.kinematic) {
      b.motion.target = t;  // Bullet moves it there in the step, with the velocity that takes
      Promote(b);
      NoteMove(b);
      b.body->activate(true);
    } else if (b.carried && CarryAlong(b, t)) {
      continue;
    } else {
      if (!OnlyParentMoved(b)) b.stillSteps = 0;  // moved by code, not carried
      Vec3 lv = FromBt(b.body->getLinearVelocity());
      Vec3 av = FromBt(b.body->getAngularVelocity());
      Place(b, t);
      b.body->setLinearVelocity(ToBt(lv));
      b.body->setAngularVelocity(ToBt(av));
      b.body->activate(true);
      teleported.push_back(&b);  // a body is visited once a step, so listed once
    }
  }
  bodyVisits.clear();
  if (!teleported.empty()) ForgetContactsOfTeleported();
  TakeDirtyNodes(false);
  for (ColliderEntry* cp : colliderVisits) {
    ColliderEntry& c = *cp;
    c.listed = false;
    if (c.body || !c.own) continue;
    uint64_t v = c.node->TransformVersion();
    if (v == c.version) continue;
    c.version = v;
    bool stale = false;
    btTransform t;
    if (!PlacementToPush(c.node, &c, "collider", stale, t)) continue;
    if (stale) {
      DropLone(c);
      BuildShape(c);
      Promote(c);
      MakeLone(c, Placement(c.node, c.offset));
      continue;
    }
    btVector3 fromMin, fromMax;
    c.own->getCollisionShape()->getAabb(c.own->getWorldTransform(), fromMin, fromMax);
    c.own->setWorldTransform(t);
    c.own->setInterpolationWorldTransform(t);
    Promote(c);
    NoteMove(c);
    world.updateSingleAabb(&*c.own);
    btVector3 toMin, toMax;
    c.own->getCollisionShape()->getAabb(t, toMin, toMax);
    // A short move wakes what is around its path at once; a jump, both ends.
    if (TestAabbAgainstAabb2(fromMin, fromMax, toMin, toMax)) {
      fromMin.setMin(toMin);
      fromMax.setMax(toMax);
      WakeAround(fromMin, fromMax);
    } else {
      WakeAround(fromMin, fromMax);
      WakeAround(toMin, toMax);
    }
  }
  colliderVisits.clear();
  // Code or a move nearby may have woken a carried body, or changed its parent's children.
  CheckCarriedGroups();
  if (!teleported.empty()) ForgetContactsOfTeleported();
}

}  // namespace platform
