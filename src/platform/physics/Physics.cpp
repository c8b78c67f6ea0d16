/*
 * Casts a ray through the physics worlds of the active and the persistent scene and keeps the
 * nearer hit.
 */
#include "platform/physics/Physics.h"

#include "platform/core/Runtime.h"
#include "platform/physics/PhysicsWorld.h"

namespace platform {

bool Physics::Raycast(Vec3 origin, Vec3 direction, RaycastHit& hit, float maxDistance,
                      unsigned layerMask) {
  if (!Runtime::Exists()) return false;
  Runtime& rt = Runtime::Current();
  // The active scene and the objects kept across loads.
  Scene* scenes[2] = {rt.ActiveScene(), &rt.PersistentScene()};
  bool found = false;
  for (Scene* s : scenes) {
    PhysicsWorld* w = PhysicsWorld::Of(s, false);
    RaycastHit h;
    // The caller's hit is written only on success. At equal distances the active scene wins,
    // because it is asked first.
    if (w && w->Raycast(origin, direction, h, maxDistance, layerMask) &&
        (!found || h.distance < hit.distance)) {
      hit = h;
      found = true;
    }
  }
  return found;
}

}  // namespace platform
