/*
 * Tracks enabled cameras and does the view arithmetic. The enable and disable callbacks maintain a
 * process-wide list, which the main-camera lookup ranks without touching the scene tree.
 * Projecting a point uses the same matrix function offered for drawing, so a view offset shifts
 * both alike.
 */
#include "platform/widgets/Camera.h"

#include <algorithm>
#include <vector>

#include "platform/content/ComponentRegistry.h"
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
  // Erasing this way keeps the others in enable order, which decides ties in Main().
  c.erase(std::remove(c.begin(), c.end(), this), c.end());
}

Vec3 Camera::Eye() const {
  return GetNode()->Position() + viewOffset;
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
    // Ranks run from 0 to 3, so the first camera beats the starting 4. The strict comparison keeps
    // the earliest enabled among equals.
    if (rank < bestRank) best = c, bestRank = rank;
  }
  return best;
}

Mat4 Camera::ViewProjection(float aspect) const {
  const Node* n = GetNode();
  return Mat4::Perspective(fieldOfView, aspect, nearClip, farClip) *
         Mat4::View(n->Position() + viewOffset, n->Rotation());
}

bool Camera::WorldToScreen(Vec3 world, float width, float height, Vec2& screen) const {
  const Mat4 vp = ViewProjection(width / std::max(height, 1.0f));
  auto row = [&](int r) {
    return vp.At(r, 0) * world.x + vp.At(r, 1) * world.y + vp.At(r, 2) * world.z + vp.At(r, 3);
  };
  const float w = row(3);
  // Points behind the eye or in its plane stop here, before the division by w.
  if (w <= 1e-6f) return false;
  // Maps -1..1 to pixels with y flipped: the centre (0, 0) of an 800 x 600 picture lands at (400,
  // 300).
  screen = {(row(0) / w * 0.5f + 0.5f) * width, (0.5f - row(1) / w * 0.5f) * height};
  return true;
}

void Camera::Describe(ComponentType<Camera>& t) {
  t.Field("fieldOfView", &Camera::fieldOfView)
      .Field("nearClip", &Camera::nearClip)
      .Field("farClip", &Camera::farClip)
      .Field("background", &Camera::background);
}

}  // namespace platform
