#include "platform/physics/PhysicsWorld.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <utility>

#include "platform/core/Node.h"
#include "platform/core/PlacementWatch.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"

namespace platform {

namespace {

// Broadphase groups. Static colliders and kinematic bodies rest until code
// first moves their node; two resting objects never make a pair, so a track
// full of cubes lying still costs the broadphase nothing per step.
constexpr int kResting = 1 << 0;
constexpr int kMoving = 1 << 1;
constexpr int kQuery = 1 << 2;
// Marks the proxies of triggers (in no mask, so it changes no pairing): the
// search for trigger overlaps skips other pairs without touching their objects.
constexpr int kTriggerMark = 1 << 3;
constexpr int kRestingMask = kMoving | kQuery;
constexpr int kMovingMask = kResting | kMoving | kQuery;

// Unbounded rays are this long.
constexpr float kLongRay = 10000.0f;
// Faces closer than this are touching, not overlapping.
constexpr float kTouch = 1e-4f;
constexpr float kMinHalfExtent = 1e-4f;
// Steps a moved kinematic body or lone collider stays still before it rests again.
constexpr uint64_t kStepsToRest = 10;
// Stretch of a moving object's broadphase box ahead of it, in half extents.
constexpr float kPrediction = 2.0f;
// Bullet user index 2 of a body placed by code before this step.
constexpr int kTeleported = 1;
// Up to this many bodies under forces, waking looks at each instead of walking the tree.
constexpr size_t kDirectWakeLimit = 32;

btVector3 ToBt(Vec3 v) {
  return {v.x, v.y, v.z};
}
Vec3 FromBt(const btVector3& v) {
  return {v.x(), v.y(), v.z()};
}
btQuaternion ToBt(Quat q) {
  return {q.x, q.y, q.z, q.w};
}
Quat FromBt(const btQuaternion& q) {
  return {q.x(), q.y(), q.z(), q.w()};
}

float Damping(float drag) {
  // Velocity decays as exp(-drag * t).
  return drag > 0 ? 1.0f - std::exp(-drag) : 0.0f;
}

int Depth(const Node* n) {
  int d = 0;
  for (const Node* p = n->RawParent(); p; p = p->RawParent()) ++d;
  return d;
}

// Separating-axis test of two boxes, each given by its centre frame and half extents.
bool BoxesOverlap(const btTransform& ta, const btVector3& ha, const btTransform& tb,
                  const btVector3& hb) {
  const btMatrix3x3& A = ta.getBasis();
  const btMatrix3x3& B = tb.getBasis();
  float R[3][3], AR[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      R[i][j] = A.getColumn(i).dot(B.getColumn(j));
      AR[i][j] = std::fabs(R[i][j]) + 1e-6f;
    }
  btVector3 d = tb.getOrigin() - ta.getOrigin();
  float t[3] = {d.dot(A.getColumn(0)), d.dot(A.getColumn(1)), d.dot(A.getColumn(2))};
  float a[3] = {ha.x(), ha.y(), ha.z()};
  float b[3] = {hb.x(), hb.y(), hb.z()};
  for (int i = 0; i < 3; ++i) {
    float rb = b[0] * AR[i][0] + b[1] * AR[i][1] + b[2] * AR[i][2];
    if (std::fabs(t[i]) >= a[i] + rb - kTouch) return false;
  }
  for (int j = 0; j < 3; ++j) {
    float ra = a[0] * AR[0][j] + a[1] * AR[1][j] + a[2] * AR[2][j];
    float tj = t[0] * R[0][j] + t[1] * R[1][j] + t[2] * R[2][j];
    if (std::fabs(tj) >= ra + b[j] - kTouch) return false;
  }
  // Edge-edge axes; degenerate ones (parallel edges) never separate.
  for (int i = 0; i < 3; ++i) {
    int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
    for (int j = 0; j < 3; ++j) {
      int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
      float ra = a[i1] * AR[i2][j] + a[i2] * AR[i1][j];
      float rb = b[j1] * AR[i][j2] + b[j2] * AR[i][j1];
      float tl = t[i2] * R[i1][j] - t[i1] * R[i2][j];
      if (std::fabs(tl) > ra + rb) return false;
    }
  }
  return true;
}

// Ray against a box given by its centre frame; false when the ray starts inside.
bool RayHitsBox(const btVector3& from, const btVector3& dir, float maxDist, const btTransform& t,
                const btVector3& half, float& dist, btVector3& normal) {
  btVector3 o = t.invXform(from);
  btVector3 dl = t.getBasis().transpose() * dir;
  float tmin = -1e30f, tmax = 1e30f;
  int axis = -1;
  float sign = 0;
  for (int i = 0; i < 3; ++i) {
    float h = half[i];
    if (std::fabs(dl[i]) < 1e-12f) {
      if (o[i] < -h || o[i] > h) return false;
      continue;
    }
    float inv = 1.0f / dl[i];
    float t1 = (-h - o[i]) * inv;
    float t2 = (h - o[i]) * inv;
    float s = -1.0f;
    if (t1 > t2) {
      std::swap(t1, t2);
      s = 1.0f;
    }
    if (t1 > tmin) {
      tmin = t1;
      axis = i;
      sign = s;
    }
    tmax = std::min(tmax, t2);
    if (tmin > tmax) return false;
  }
  if (axis < 0 || tmin < 0 || tmin > maxDist) return false;
  dist = tmin;
  btVector3 n(0, 0, 0);
  n[axis] = sign;
  normal = t.getBasis() * n;
  return true;
}

}  // namespace

// --- entries

class BodyMotion;
struct NodeWatch;

struct PhysicsWorld::ColliderEntry {
  PhysicsWorld* world = nullptr;
  Collider* collider = nullptr;
  BoxCollider* box = nullptr;
  Node* node = nullptr;
  uint32_t serial = 0;
  bool trigger = false;
  bool promoted = false;
  BodyEntry* body = nullptr;               // set while this collider is a body's shape
  std::unique_ptr<btCollisionObject> own;  // set while it stands alone
  std::unique_ptr<btBoxShape> shape;
  Vec3 size{}, center{}, scale{};  // what the shape was built from
  Vec3 offset{};                   // box centre from the node origin, in the node's axes
  uint64_t version = 0;
  size_t slot = 0;
  uint64_t lastMove = 0;  // step of the last move while promoted
  bool awake = false;     // in the world's list of promoted objects that may rest again
  bool listed = false;    // to be looked at before the next step
  NodeWatch* watch = nullptr;
};

struct PhysicsWorld::BodyEntry {
  PhysicsWorld* world = nullptr;
  Rigidbody* rb = nullptr;
  Node* node = nullptr;
  std::unique_ptr<BodyMotion> motion;
  std::unique_ptr<btRigidBody> body;
  ColliderEntry* collider = nullptr;
  uint64_t version = 0;
  bool kinematic = false;
  bool promoted = false;
  bool queued = false;      // in the write-back list of this step
  bool moveTarget = false;  // a kinematic MovePosition waits for the next step
  Vec3 target{};
  int depth = 0;
  // Settings as last given to Bullet.
  float mass = 1, drag = 0, angularDrag = 0;
  bool gravity = true, freezeRotation = false;
  size_t slot = 0;
  uint64_t lastMove = 0;
  bool awake = false;
  bool listed = false;  // to be looked at before the next step
  NodeWatch* watch = nullptr;

  Vec3 Offset() const { return collider ? collider->offset : Vec3{}; }
};

// Kinematic bodies read their target here; Bullet reports simulated bodies that moved.
class BodyMotion : public btMotionState {
 public:
  BodyMotion(PhysicsWorld::BodyEntry* e, std::vector<PhysicsWorld::BodyEntry*>* moved)
      : entry_(e), moved_(moved) {}
  btTransform target = btTransform::getIdentity();
  void getWorldTransform(btTransform& t) const override { t = target; }
  void setWorldTransform(const btTransform& t) override {
    target = t;
    if (!entry_->queued) {
      entry_->queued = true;
      moved_->push_back(entry_);
    }
  }

 private:
  PhysicsWorld::BodyEntry* entry_;
  std::vector<PhysicsWorld::BodyEntry*>* moved_;
};

// The entries of one node; the node tells it when it moves, so that a step
// looks at what moved instead of every body and collider of the track.
struct NodeWatch final : PlacementWatch {
  std::vector<NodeWatch*>* dirtyList = nullptr;
  Node* node = nullptr;
  std::vector<PhysicsWorld::BodyEntry*> bodies;
  std::vector<PhysicsWorld::ColliderEntry*> colliders;
  bool dirty = false;

  void PlacementChanged(Node&) override {
    if (dirty) return;
    dirty = true;
    dirtyList->push_back(this);
  }
};

namespace {

struct PairState {
  uint64_t key;
  PhysicsWorld::ColliderEntry* a;
  PhysicsWorld::ColliderEntry* b;
};

struct TriggerEvent {
  Ref<Collider> a;
  Ref<Collider> b;
};

struct JointSet {
  const void* owner = nullptr;
  std::vector<PhysicsWorld::BodyEntry*> members;
  std::vector<std::unique_ptr<btTypedConstraint>> constraints;
};

void NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher,
                  const btDispatcherInfo& info) {
  auto* a = static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject);
  auto* b = static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject);
  // Triggers are found by the world itself, and nothing pushes between two
  // bodies that do not move under forces.
  if (!a->hasContactResponse() || !b->hasContactResponse()) return;
  if (a->isStaticOrKinematicObject() && b->isStaticOrKinematicObject()) return;
  btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
}

struct WakeCallback : btBroadphaseAabbCallback {
  bool process(const btBroadphaseProxy* proxy) override {
    auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
    if (!o->isStaticOrKinematicObject()) o->activate(true);
    return true;
  }
};

}  // namespace

struct PhysicsWorld::Impl {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  btEmptyShape empty;

  std::vector<std::unique_ptr<ColliderEntry>> colliders;
  std::vector<std::unique_ptr<BodyEntry>> bodies;
  std::vector<BodyEntry*> moved;  // simulated bodies Bullet moved in this step
  std::vector<BodyEntry*> kinematicMoves;
  std::vector<BodyEntry*> teleported;
  std::vector<ColliderEntry*> pending;       // waiting for the body on their node
  std::vector<PairState> overlaps, current;  // sorted by key
  std::vector<TriggerEvent> events;
  std::vector<TriggerEvent> dispatching;  // the batch being delivered
  std::vector<Ref<Component>> receivers;
  std::vector<std::unique_ptr<JointSet>> joints;
  // Promoted kinematic bodies and lone colliders; those left still go back to rest.
  std::vector<BodyEntry*> awakeBodies;
  std::vector<ColliderEntry*> awakeColliders;
  // Nodes with entries; those moved since the last step; what the next step looks at.
  std::unordered_map<const Node*, std::unique_ptr<NodeWatch>> watches;
  std::vector<NodeWatch*> dirtyNodes;
  std::vector<BodyEntry*> simulated;  // bodies under forces: their settings are read every step
  std::vector<BodyEntry*> bodyVisits;
  std::vector<BodyEntry*> putBack;  // PutNodesOnBodies' list
  std::vector<ColliderEntry*> colliderVisits;
  uint64_t stepNo = 0;
  size_t outside = 0;   // resting objects in the broadphase alone
  size_t arrivals = 0;  // resting proxies made since the tree was last rebuilt
  uint64_t lastArrival = 0;
  uint32_t nextSerial = 1;
  // Objects that arrive once the world runs may overlap anything, so they never rest.
  bool running = false;

  Impl() {
    world.setGravity(ToBt(Physics::Gravity()));
    world.setForceUpdateAllAabbs(false);
    // Tree upkeep in proportion to the moving objects, not to the whole track;
    // a batch of arrivals rebuilds the tree once instead (RebuildTreeAfterArrivals).
    broadphase.m_fupdates = 0;
    // Boxes of moving objects are stretched ahead of their motion, so a carried
    // column re-enters the tree every few steps instead of every step.
    broadphase.setVelocityPrediction(kPrediction);
    dispatcher.setNearCallback(NearCallback);
    // Room for a running level's moving parts and overlaps, so steps do not grow them.
    for (auto* v :
         {&moved, &kinematicMoves, &teleported, &awakeBodies, &bodyVisits, &simulated, &putBack})
      v->reserve(256);
    awakeColliders.reserve(256);
    colliderVisits.reserve(256);
    dirtyNodes.reserve(256);
    overlaps.reserve(256);
    current.reserve(256);
    events.reserve(64);
    dispatching.reserve(64);
    receivers.reserve(16);
  }

  // --- which entries a step looks at

  NodeWatch& WatchOf(Node* n) {
    auto& w = watches[n];
    if (!w) {
      w = std::make_unique<NodeWatch>();
      w->dirtyList = &dirtyNodes;
      w->node = n;
      n->SetPlacementWatch(w.get());
    }
    return *w;
  }
  // The node of an entry that leaves forgets the watch once it has no entries.
  void Unwatch(NodeWatch* w) {
    if (!w || !w->bodies.empty() || !w->colliders.empty()) return;
    if (w->node->GetPlacementWatch() == w) w->node->SetPlacementWatch(nullptr);
    if (w->dirty) std::erase(dirtyNodes, w);
    watches.erase(w->node);
  }
  void Watch(BodyEntry& b) {
    b.watch = &WatchOf(b.node);
    b.watch->bodies.push_back(&b);
  }
  void Watch(ColliderEntry& c) {
    c.watch = &WatchOf(c.node);
    c.watch->colliders.push_back(&c);
  }
  void Unwatch(BodyEntry& b) {
    if (b.listed) std::erase(bodyVisits, &b);
    std::erase(simulated, &b);
    if (NodeWatch* w = std::exchange(b.watch, nullptr)) {
      std::erase(w->bodies, &b);
      Unwatch(w);
    }
  }
  void Unwatch(ColliderEntry& c) {
    if (c.listed) std::erase(colliderVisits, &c);
    if (NodeWatch* w = std::exchange(c.watch, nullptr)) {
      std::erase(w->colliders, &c);
      Unwatch(w);
    }
  }
  void Visit(BodyEntry& b) {
    if (b.listed) return;
    b.listed = true;
    bodyVisits.push_back(&b);
  }
  void Visit(ColliderEntry& c) {
    if (c.listed) return;
    c.listed = true;
    colliderVisits.push_back(&c);
  }
  // Moved nodes' entries join the visits. A node whose bodies are already past
  // (moved by the write-back of a parent body) stays dirty for the next step.
  void TakeDirtyNodes(bool bodiesToo) {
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

  static btTransform Placement(const Node* n, Vec3 offset) {
    Quat r = n->Rotation();
    return btTransform(ToBt(r), ToBt(n->Position() + r * offset));
  }

  // Resting objects live in the broadphase alone, out of the world's object
  // list that Bullet walks in every step: a track of still cubes costs the step
  // nothing, while rays, pairs with moving objects and contacts still find them.
  void AddObject(btCollisionObject* o, int group, int mask, bool resting) {
    if (auto* e = static_cast<const ColliderEntry*>(o->getUserPointer()); e && e->trigger)
      group |= kTriggerMark;
    if (!resting) {
      if (auto* rb = btRigidBody::upcast(o))
        world.addRigidBody(rb, group, mask);
      else
        world.addCollisionObject(o, group, mask);
      return;
    }
    btVector3 mn, mx;
    o->getCollisionShape()->getAabb(o->getWorldTransform(), mn, mx);
    o->setWorldArrayIndex(-1);
    o->setIslandTag(-1);
    o->setCompanionId(-1);
    o->setBroadphaseHandle(broadphase.createProxy(mn, mx, o->getCollisionShape()->getShapeType(), o,
                                                  group, mask, &dispatcher));
    ++outside;
    ++arrivals;
    lastArrival = stepNo;
  }
  void RemoveObject(btCollisionObject* o) {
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

  void WakeAround(btVector3 mn, btVector3 mx) {
    if (!running) return;  // nothing sleeps before the first step
    btVector3 pad(0.05f, 0.05f, 0.05f);
    mn -= pad;
    mx += pad;
    // Only bodies under forces wake; when they are few, looking at each beats a walk of the tree.
    if (simulated.size() > kDirectWakeLimit) {
      WakeCallback cb;
      broadphase.aabbTest(mn, mx, cb);
      return;
    }
    for (BodyEntry* b : simulated) {
      const btBroadphaseProxy* p = b->body->getBroadphaseHandle();
      if (p && TestAabbAgainstAabb2(mn, mx, p->m_aabbMin, p->m_aabbMax)) b->body->activate(true);
    }
  }
  void WakeAround(const btCollisionObject* o) {
    btVector3 mn, mx;
    o->getCollisionShape()->getAabb(o->getWorldTransform(), mn, mx);
    WakeAround(mn, mx);
  }

  // --- shapes

  static void BuildShape(ColliderEntry& c) {
    Vec3 s = c.node->LossyScale();
    Vec3 half = Vec3::Scale(c.box->size, s) * 0.5f;
    for (int i = 0; i < 3; ++i) half[i] = std::max(std::fabs(half[i]), kMinHalfExtent);
    c.shape = std::make_unique<btBoxShape>(ToBt(half));
    c.size = c.box->size;
    c.center = c.box->center;
    c.scale = s;
    c.offset = Vec3::Scale(c.box->center, s);
  }
  static bool ShapeStale(const ColliderEntry& c) {
    // Re-parenting leaves rounding in the scale; only a real change rebuilds.
    Vec3 s = c.node->LossyScale();
    for (int i = 0; i < 3; ++i)
      if (std::fabs(s[i] - c.scale[i]) > 1e-5f * std::max(1.0f, std::fabs(c.scale[i]))) return true;
    return c.box->size != c.size || c.box->center != c.center;
  }

  // --- lone colliders

  static int LoneFlags(const ColliderEntry& c) {
    return btCollisionObject::CF_STATIC_OBJECT |
           (c.trigger ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0);
  }

  void MakeLone(ColliderEntry& c, const btTransform& at) {
    c.own = std::make_unique<btCollisionObject>();
    c.own->setCollisionShape(c.shape.get());
    c.own->setWorldTransform(at);
    c.own->setInterpolationWorldTransform(at);
    c.own->setCollisionFlags(LoneFlags(c));
    c.own->setUserPointer(&c);
    AddObject(c.own.get(), c.promoted ? kMoving : kResting, c.promoted ? kMovingMask : kRestingMask,
              !c.promoted);
    // Only bodies moving under forces need the narrow phase.
    c.own->forceActivationState(ISLAND_SLEEPING);
    WakeAround(c.own.get());
    if (c.promoted) NoteMove(c);
  }

  void NoteMove(ColliderEntry& c) {
    c.lastMove = stepNo;
    if (!c.awake) {
      c.awake = true;
      awakeColliders.push_back(&c);
    }
  }
  void NoteMove(BodyEntry& b) {
    b.lastMove = stepNo;
    if (!b.awake) {
      b.awake = true;
      awakeBodies.push_back(&b);
    }
  }

  void DropLone(ColliderEntry& c) {
    if (!c.own) return;
    WakeAround(c.own.get());
    RemoveObject(c.own.get());
    c.own.reset();
  }

  // --- bodies

  void Configure(BodyEntry& b) {
    btRigidBody* body = b.body.get();
    btCollisionShape* shape = b.collider ? static_cast<btCollisionShape*>(b.collider->shape.get())
                                         : static_cast<btCollisionShape*>(&empty);
    body->setCollisionShape(shape);
    body->setUserPointer(b.collider);
    if (b.kinematic) {
      body->setMassProps(0, btVector3(0, 0, 0));
    } else {
      float m = std::max(b.mass, 1e-4f);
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
    body->setFlags(body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    body->setGravity(b.gravity ? ToBt(Physics::Gravity()) : btVector3(0, 0, 0));
    float af = b.freezeRotation ? 0.0f : 1.0f;
    body->setAngularFactor(btVector3(af, af, af));
    if (b.freezeRotation) body->setAngularVelocity(btVector3(0, 0, 0));
  }

  void ReadSettings(BodyEntry& b) {
    const Rigidbody* rb = b.rb;
    b.mass = rb->mass;
    b.drag = rb->drag;
    b.angularDrag = rb->angularDrag;
    b.gravity = rb->useGravity;
    b.freezeRotation = rb->freezeRotation;
  }
  static bool SettingsChanged(const BodyEntry& b) {
    const Rigidbody* rb = b.rb;
    return rb->mass != b.mass || rb->drag != b.drag || rb->angularDrag != b.angularDrag ||
           rb->useGravity != b.gravity || rb->freezeRotation != b.freezeRotation;
  }

  void Insert(BodyEntry& b, bool wake = true) {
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

  void Extract(BodyEntry& b) {
    if (!b.body->getBroadphaseHandle()) return;
    WakeAround(b.body.get());
    RemoveObject(b.body.get());
  }

  // Puts the body at a placement without a jump in velocity.
  static void Place(BodyEntry& b, const btTransform& t) {
    b.body->setCenterOfMassTransform(t);
    b.body->setInterpolationWorldTransform(t);
    b.motion->target = t;
  }

  void Promote(BodyEntry& b) {
    if (b.promoted) return;
    bool inWorld = b.body->getBroadphaseHandle() != nullptr;
    if (inWorld) Extract(b);
    b.promoted = true;
    Configure(b);
    if (inWorld) Insert(b);
  }
  // Back to rest: a kinematic body that stayed still is static to Bullet again
  // and, like a lone collider at rest, no longer pairs with other resting objects
  // (their overlaps carry on, see FindTriggerEnters). Nothing moved, so nothing wakes.
  void Demote(BodyEntry& b) {
    b.promoted = false;
    if (b.collider) b.collider->promoted = false;
    if (!b.body->getBroadphaseHandle()) return;
    RemoveObject(b.body.get());
    b.body->setLinearVelocity(btVector3(0, 0, 0));
    b.body->setAngularVelocity(btVector3(0, 0, 0));
    Configure(b);
    Insert(b, false);
  }
  void Demote(ColliderEntry& c) {
    c.promoted = false;
    if (!c.own || !c.own->getBroadphaseHandle()) return;
    RemoveObject(c.own.get());
    AddObject(c.own.get(), kResting, kRestingMask, true);
  }
  // Proxies join Bullet's tree of still objects one by one, two steps after
  // they arrive; a track laid out in a row makes a deep tree that rays and moving
  // objects then walk. A batch of arrivals rebuilds it balanced, once.
  void RebuildTreeAfterArrivals() {
    if (arrivals < 64 || arrivals * 8 < outside || stepNo - lastArrival < 3) return;
    broadphase.optimize();
    arrivals = 0;
  }

  void RestStillOnes() {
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
  static bool Resting(const ColliderEntry* e) {
    if (e->body) return e->body->kinematic && !e->body->promoted;
    return e->own && !e->promoted;
  }

  void Promote(ColliderEntry& c) {
    if (c.promoted) return;
    c.promoted = true;
    if (!c.own || !c.own->getBroadphaseHandle()) return;
    RemoveObject(c.own.get());
    AddObject(c.own.get(), kMoving, kMovingMask, false);
  }

  // Node placement from a simulated body.
  static void WriteBack(BodyEntry& b) {
    const btTransform& t = b.body->getWorldTransform();
    Quat r = FromBt(t.getRotation()).Normalized();
    if (!b.freezeRotation) b.node->SetRotation(r);
    Quat nr = b.freezeRotation ? b.node->Rotation() : r;
    b.node->SetPosition(FromBt(t.getOrigin()) - nr * b.Offset());
    b.version = b.node->TransformVersion();
  }

  void Bind(BodyEntry& b, ColliderEntry& c, bool nodeAlive) {
    Extract(b);
    btTransform at = b.body->getWorldTransform();
    if (c.own) {
      DropLone(c);
    }
    b.collider = &c;
    c.body = &b;
    b.promoted = b.promoted || c.promoted;
    Configure(b);
    if (nodeAlive)
      Place(b, Placement(b.node, c.offset));
    else
      Place(b, at);
    Insert(b);
    if (nodeAlive) b.version = b.node->TransformVersion();
  }

  void Unbind(BodyEntry& b, bool nodeAlive) {
    Extract(b);
    ColliderEntry* c = b.collider;
    btTransform at = b.body->getWorldTransform();
    b.collider = nullptr;
    if (c) c->body = nullptr;
    Configure(b);
    if (nodeAlive)
      Place(b, Placement(b.node, {}));
    else
      Place(b, at);
    Insert(b);
  }

  void Dissolve(JointSet& set) {
    for (auto& c : set.constraints) world.removeConstraint(c.get());
    set.constraints.clear();
    for (size_t i = 0; i < set.members.size(); ++i)
      for (size_t j = 0; j < set.members.size(); ++j)
        if (i != j)
          set.members[i]->body->setIgnoreCollisionCheck(set.members[j]->body.get(), false);
    for (BodyEntry* m : set.members) m->body->activate(true);
    set.members.clear();
  }

  void DissolveJointsOf(const BodyEntry* b) {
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

  // Colliders whose body did not come stand alone after all.
  void FlushPending() {
    for (ColliderEntry* c : pending)
      if (!c->body && !c->own) MakeLone(*c, Placement(c->node, c->offset));
    pending.clear();
  }

  // --- the step

  // Contact points remembered from before a teleport would drag and spin the
  // body; its contacts are found afresh in the step.
  void ForgetContactsOfTeleported() {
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

  void PushPlacements() {
    TakeDirtyNodes(true);
    for (BodyEntry* b : simulated) Visit(*b);
    for (BodyEntry* bp : bodyVisits) {
      BodyEntry& b = *bp;
      b.listed = false;
      if (!b.kinematic && SettingsChanged(b)) {
        ReadSettings(b);
        Configure(b);
        b.body->activate(true);
      }
      if (b.moveTarget) {
        Quat r = b.node->Rotation();
        b.motion->target = btTransform(ToBt(r), ToBt(b.target + r * b.Offset()));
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
      if (b.collider && ShapeStale(*b.collider)) {
        Extract(b);
        BuildShape(*b.collider);
        Configure(b);
        Place(b, Placement(b.node, b.Offset()));
        Insert(b);
        b.version = b.node->TransformVersion();
        continue;
      }
      btTransform t = Placement(b.node, b.Offset());
      if (b.kinematic) {
        b.motion->target = t;  // Bullet moves it there in the step, with the velocity that takes
        Promote(b);
        NoteMove(b);
        b.body->activate(true);
      } else {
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
      if (ShapeStale(c)) {
        DropLone(c);
        BuildShape(c);
        Promote(c);
        MakeLone(c, Placement(c.node, c.offset));
        continue;
      }
      btVector3 fromMin, fromMax;
      c.own->getCollisionShape()->getAabb(c.own->getWorldTransform(), fromMin, fromMax);
      btTransform t = Placement(c.node, c.offset);
      c.own->setWorldTransform(t);
      c.own->setInterpolationWorldTransform(t);
      Promote(c);
      NoteMove(c);
      world.updateSingleAabb(c.own.get());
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
  }

  // Parents before children, otherwise in list order. An insertion sort: the
  // lists are short, and std::stable_sort takes a buffer from the heap.
  static void SortByDepth(std::vector<BodyEntry*>& list) {
    for (BodyEntry* b : list) b->depth = Depth(b->node);
    for (size_t i = 1; i < list.size(); ++i) {
      BodyEntry* b = list[i];
      size_t j = i;
      for (; j > 0 && b->depth < list[j - 1]->depth; --j) list[j] = list[j - 1];
      list[j] = b;
    }
  }

  void WriteBackMoved() {
    SortByDepth(moved);
    for (BodyEntry* b : moved) {
      b->queued = false;
      if (!b->kinematic) WriteBack(*b);
    }
    moved.clear();
    for (BodyEntry* b : kinematicMoves) {
      b->moveTarget = false;
      const btTransform& t = b->body->getWorldTransform();
      b->node->SetPosition(FromBt(t.getOrigin()) - b->node->Rotation() * b->Offset());
      b->version = b->node->TransformVersion();
    }
    kinematicMoves.clear();
  }

  void FindTriggerEnters() {
    current.clear();
    btBroadphasePairArray& pairs = broadphase.getOverlappingPairCache()->getOverlappingPairArray();
    for (int i = 0; i < pairs.size(); ++i) {
      const btBroadphaseProxy* pa = pairs[i].m_pProxy0;
      const btBroadphaseProxy* pb = pairs[i].m_pProxy1;
      if (!((pa->m_collisionFilterGroup | pb->m_collisionFilterGroup) & kTriggerMark)) continue;
      auto* oa = static_cast<btCollisionObject*>(pa->m_clientObject);
      auto* ob = static_cast<btCollisionObject*>(pb->m_clientObject);
      auto* ea = static_cast<ColliderEntry*>(oa->getUserPointer());
      auto* eb = static_cast<ColliderEntry*>(ob->getUserPointer());
      if (!ea || !eb || (!ea->trigger && !eb->trigger) || ea->node == eb->node) continue;
      if (!BoxesOverlap(oa->getWorldTransform(), ea->shape->getHalfExtentsWithMargin(),
                        ob->getWorldTransform(), eb->shape->getHalfExtentsWithMargin()))
        continue;
      if (ea->serial > eb->serial) std::swap(ea, eb);
      current.push_back({(uint64_t(ea->serial) << 32) | eb->serial, ea, eb});
    }
    // Two resting objects make no broadphase pair, yet neither has moved since
    // they last overlapped: their overlap goes on.
    for (const PairState& p : overlaps)
      if (Resting(p.a) && Resting(p.b) && (p.a->trigger || p.b->trigger)) current.push_back(p);
    std::sort(current.begin(), current.end(),
              [](const PairState& x, const PairState& y) { return x.key < y.key; });
    current.erase(
        std::unique(current.begin(), current.end(),
                    [](const PairState& x, const PairState& y) { return x.key == y.key; }),
        current.end());
    // Pairs overlapping now and not after the last step have just entered.
    size_t j = 0;
    for (const PairState& p : current) {
      while (j < overlaps.size() && overlaps[j].key < p.key) ++j;
      if (j < overlaps.size() && overlaps[j].key == p.key) continue;
      events.push_back({Ref<Collider>(p.a->collider), Ref<Collider>(p.b->collider)});
    }
    overlaps.swap(current);
  }
};

// --- PhysicsWorld

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>()) {}

PhysicsWorld::~PhysicsWorld() {
  Impl& m = *impl_;
  for (auto& set : m.joints) m.Dissolve(*set);
  m.joints.clear();
  // Components still here live on nodes that moved to another scene (kept
  // across loads); they go on in that scene's world.
  std::vector<Rigidbody*> movedBodies;
  std::vector<Collider*> movedColliders;
  for (auto& [node, watch] : m.watches)
    if (watch->node->GetPlacementWatch() == watch.get()) watch->node->SetPlacementWatch(nullptr);
  m.watches.clear();
  m.dirtyNodes.clear();
  for (auto& b : m.bodies) {
    m.RemoveObject(b->body.get());
    b->rb->SetHostHandle(nullptr);
    movedBodies.push_back(b->rb);
  }
  for (auto& c : m.colliders) {
    if (c->own) m.RemoveObject(c->own.get());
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
  m.world.stepSimulation(dt, 0);  // exactly one step of dt
  m.WriteBackMoved();
  m.FindTriggerEnters();
  m.RestStillOnes();
  m.RebuildTreeAfterArrivals();
  ++m.stepNo;
}

void PhysicsWorld::StepSimulationOnly(float dt) {
  impl_->world.stepSimulation(dt, 0);
}

void PhysicsWorld::DispatchContacts() {
  if (impl_->events.empty()) return;
  // Handlers may disable colliders, load scenes or end this world: work from a copy.
  // The two buffers keep their capacity, so a steady game allocates nothing here.
  std::vector<TriggerEvent>& batch = impl_->dispatching;
  batch.clear();
  batch.swap(impl_->events);
  std::vector<Ref<Component>>& comps = impl_->receivers;
  auto deliver = [&comps](Collider* to, Collider* other) {
    comps.clear();
    for (const auto& c : to->GetNode()->Components()) comps.emplace_back(c.get());
    Ref<Collider> otherRef(other);
    for (auto& r : comps) {
      Component* c = r.Get();
      Collider* o = otherRef.Get();
      if (!o) return;
      if (c && c->IsActiveAndEnabled()) c->OnTriggerEnter(*o);
    }
  };
  for (TriggerEvent& e : batch) {
    if (Collider* a = e.a.Get())
      if (Collider* b = e.b.Get()) deliver(a, b);
    if (Collider* b = e.b.Get())
      if (Collider* a = e.a.Get()) deliver(b, a);
  }
}

size_t PhysicsWorld::BodyCount() const {
  return static_cast<size_t>(impl_->world.getNumCollisionObjects()) + impl_->outside;
}

// --- registration

void PhysicsWorld::AddCollider(Collider* c) {
  if (c->HostHandle()) return;
  auto* box = dynamic_cast<BoxCollider*>(c);
  if (!box) return;
  Impl& m = *impl_;
  auto e = std::make_unique<ColliderEntry>();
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
  if (auto* rb = ce.node->GetComponent<Rigidbody>()) {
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
  Impl& m = *impl_;
  auto e = std::make_unique<BodyEntry>();
  BodyEntry& be = *e;
  be.world = this;
  be.rb = rb;
  be.node = rb->GetNode();
  be.kinematic = rb->IsKinematic();
  be.promoted = m.running;
  m.ReadSettings(be);
  be.motion = std::make_unique<BodyMotion>(&be, &m.moved);
  be.motion->target = Impl::Placement(be.node, {});
  btRigidBody::btRigidBodyConstructionInfo info(1, be.motion.get(), &m.empty);
  be.body = std::make_unique<btRigidBody>(info);
  be.body->setSleepingThresholds(0.2f, 0.2f);
  // The first collider on the node without a body becomes its shape.
  for (const auto& comp : be.node->Components()) {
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
  m.Configure(be);
  Impl::Place(be, Impl::Placement(be.node, be.Offset()));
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
  m.Insert(be);
}

void PhysicsWorld::RemoveBody(Rigidbody* rb, bool /*nodeAlive*/) {
  auto* e = static_cast<BodyEntry*>(rb->HostHandle());
  if (!e || e->world != this) return;
  Impl& m = *impl_;
  m.DissolveJointsOf(e);
  if (!e->kinematic) {
    rb->pendingVelocity = FromBt(e->body->getLinearVelocity());
    rb->pendingAngular = FromBt(e->body->getAngularVelocity());
  }
  btTransform at = e->body->getWorldTransform();
  m.Extract(*e);
  std::erase(m.awakeBodies, e);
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
  btCollisionObject* o =
      e->body ? static_cast<btCollisionObject*>(e->body->body.get()) : e->own.get();
  if (btBroadphaseProxy* p = o ? o->getBroadphaseHandle() : nullptr)
    p->m_collisionFilterGroup = trigger ? (p->m_collisionFilterGroup | kTriggerMark)
                                        : (p->m_collisionFilterGroup & ~kTriggerMark);
  if (e->body) {
    impl_->Configure(*e->body);
    e->body->body->activate(true);
  } else if (e->own) {
    e->own->setCollisionFlags(Impl::LoneFlags(*e));
  }
}

void PhysicsWorld::SetKinematic(Rigidbody* rb, bool kinematic) {
  auto* e = static_cast<BodyEntry*>(rb->HostHandle());
  if (!e || e->world != this || e->kinematic == kinematic) return;
  Impl& m = *impl_;
  m.Extract(*e);
  e->kinematic = kinematic;
  std::erase(m.simulated, e);
  if (!kinematic) m.simulated.push_back(e);
  m.ReadSettings(*e);
  m.Configure(*e);
  // Either way the body starts at rest where its node is.
  Impl::Place(*e, Impl::Placement(e->node, e->Offset()));
  e->body->setLinearVelocity(btVector3(0, 0, 0));
  e->body->setAngularVelocity(btVector3(0, 0, 0));
  e->body->clearForces();
  e->moveTarget = false;
  m.Insert(*e);
  e->version = e->node->TransformVersion();
}

// --- bodies

Vec3 PhysicsWorld::Velocity(const Rigidbody* rb) const {
  auto* e = static_cast<const BodyEntry*>(rb->HostHandle());
  return e ? FromBt(e->body->getLinearVelocity()) : rb->pendingVelocity;
}

void PhysicsWorld::SetVelocity(Rigidbody* rb, Vec3 v) {
  auto* e = static_cast<BodyEntry*>(rb->HostHandle());
  if (!e || e->kinematic) return;
  e->body->setLinearVelocity(ToBt(v));
  e->body->activate(true);
}

Vec3 PhysicsWorld::AngularVelocity(const Rigidbody* rb) const {
  auto* e = static_cast<const BodyEntry*>(rb->HostHandle());
  return e ? FromBt(e->body->getAngularVelocity()) : rb->pendingAngular;
}

void PhysicsWorld::SetAngularVelocity(Rigidbody* rb, Vec3 w) {
  auto* e = static_cast<BodyEntry*>(rb->HostHandle());
  if (!e || e->kinematic || e->freezeRotation) return;
  e->body->setAngularVelocity(ToBt(w));
  e->body->activate(true);
}

void PhysicsWorld::AddForce(Rigidbody* rb, Vec3 f, ForceMode mode) {
  auto* e = static_cast<BodyEntry*>(rb->HostHandle());
  if (!e || e->kinematic) return;
  btRigidBody* body = e->body.get();
  float m = std::max(e->mass, 1e-4f);
  switch (mode) {
    case ForceMode::VelocityChange:
      body->setLinearVelocity(body->getLinearVelocity() + ToBt(f));
      break;
    case ForceMode::Impulse:
      body->setLinearVelocity(body->getLinearVelocity() + ToBt(f / m));
      break;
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
  if (!e) return;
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
  ReleaseJoints(owner);
  auto set = std::make_unique<JointSet>();
  set->owner = owner;
  auto entryOf = [this](Rigidbody* rb) -> BodyEntry* {
    auto* e = rb ? static_cast<BodyEntry*>(rb->HostHandle()) : nullptr;
    return e && e->world == this ? e : nullptr;
  };
  for (Rigidbody* rb : members)
    if (BodyEntry* e = entryOf(rb))
      if (std::find(set->members.begin(), set->members.end(), e) == set->members.end())
        set->members.push_back(e);
  for (BodyEntry* x : set->members)
    for (BodyEntry* y : set->members)
      if (x != y) x->body->setIgnoreCollisionCheck(y->body.get(), true);
  for (const PhysicsJointDef& d : defs) {
    BodyEntry* a = entryOf(d.a);
    BodyEntry* b = entryOf(d.b);
    if (!a || !b || a == b) continue;
    if (std::find(set->members.begin(), set->members.end(), a) == set->members.end() ||
        std::find(set->members.begin(), set->members.end(), b) == set->members.end())
      continue;
    btVector3 p = ToBt(d.worldPivot);
    btVector3 pa = a->body->getCenterOfMassTransform().inverse() * p;
    btVector3 pb = b->body->getCenterOfMassTransform().inverse() * p;
    auto c = std::make_unique<btPoint2PointConstraint>(*a->body, *b->body, pa, pb);
    m.world.addConstraint(c.get(), true);
    set->constraints.push_back(std::move(c));
  }
  for (BodyEntry* x : set->members) x->body->activate(true);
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
  std::vector<BodyEntry*>& es = impl_->putBack;
  es.clear();
  for (Rigidbody* rb : list) {
    auto* e = rb ? static_cast<BodyEntry*>(rb->HostHandle()) : nullptr;
    if (e && e->world == this && !e->kinematic) es.push_back(e);
  }
  Impl::SortByDepth(es);
  for (BodyEntry* e : es)
    if (e->node->TransformVersion() != e->version) Impl::WriteBack(*e);
}

size_t PhysicsWorld::JointCount() const {
  size_t n = 0;
  for (const auto& s : impl_->joints) n += s->constraints.size();
  return n;
}

// --- queries

namespace {

struct RayCallback : btBroadphaseRayCallback {
  btVector3 from, dir;
  unsigned layerMask = 0;
  bool found = false;
  float best = 0;
  btVector3 normal{0, 0, 0};
  const PhysicsWorld::ColliderEntry* hit = nullptr;

  bool process(const btBroadphaseProxy* proxy) override;
};

}  // namespace

bool RayCallback::process(const btBroadphaseProxy* proxy) {
  // Two-way filter: the ray's group in the object's mask and the object in the ray's.
  if (!(proxy->m_collisionFilterMask & kQuery) ||
      !(proxy->m_collisionFilterGroup & (kResting | kMoving)))
    return true;
  auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
  auto* e = static_cast<const PhysicsWorld::ColliderEntry*>(o->getUserPointer());
  if (!e) return true;
  int layer = e->node->Layer();
  if (layer < 0 || layer >= 32 || !((layerMask >> layer) & 1u)) return true;
  float d;
  btVector3 n;
  if (!RayHitsBox(from, dir, m_lambda_max, o->getWorldTransform(),
                  e->shape->getHalfExtentsWithMargin(), d, n))
    return true;
  if (found && (d > best || (d == best && e->serial > hit->serial))) return true;
  found = true;
  best = d;
  normal = n;
  hit = e;
  m_lambda_max = d;
  return true;
}

bool PhysicsWorld::Raycast(Vec3 origin, Vec3 direction, RaycastHit& out, float maxDistance,
                           unsigned layerMask) const {
  float len = direction.Length();
  if (!(len > 1e-12f) || !(maxDistance >= 0)) return false;
  float far = std::min(maxDistance, kLongRay);
  Vec3 d = direction / len;
  impl_->FlushPending();
  RayCallback cb;
  cb.from = ToBt(origin);
  cb.dir = ToBt(d);
  cb.layerMask = layerMask;
  for (int i = 0; i < 3; ++i) {
    cb.m_rayDirectionInverse[i] = cb.dir[i] == 0.0f ? BT_LARGE_FLOAT : 1.0f / cb.dir[i];
    cb.m_signs[i] = cb.m_rayDirectionInverse[i] < 0.0f;
  }
  cb.m_lambda_max = far;
  impl_->broadphase.rayTest(cb.from, cb.from + cb.dir * far, cb);
  if (!cb.found) return false;
  out.node = cb.hit->node;
  out.collider = cb.hit->collider;
  out.distance = cb.best;
  out.point = origin + d * cb.best;
  out.normal = FromBt(cb.normal);
  return true;
}

}  // namespace platform
