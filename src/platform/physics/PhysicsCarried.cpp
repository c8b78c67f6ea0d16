// Bodies at rest carried by a moving parent. A column of cubes under a walking
// foot is a stack of simulated boxes whose parent moves every step; settled,
// each step would teleport them, find every contact of the stack afresh and
// solve it only to leave them where they were. Siblings that have all been
// still for a while, standing on something, instead sleep together and move
// exactly with their parent: Bullet neither collides them with each other nor
// solves them. Their contacts with everything else are still found, and the
// group wakes as soon as what it stands on or touches changes, a member is
// moved on its own, is woken, leaves, or another simulated body joins the
// parent.
#include <cmath>
#include <limits>
#include <utility>

#include "platform/physics/PhysicsWorldImpl.h"

namespace platform {

using namespace bullet;

namespace {

PhysicsWorld::BodyEntry* BodyOf(const btCollisionObject* o) {
  auto* c = static_cast<PhysicsWorld::ColliderEntry*>(o->getUserPointer());
  return c ? c->body : nullptr;
}

// Bullet's own measure of a body slow enough to sleep.
bool Still(const btRigidBody& body) {
  float v = body.getLinearSleepingThreshold(), w = body.getAngularSleepingThreshold();
  return body.getLinearVelocity().length2() < v * v && body.getAngularVelocity().length2() < w * w;
}

}  // namespace

bool PhysicsWorld::Impl::OnlyParentMoved(const BodyEntry& b) {
  const Node* n = b.node;
  return n->Parent() == b.restParent && n->LocalPosition() == b.restLocalPosition &&
         n->LocalRotation() == b.restLocalRotation;
}

NodeWatch* PhysicsWorld::Impl::WatchOfNode(const Node* n) const {
  for (PlacementWatch* w = n->GetPlacementWatch(); w; w = w->NextWatch())
    if (w->Owner() == this) return static_cast<NodeWatch*>(w);
  return nullptr;
}

bool PhysicsWorld::Impl::CarryAlong(BodyEntry& b, const btTransform& t) {
  if (!OnlyParentMoved(b)) {
    WakeCarried(b);
    return false;
  }
  Place(b, t);
  world.updateSingleAabb(b.body.get());
  return true;
}

void PhysicsWorld::Impl::WakeCarried(BodyEntry& b) {
  if (!b.carried) return;
  for (size_t i = 0; i < carriedGroups.size(); ++i)
    if (carriedGroups[i].id == b.carried) {
      WakeGroup(i);
      return;
    }
  Release(b);  // a group always lists its members; kept safe all the same
}

// A member goes on as a body teleported in this step: its contacts are found afresh.
void PhysicsWorld::Impl::Release(BodyEntry& m) {
  m.carried = 0;
  m.stillSteps = 0;
  m.body->setUserIndex(0);
  m.body->forceActivationState(ACTIVE_TAG);
  m.body->setDeactivationTime(0);
  teleported.push_back(&m);
}

void PhysicsWorld::Impl::WakeGroup(size_t index) {
  CarriedGroup& g = carriedGroups[index];
  for (BodyEntry* m : g.members) Release(*m);
  g.Clear();
}

void PhysicsWorld::Impl::CheckCarriedGroups() {
  for (size_t i = 0; i < carriedGroups.size(); ++i) {
    CarriedGroup& g = carriedGroups[i];
    if (!g.id) continue;
    bool wake = false;
    for (BodyEntry* m : g.members)
      if (m->kinematic || m->node->Parent() != g.parent ||
          m->body->getActivationState() != DISABLE_SIMULATION) {
        wake = true;
        break;
      }
    if (!wake) {
      // The parent is alive: it is still a live member's parent.
      size_t simulatedUnder = 0;
      for (int c = 0; c < g.parent->ChildCount(); ++c)
        if (NodeWatch* w = WatchOfNode(g.parent->GetChild(c)))
          for (BodyEntry* e : w->bodies) simulatedUnder += e->kinematic ? 0 : 1;
      wake = simulatedUnder != g.members.size();
    }
    if (wake) WakeGroup(i);
  }
}

// What each carried body touches outside its group, from this step's contacts.
void PhysicsWorld::Impl::MeasureSupport() {
  for (CarriedGroup& g : carriedGroups)
    for (BodyEntry* m : g.members) {
      m->touchNow = false;
      m->depthNow = std::numeric_limits<float>::max();
    }
  for (int i = 0; i < dispatcher.getNumManifolds(); ++i) {
    const btPersistentManifold* pm = dispatcher.getManifoldByIndexInternal(i);
    const btCollisionObject* a = pm->getBody0();
    const btCollisionObject* b = pm->getBody1();
    if (a->getUserIndex() == b->getUserIndex() || pm->getNumContacts() == 0) continue;
    float deepest = std::numeric_limits<float>::max();
    for (int k = 0; k < pm->getNumContacts(); ++k)
      deepest = std::min(deepest, pm->getContactPoint(k).getDistance());
    if (deepest >= kTouching) continue;
    for (const btCollisionObject* o : {a, b}) {
      if (o->getUserIndex() <= 0) continue;
      if (BodyEntry* e = BodyOf(o)) {
        e->touchNow = true;
        e->depthNow = std::min(e->depthNow, deepest);
      }
    }
  }
}

void PhysicsWorld::Impl::SettleCarried() {
  if (!carriedGroups.empty()) {
    MeasureSupport();
    for (size_t i = 0; i < carriedGroups.size(); ++i) {
      bool wake = false;
      for (const BodyEntry* m : carriedGroups[i].members)
        if (m->body->getActivationState() != DISABLE_SIMULATION || m->touchNow != m->supportTouch ||
            (m->touchNow && std::fabs(m->depthNow - m->supportDepth) > kSupportChange)) {
          wake = true;
          break;
        }
      if (wake) WakeGroup(i);
    }
  }
  const int firstNew = nextCarriedId;
  for (BodyEntry* b : simulated) {
    if (b->carried) continue;
    bool still =
        !b->rb->drivenBySimulation && b->body->getNumConstraintRefs() == 0 && Still(*b->body);
    b->stillSteps = still ? b->stillSteps + 1 : 0;
    b->restParent = b->node->Parent();
    b->restLocalPosition = b->node->LocalPosition();
    b->restLocalRotation = b->node->LocalRotation();
  }
  for (BodyEntry* b : simulated) {
    if (b->carried || b->stillSteps < kStepsToCarry || !b->restParent) continue;
    const Node* parent = b->restParent;
    siblings.clear();
    bool all = true;
    for (int c = 0; c < parent->ChildCount() && all; ++c)
      if (NodeWatch* w = WatchOfNode(parent->GetChild(c)))
        for (BodyEntry* e : w->bodies) {
          if (e->kinematic) continue;
          if (e->carried || e->stillSteps < kStepsToCarry) {
            all = false;
            break;
          }
          siblings.push_back(e);
        }
    if (!all) {
      // Not yet: none of these siblings is looked at again in this step.
      for (BodyEntry* e : siblings) e->stillSteps = std::min(e->stillSteps, kStepsToCarry - 1);
      b->stillSteps = std::min(b->stillSteps, kStepsToCarry - 1);
      continue;
    }
    size_t slot = 0;
    while (slot < carriedGroups.size() && carriedGroups[slot].id) ++slot;
    if (slot == carriedGroups.size()) carriedGroups.emplace_back();
    CarriedGroup& g = carriedGroups[slot];
    g.id = nextCarriedId++;
    g.parent = parent;
    g.members.assign(siblings.begin(), siblings.end());
    for (BodyEntry* m : g.members) {
      m->carried = g.id;
      m->body->setUserIndex(g.id);
    }
  }
  if (nextCarriedId == firstNew) return;
  // The new groups' contacts with the rest of the world, as they fall asleep.
  MeasureSupport();
  MeasureRest(firstNew);
  for (CarriedGroup& g : carriedGroups) {
    if (g.id < firstNew) continue;
    if (!Resting(g)) {
      // Not a group after all: what these stood on was taken away, or the
      // parent carried them off it, as they reached the count.
      for (BodyEntry* m : g.members) {
        m->carried = 0;
        m->stillSteps = 0;
        m->body->setUserIndex(0);
      }
      g.Clear();
      continue;
    }
    for (BodyEntry* m : g.members) {
      m->body->setLinearVelocity(btVector3(0, 0, 0));
      m->body->setAngularVelocity(btVector3(0, 0, 0));
      m->body->clearForces();
      // Out of Bullet's islands, solver and integration; only a wake brings it back.
      m->body->forceActivationState(DISABLE_SIMULATION);
      m->supportTouch = m->touchNow;
      m->supportDepth = m->depthNow;
      m->stillSteps = 0;
    }
  }
}

// For the members of the groups from firstNew on: whether each touches
// anything, and whether it touches anything but the members of those groups.
void PhysicsWorld::Impl::MeasureRest(int firstNew) {
  for (CarriedGroup& g : carriedGroups)
    if (g.id >= firstNew)
      for (BodyEntry* m : g.members) m->touchAny = m->touchFirm = false;
  for (int i = 0; i < dispatcher.getNumManifolds(); ++i) {
    const btPersistentManifold* pm = dispatcher.getManifoldByIndexInternal(i);
    bool touching = false;
    for (int k = 0; k < pm->getNumContacts() && !touching; ++k)
      touching = pm->getContactPoint(k).getDistance() < kTouching;
    if (!touching) continue;
    const btCollisionObject* a = pm->getBody0();
    const btCollisionObject* b = pm->getBody1();
    for (const auto& [o, other] : {std::pair{a, b}, std::pair{b, a}}) {
      if (o->getUserIndex() < firstNew) continue;
      if (BodyEntry* e = BodyOf(o)) {
        e->touchAny = true;
        e->touchFirm = e->touchFirm || other->getUserIndex() < firstNew;
      }
    }
  }
}

// Below its thresholds is not yet at rest: a body whose support went (taken
// away, or left behind by the parent's move) is that slow for its first steps
// of falling, and carried asleep it would hang in the air. A group at rest
// stands on something that is not falling asleep with it (columns side by side
// lean on each other), and each member that gravity pulls touches something.
bool PhysicsWorld::Impl::Resting(const CarriedGroup& g) {
  bool standsOnSomething = false, pulled = false;
  for (const BodyEntry* m : g.members) {
    standsOnSomething = standsOnSomething || m->touchFirm;
    const bool falls = m->body->getGravity().length2() > 0;
    pulled = pulled || falls;
    if (falls && !m->touchAny) return false;
  }
  return standsOnSomething || !pulled;
}

}  // namespace platform
