#include "platform/widgets/Camera.h"

#include <algorithm>
#include <vector>

#include "platform/core/Node.h"
#include "platform/core/Runtime.h"

namespace platform {

namespace {
// Enabled cameras in the order they were enabled; Main() is asked every frame,
// so it must not walk the scene.
std::vector<Camera*>& EnabledCameras() {
  static std::vector<Camera*> cameras;
  return cameras;
}
}  // namespace

void Camera::OnEnable() {
  EnabledCameras().push_back(this);
}

void Camera::OnDisable() {
  auto& c = EnabledCameras();
  c.erase(std::remove(c.begin(), c.end(), this), c.end());
}

Camera* Camera::Main() {
  if (!Runtime::Exists()) return nullptr;
  Scene* active = Runtime::Current().ActiveScene();
  Camera* best = nullptr;
  int bestRank = 4;
  for (Camera* c : EnabledCameras()) {
    Node* n = c->GetNode();
    bool tagged = n->CompareTag("MainCamera");
    bool inActive = n->GetScene() == active;
    // Tagged in the active scene, tagged elsewhere, untagged in the active scene, untagged
    // elsewhere.
    int rank = (tagged ? 0 : 2) + (inActive ? 0 : 1);
    if (rank < bestRank) best = c, bestRank = rank;
  }
  return best;
}

}  // namespace platform
