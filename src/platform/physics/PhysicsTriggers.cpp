#include <algorithm>
#include <cmath>

#include "platform/physics/PhysicsWorldImpl.h"

namespace platform {

using namespace bullet;

namespace {

// Separating-axis test of two boxes, each given by its centre frame and half extents.
// Most pairs the broadphase hands over are apart on one of a's face axes, so the
// rows of the rotation between the frames are worked out only as those axes are tried.
bool BoxesOverlap(const btTransform& ta, const PhysicsWorld::ColliderEntry& ea,
                  const btTransform& tb, const PhysicsWorld::ColliderEntry& eb) {
  const btVector3& ha = ea.half;
  const btVector3& hb = eb.half;
  const btVector3 d = tb.getOrigin() - ta.getOrigin();
  // Most pairs are settled one way long before the axes: the balls inside the
  // two boxes overlap by more than a touch (a column cube in a foot's
  // trigger), or the balls around them do not meet. Both are what the axes
  // below would find; the margins keep rounding from ever deciding.
  const float dd = d.length2();
  const float inner = ea.innerRadius + eb.innerRadius - 2 * kTouch;
  if (inner > 0 && dd < inner * inner) return true;
  const float outer = ea.outerRadius + eb.outerRadius + kTouch;
  if (dd > outer * outer) return false;
  const btMatrix3x3& A = ta.getBasis();
  const btMatrix3x3& B = tb.getBasis();
  const btVector3 bc[3] = {B.getColumn(0), B.getColumn(1), B.getColumn(2)};
  float R[3][3], AR[3][3], t[3];
  const float a[3] = {ha.x(), ha.y(), ha.z()};
  const float b[3] = {hb.x(), hb.y(), hb.z()};
  for (int i = 0; i < 3; ++i) {
    const btVector3 ai = A.getColumn(i);
    for (int j = 0; j < 3; ++j) {
      R[i][j] = ai.dot(bc[j]);
      AR[i][j] = std::fabs(R[i][j]) + 1e-6f;
    }
    t[i] = d.dot(ai);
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

}  // namespace

void PhysicsWorld::Impl::FindTriggerEnters() {
  current.clear();
  for (const auto& [pa, pb] : triggerPairs.pairs) {
    auto* oa = static_cast<btCollisionObject*>(pa->m_clientObject);
    auto* ob = static_cast<btCollisionObject*>(pb->m_clientObject);
    auto* ea = static_cast<ColliderEntry*>(oa->getUserPointer());
    auto* eb = static_cast<ColliderEntry*>(ob->getUserPointer());
    if (!ea || !eb || (!ea->trigger && !eb->trigger) || ea->node == eb->node) continue;
    if (!BoxesOverlap(oa->getWorldTransform(), *ea, ob->getWorldTransform(), *eb)) continue;
    if (ea->serial > eb->serial) std::swap(ea, eb);
    current.push_back({(uint64_t(ea->serial) << 32) | eb->serial, ea, eb});
  }
  // Two resting objects make no broadphase pair, yet neither has moved since
  // they last overlapped: their overlap goes on.
  for (const PairState& p : overlaps)
    if (Resting(p.a) && Resting(p.b) && (p.a->trigger || p.b->trigger)) current.push_back(p);
  std::sort(current.begin(), current.end(),
            [](const PairState& x, const PairState& y) { return x.key < y.key; });
  current.erase(std::unique(current.begin(), current.end(),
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

}  // namespace platform
