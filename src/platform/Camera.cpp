/*
 * Picks the camera to view through: an enabled one tagged "MainCamera" if there is one, otherwise
 * the first enabled camera found.
 */
#include "platform/Camera.h"

#include "platform/Node.h"
#include "platform/Runtime.h"

namespace platform {

Camera* Camera::Main() {
  if (!Runtime::Exists()) return nullptr;
  Camera* first = nullptr;
  auto scan = [&](Scene* s) -> Camera* {
    if (!s) return nullptr;
    for (Node* top : s->TopLevelNodes())
      for (Camera* c : top->GetComponentsInChildren<Camera>()) {
        if (!c->Enabled()) continue;
        if (c->GetNode()->CompareTag("MainCamera")) return c;
        if (!first) first = c;
      }
    return nullptr;
  };
  // A tagged camera in the persistent scene still beats an untagged one here, because the fallback
  // waits until both scans are done.
  if (Camera* c = scan(Runtime::Current().ActiveScene())) return c;
  if (Camera* c = scan(&Runtime::Current().PersistentScene())) return c;
  return first;
}

}  // namespace platform
