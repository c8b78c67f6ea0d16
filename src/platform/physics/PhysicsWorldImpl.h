// The inside of the physics world, shared by its sources (not part of its
// interface): the entries kept for colliders and bodies, what Bullet is told
// about them, and the world's private state. Each source works on one concern:
//   PhysicsWorld.cpp     the facade: making and ending the world, the step, registration
//   PhysicsBodies.cpp    shapes, bodies, joints and their write-back to nodes
//   PhysicsResting.cpp   resting objects, moved nodes and broadphase upkeep
//   PhysicsTriggers.cpp  trigger overlaps and their notifications
//   PhysicsQueries.cpp   ray casts
//   PhysicsCarried.cpp   bodies at rest carried by a moving parent
#pragma once

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <vector>

#include "platform/core/Node.h"
#include "platform/core/PlacementWatch.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"

namespace platform {

class BoxCollider;

namespace bullet {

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

// Placements and sizes handed to Bullet stay finite and within this distance:
// past it float arithmetic in the broadphase breaks down (and infinities
// corrupt its tree). Anything else is refused with an error.
constexpr float kMaxCoordinate = 1e6f;

// Steps a moved kinematic body or lone collider stays still before it rests again.
constexpr uint64_t kStepsToRest = 10;

// Stretch of a moving object's broadphase box ahead of it, in half extents.
constexpr float kPrediction = 2.0f;

// Bullet user index 2 of a body placed by code before this step.
constexpr int kTeleported = 1;

// Up to this many bodies under forces, waking looks at each instead of walking the tree.
constexpr size_t kDirectWakeLimit = 32;

// A simulated body below its sleeping thresholds for this many steps is still;
// siblings all still sleep while their parent carries them.
constexpr uint32_t kStepsToCarry = 10;
// Contact points nearer than this count as touching; a change of the deepest
// one by more than kSupportChange means what a carried group stands on changed.
constexpr float kTouching = 0.01f;
constexpr float kSupportChange = 0.005f;

inline btVector3 ToBt(Vec3 v) {
  return {v.x, v.y, v.z};
}
inline Vec3 FromBt(const btVector3& v) {
  return {v.x(), v.y(), v.z()};
}
inline btQuaternion ToBt(Quat q) {
  return {q.x, q.y, q.z, q.w};
}
inline Quat FromBt(const btQuaternion& q) {
  return {q.x(), q.y(), q.z(), q.w()};
}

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

}  // namespace bullet

struct NodeWatch;

// Kinematic bodies read their target here; Bullet reports simulated bodies that moved.
class BodyMotion : public btMotionState {
 public:
  void Bind(PhysicsWorld::BodyEntry* e, std::vector<PhysicsWorld::BodyEntry*>* moved) {
    entry_ = e;
    moved_ = moved;
  }
  btTransform target = btTransform::getIdentity();
  void getWorldTransform(btTransform& t) const override { t = target; }
  void setWorldTransform(const btTransform& t) override;

 private:
  PhysicsWorld::BodyEntry* entry_ = nullptr;
  std::vector<PhysicsWorld::BodyEntry*>* moved_ = nullptr;
};

struct PhysicsWorld::ColliderEntry {
  PhysicsWorld* world = nullptr;
  Collider* collider = nullptr;
  BoxCollider* box = nullptr;
  Node* node = nullptr;
  uint32_t serial = 0;
  bool trigger = false;
  bool promoted = false;
  BodyEntry* body = nullptr;  // set while this collider is a body's shape
  // Set while it stands alone (or stands in for its body), held here: one
  // block less for each cube of a long track.
  std::optional<btCollisionObject> own;
  std::optional<btBoxShape> shape;  // held here, one block less per collider
  Vec3 size{}, center{}, scale{};   // what the shape was built from
  // The shape's half extents as Bullet reads them, and the balls inside and
  // around the box: the trigger search reads them for every pair, every step.
  btVector3 half{0, 0, 0};
  float innerRadius = 0, outerRadius = 0;
  Vec3 offset{};  // box centre from the node origin, in the node's axes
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
  BodyMotion motion;  // held here, so a body is one block less to make
  // Unset while a kinematic body that never moved rests with its collider's
  // own object standing in for it (StandIn), or waits for its collider: most
  // of a long track's cubes never need the 744 bytes of a btRigidBody.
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
  size_t arrivalSlot = 0;  // place plus one kept in the arrival queue (ReserveArrival)
  // Rest: the node's local placement after the last step, steps it has been
  // still, and while carried asleep by its parent, its group (also Bullet's user
  // index) and what it touched outside the group when it fell asleep
  // (touchAny, touchFirm: whether, as its group was being formed, it touched
  // anything, and anything outside the groups forming in that step).
  const Node* restParent = nullptr;
  Vec3 restLocalPosition{};
  Quat restLocalRotation{};
  uint32_t stillSteps = 0;
  int carried = 0;
  bool supportTouch = false, touchNow = false, touchAny = false, touchFirm = false;
  float supportDepth = 0, depthNow = 0;

  Vec3 Offset() const { return collider ? collider->offset : Vec3{}; }
};

inline void BodyMotion::setWorldTransform(const btTransform& t) {
  target = t;
  if (!entry_->queued) {
    entry_->queued = true;
    moved_->push_back(entry_);
  }
}

namespace bullet {

// The entries on one node, in order. Nearly every node holds one collider and
// at most one body: those stay inside, so a long track's nodes take no lists
// of their own from the heap.
template <class T>
class EntryList {
 public:
  T* const* begin() const { return size_ <= kInside ? inside_ : more_.data(); }
  T* const* end() const { return begin() + size_; }
  bool empty() const { return size_ == 0; }
  size_t size() const { return size_; }
  void push_back(T* t) {
    if (size_ < kInside) {
      inside_[size_++] = t;
      return;
    }
    if (size_ == kInside) more_.assign(inside_, inside_ + kInside);
    more_.push_back(t);
    ++size_;
  }
  void erase(const T* t) {
    T** at = const_cast<T**>(begin());
    size_t kept = 0;
    for (size_t i = 0; i < size_; ++i)
      if (at[i] != t) at[kept++] = at[i];
    if (kept == size_) return;
    if (size_ > kInside) {
      more_.resize(kept);
      if (kept <= kInside) std::copy(more_.begin(), more_.end(), inside_);
    }
    size_ = kept;
  }

 private:
  static constexpr size_t kInside = 2;
  T* inside_[kInside] = {};
  std::vector<T*> more_;
  size_t size_ = 0;
};

}  // namespace bullet

// The entries of one node; the node tells it when it moves, so that a step
// looks at what moved instead of every body and collider of the track. The
// node holds it among its placement watches, so finding a node's entries
// costs a look along that short chain.
struct NodeWatch final : PlacementWatch {
  std::vector<NodeWatch*>* dirtyList = nullptr;
  Node* node = nullptr;  // nullptr while the watch waits in the pool
  bullet::EntryList<PhysicsWorld::BodyEntry> bodies;
  bullet::EntryList<PhysicsWorld::ColliderEntry> colliders;
  bool dirty = false;

  void Own(const void* owner) { SetOwner(owner); }
  void PlacementChanged(Node&) override {
    if (dirty) return;
    dirty = true;
    dirtyList->push_back(this);
  }
};

// Bullet's default pools (4,096 contact manifolds and pair algorithms, filled
// at the start) are far above a level's needs (the largest shipped level
// peaks under 200 of each); past a pool Bullet takes the heap, so smaller
// pools cost a world less to make and change nothing else.
inline btDefaultCollisionConstructionInfo PoolSizes() {
  btDefaultCollisionConstructionInfo info;
  info.m_defaultMaxPersistentManifoldPoolSize = 512;
  info.m_defaultMaxCollisionAlgorithmPoolSize = 512;
  return info;
}

namespace bullet {

// The broadphase's pairs with a trigger among them, kept from its pair events
// (a pair counts when either proxy carries kTriggerMark as it is made), so
// that the trigger search reads those alone, not every pair of the world.
struct TriggerPairs final : btOverlappingPairCallback {
  std::vector<std::pair<btBroadphaseProxy*, btBroadphaseProxy*>> pairs;

  static bool Marked(const btBroadphaseProxy* a, const btBroadphaseProxy* b) {
    return ((a->m_collisionFilterGroup | b->m_collisionFilterGroup) & kTriggerMark) != 0;
  }
  btBroadphasePair* addOverlappingPair(btBroadphaseProxy* a, btBroadphaseProxy* b) override {
    if (Marked(a, b)) pairs.emplace_back(a, b);
    return nullptr;
  }
  void* removeOverlappingPair(btBroadphaseProxy* a, btBroadphaseProxy* b, btDispatcher*) override {
    if (!Marked(a, b)) return nullptr;
    for (size_t i = 0; i < pairs.size(); ++i)
      if ((pairs[i].first == a && pairs[i].second == b) ||
          (pairs[i].first == b && pairs[i].second == a)) {
        pairs[i] = pairs.back();
        pairs.pop_back();
        break;
      }
    return nullptr;
  }
  // The pair cache removes a proxy's pairs one by one, through the call above.
  void removeOverlappingPairsContainingProxy(btBroadphaseProxy*, btDispatcher*) override {}
  // After a proxy's mark changed in place: the list read again from the cache.
  void Reread(btOverlappingPairCache& cache) {
    pairs.clear();
    btBroadphasePairArray& all = cache.getOverlappingPairArray();
    for (int i = 0; i < all.size(); ++i)
      if (Marked(all[i].m_pProxy0, all[i].m_pProxy1))
        pairs.emplace_back(all[i].m_pProxy0, all[i].m_pProxy1);
  }
};

// Siblings under one parent asleep together: Bullet neither collides nor solves
// them against each other, and they move exactly with the parent.
struct CarriedGroup {
  int id = 0;
  const Node* parent = nullptr;
  std::vector<PhysicsWorld::BodyEntry*> members;

  // An empty slot, its storage kept for the next group.
  void Clear() {
    members.clear();
    id = 0;
    parent = nullptr;
  }
};

}  // namespace bullet

namespace bullet {

// Asks the system to map the pages of a block about to be filled in one go
// instead of one fault each (on Linux; elsewhere, or where the system cannot,
// the pages come as they are touched). The block's contents are untouched.
void Prefault(void* block, size_t bytes);

// Entries made in blocks, their places reused: a long track's thousands of
// cubes take a few blocks instead of two heap blocks each. Freed through the
// entry lists' deleter; the pool outlives every entry it made.
template <class T>
class EntryPool {
 public:
  struct Delete {
    EntryPool* pool = nullptr;
    void operator()(T* t) const { pool->Free(t); }
  };
  using Ptr = std::unique_ptr<T, Delete>;

  EntryPool() = default;
  EntryPool(const EntryPool&) = delete;
  EntryPool& operator=(const EntryPool&) = delete;

  Ptr Make() {
    if (free_.empty()) {
      // Left unwritten (not value-initialised); its pages mapped in one go.
      auto& block = blocks_.emplace_back(new Slot[kBlock]);
      Prefault(block.get(), sizeof(Slot) * kBlock);
      // Handed out from the front of the block.
      for (size_t i = kBlock; i-- > 0;) free_.push_back(reinterpret_cast<T*>(block[i].bytes));
    }
    T* at = free_.back();
    free_.pop_back();
    return Ptr(new (at) T(), Delete{this});
  }

 private:
  static constexpr size_t kBlock = 256;
  struct Slot {
    alignas(T) unsigned char bytes[sizeof(T)];
  };
  void Free(T* t) {
    t->~T();
    free_.push_back(t);
  }
  std::vector<std::unique_ptr<Slot[]>> blocks_;
  std::vector<T*> free_;
};

}  // namespace bullet

struct PhysicsWorld::Impl {
  btDefaultCollisionConfiguration config{PoolSizes()};
  btCollisionDispatcher dispatcher{&config};
  bullet::TriggerPairs triggerPairs;  // outlives the broadphase that tells it
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  btEmptyShape empty;

  bullet::EntryPool<ColliderEntry> colliderPool;  // before the lists whose entries it holds
  bullet::EntryPool<BodyEntry> bodyPool;
  std::vector<bullet::EntryPool<ColliderEntry>::Ptr> colliders;
  std::vector<bullet::EntryPool<BodyEntry>::Ptr> bodies;
  std::vector<BodyEntry*> moved;  // simulated bodies Bullet moved in this step
  std::vector<BodyEntry*> kinematicMoves;
  std::vector<BodyEntry*> teleported;
  std::vector<ColliderEntry*> pending;    // waiting for the body on their node
  std::vector<BodyEntry*> pendingBodies;  // waiting for the collider on their node
  // Resting objects that arrived while the scene loads; they join the broadphase
  // together (JoinArrivals). Bullet's user index 3 is an object's place here plus one.
  struct Arrival {
    btCollisionObject* object;
    int group, mask;
  };
  std::vector<Arrival> arrivalQueue;
  std::vector<bullet::PairState> overlaps, current;  // sorted by key
  std::vector<bullet::TriggerEvent> events;
  std::vector<bullet::TriggerEvent> dispatching;  // the batch being delivered
  std::vector<Ref<Component>> receivers;
  std::vector<std::unique_ptr<bullet::JointSet>> joints;
  // Promoted kinematic bodies and lone colliders; those left still go back to rest.
  std::vector<BodyEntry*> awakeBodies;
  std::vector<ColliderEntry*> awakeColliders;
  // Watches of nodes with entries, made in blocks and kept for reuse; those
  // moved since the last step; what the next step looks at.
  static constexpr size_t kWatchBlock = 256;
  std::vector<std::unique_ptr<NodeWatch[]>> watchBlocks;
  std::vector<NodeWatch*> freeWatches;
  std::vector<NodeWatch*> dirtyNodes;
  std::vector<BodyEntry*> simulated;  // bodies under forces: their settings are read every step
  std::vector<BodyEntry*> bodyVisits;
  std::vector<BodyEntry*> putBack;  // PutNodesOnBodies' list
  std::vector<ColliderEntry*> colliderVisits;
  std::vector<bullet::CarriedGroup> carriedGroups;
  std::vector<BodyEntry*> siblings;  // scratch of the carried checks
  int nextCarriedId = 1;
  uint64_t stepNo = 0;
  double simulationSeconds = 0;  // in Bullet's step (SimulationSeconds)
  size_t outside = 0;            // resting objects in the broadphase alone
  size_t arrivals = 0;           // resting proxies made since the tree was last rebuilt
  uint64_t lastArrival = 0;
  uint32_t nextSerial = 1;
  // Objects that arrive once the world runs may overlap anything, so they never rest.
  bool running = false;

  Impl();

  // --- shapes, bodies and joints (PhysicsBodies.cpp)
  // Whether a node's placement (and a box's size on it) may go to Bullet; logs why not.
  static bool Acceptable(const Node* n, const BoxCollider* box, const char* what);
  // Acceptable and Placement in one for a node that moved: false (logged) when
  // refused; `stale` when c's shape no longer fits, to be rebuilt (out unset).
  static bool PlacementToPush(const Node* n, const ColliderEntry* c, const char* what, bool& stale,
                              btTransform& out);
  // Whether a value code hands to a body may go to Bullet; logs why not.
  static bool FiniteInput(Vec3 v, const Rigidbody* rb, const char* what);
  static btTransform Placement(const Node* n, Vec3 offset);
  static void BuildShape(ColliderEntry& c);
  static bool ShapeStale(const ColliderEntry& c);
  static int LoneFlags(const ColliderEntry& c);
  void MakeLone(ColliderEntry& c, const btTransform& at);
  void DropLone(ColliderEntry& c);
  void Configure(BodyEntry& b);
  void ReadSettings(BodyEntry& b);
  static bool SettingsChanged(const BodyEntry& b);
  // A kinematic body at rest with its collider: the collider's own object
  // joins the broadphase as the body would (same flags, group and place).
  void StandIn(BodyEntry& b);
  // The body's own btRigidBody, in place of a stand-in that is out of the
  // broadphase (Extract), placed where the stand-in was; the motion target kept.
  void MakeRigid(BodyEntry& b);
  // MakeRigid for a body that stays where it is in the broadphase.
  void MakeRigidInPlace(BodyEntry& b);
  // What stands for the body in Bullet: its btRigidBody, its stand-in, or nothing yet.
  static btCollisionObject* ObjectOf(const BodyEntry& b);
  static btTransform WorldOf(const BodyEntry& b);
  // A kinematic body at rest still without its collider keeps its place in the
  // arrival queue, where a shapeless body would join, without a btRigidBody:
  // the collider, when it comes, takes the body to the end of the queue (as a
  // removal and insertion would), else the flush fills the place (FillArrival).
  // The queue's order is the order proxies join the tree in, which pairs follow.
  void ReserveArrival(BodyEntry& b);
  void FillArrival(BodyEntry& b);
  void Insert(BodyEntry& b, bool wake = true);
  // What Insert does for a body that never left the world: its box and activation.
  void Reinsert(BodyEntry& b);
  void Extract(BodyEntry& b);
  static void Place(BodyEntry& b, const btTransform& t);
  static void WriteBack(BodyEntry& b);
  void Bind(BodyEntry& b, ColliderEntry& c, bool nodeAlive);
  void Unbind(BodyEntry& b, bool nodeAlive);
  void Dissolve(bullet::JointSet& set);
  void DissolveJointsOf(const BodyEntry* b);
  void FlushPending();
  static void SortByDepth(std::vector<BodyEntry*>& list);
  void WriteBackMoved();

  // --- resting objects and broadphase upkeep (PhysicsResting.cpp)
  NodeWatch& WatchOf(Node* n);
  void Unwatch(NodeWatch* w);
  void Watch(BodyEntry& b);
  void Watch(ColliderEntry& c);
  void Unwatch(BodyEntry& b);
  void Unwatch(ColliderEntry& c);
  void Visit(BodyEntry& b);
  void Visit(ColliderEntry& c);
  void TakeDirtyNodes(bool bodiesToo);
  void AddObject(btCollisionObject* o, int group, int mask, bool resting);
  void RemoveObject(btCollisionObject* o);
  void CreateProxy(btCollisionObject* o, int group, int mask);
  void JoinArrivals();
  static bool Queued(const btCollisionObject* o) { return o->getUserIndex3() > 0; }
  // In the broadphase, or about to join it.
  static bool Present(const btCollisionObject* o) { return o->getBroadphaseHandle() || Queued(o); }
  // The broadphase group of an object, or of its place in the queue.
  void SetGroup(btCollisionObject* o, int group);
  int Group(const btCollisionObject* o) const;
  void WakeAround(btVector3 mn, btVector3 mx);
  void WakeAround(const btCollisionObject* o);
  void NoteMove(ColliderEntry& c);
  void NoteMove(BodyEntry& b);
  void Promote(BodyEntry& b);
  void Demote(BodyEntry& b);
  void Demote(ColliderEntry& c);
  void RebuildTreeAfterArrivals();
  void RestStillOnes();
  static bool Resting(const ColliderEntry* e) {
    if (e->body) return e->body->kinematic && !e->body->promoted;
    return e->own.has_value() && !e->promoted;
  }
  void Promote(ColliderEntry& c);
  void ForgetContactsOfTeleported();
  void PushPlacements();

  // --- bodies carried at rest (PhysicsCarried.cpp)
  // Whether the node of a body still has the local placement it had after the last step.
  static bool OnlyParentMoved(const BodyEntry& b);
  // A carried body follows its moved parent without waking; false if it has to wake.
  bool CarryAlong(BodyEntry& b, const btTransform& t);
  void WakeCarried(BodyEntry& b);
  void WakeGroup(size_t index);
  void Release(BodyEntry& member);
  // Before a step: groups whose members were woken, moved on their own, left
  // or were joined by another body wake.
  void CheckCarriedGroups();
  // After a step: groups whose support changed wake; still siblings fall asleep.
  void SettleCarried();
  void MeasureSupport();
  void MeasureRest(int firstNew);
  static bool Resting(const bullet::CarriedGroup& g);
  NodeWatch* WatchOfNode(const Node* n) const;

  // --- trigger overlaps (PhysicsTriggers.cpp)
  void FindTriggerEnters();
};

}  // namespace platform
