#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/physics/PhysicsWorldImpl.h"

namespace platform {

using namespace bullet;

namespace {

// Ray against a box given by its centre frame; false when the ray starts inside.
bool RayHitsBox(const btVector3& from, const btVector3& dir, float maxDist, const btTransform& t,
                const btVector3& half, float& dist, btVector3& normal) {
  // In the box's own frame the faces are axis-aligned; the rotation keeps lengths, so distances
  // along the ray still hold in the world.
  btVector3 o = t.invXform(from);
  btVector3 dl = t.getBasis().transpose() * dir;
  float tmin = -1e30f, tmax = 1e30f;
  int axis = -1;
  float sign = 0;
  for (int i = 0; i < 3; ++i) {
    float h = half[i];
    if (std::fabs(dl[i]) < 1e-12f) {
      // A ray parallel to this pair of faces either misses outright or is not limited by them.
      if (o[i] < -h || o[i] > h) return false;
      continue;
    }
    float inv = 1.0f / dl[i];
    float t1 = (-h - o[i]) * inv;
    float t2 = (h - o[i]) * inv;
    // With half extent 1, origin -5 and direction 1, entry is at 4 through the negative face; from
    // 5 with direction -1 the swap makes it the positive one.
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

struct RayCallback : btBroadphaseRayCallback {
  btVector3 from, dir;
  unsigned layerMask = 0;
  bool found = false;
  float best = 0;
  btVector3 normal{0, 0, 0};
  const PhysicsWorld::ColliderEntry* hit = nullptr;

  bool process(const btBroadphaseProxy* proxy) override;
};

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
  if (!RayHitsBox(from, dir, m_lambda_max, o->getWorldTransform(), e->half, d, n)) return true;
  if (found && (d > best || (d == best && e->serial > hit->serial))) return true;
  found = true;
  best = d;
  normal = n;
  hit = e;
  m_lambda_max = d;
  return true;
}

}  // namespace

bool PhysicsWorld::Raycast(Vec3 origin, Vec3 direction, RaycastHit& out, float maxDistance,
                           unsigned layerMask) const {
  float len = direction.Length();
  if (!(len > 1e-12f) || !(maxDistance >= 0)) return false;
  // A ray from or along something that is not finite hits nothing; Bullet never sees it.
  if (!std::isfinite(len) || !std::isfinite(origin.x) || !std::isfinite(origin.y) ||
      !std::isfinite(origin.z))
    return false;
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
  const btVector3 to = cb.from + cb.dir * far;
  // A ray along an axis (the game's rays look straight down) or a short one
  // meets the boxes whose bounds overlap its own, the nodes Bullet's ray walk
  // would visit or few more, without that walk's upkeep; the nearest hit is
  // the same whatever order the boxes come in.
  const int across = (d.x != 0) + (d.y != 0) + (d.z != 0);
  if (across == 1 || far <= 1) {
    btVector3 mn = cb.from, mx = cb.from;
    mn.setMin(to);
    mx.setMax(to);
    impl_->broadphase.aabbTest(mn, mx, cb);
  } else {
    impl_->broadphase.rayTest(cb.from, to, cb);
  }
  if (!cb.found) return false;
  out.node = cb.hit->node;
  out.collider = cb.hit->collider;
  out.distance = cb.best;
  out.point = origin + d * cb.best;
  out.normal = FromBt(cb.normal);
  return true;
}

}  // namespace platform
