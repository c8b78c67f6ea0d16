/*
 * Keeps a list of enabled cameras, picks the main one from it, and does the view and lighting
 * arithmetic for a picture. OnEnable and OnDisable maintain the list that Main() ranks.
 * ViewProjection() is the basis of WorldToScreen(), so projected points agree with the drawn
 * picture, viewOffset included.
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
  c.erase(std::remove(c.begin(), c.end(), this), c.end());
}

Vec3 Camera::Eye() const {
  return GetNode()->Position() + viewOffset;
}

Camera* Camera::Main() {
  if (!Runtime::Exists()) return nullptr;
  Scene* active = Runtime::Current().ActiveScene();
  Camera* best = nullptr;
  // One worse than the worst rank, 3, so the first camera looked at is always taken; null comes
  // back only when none is enabled.
  int bestRank = 4;
  for (Camera* c : EnabledCameras()) {
    Node* n = c->GetNode();
    bool tagged = n->CompareTag("MainCamera");
    bool inActive = n->GetScene() == active;
    // Tagged in the active scene, tagged elsewhere, untagged in the active scene, untagged
    // elsewhere.
    int rank = (tagged ? 0 : 2) + (inActive ? 0 : 1);
    // Strictly less, so among equal ranks the camera enabled first stays. One tagged in another
    // scene (1) beats an untagged one in the active scene (2).
    if (rank < bestRank) best = c, bestRank = rank;
  }
  return best;
}

Mat4 Camera::ViewProjection(float aspect) const {
  const Node* n = GetNode();
  return Mat4::Perspective(fieldOfView, aspect, nearClip, farClip) *
         Mat4::View(n->Position() + viewOffset, n->Rotation());
}

Color Camera::Lit(Color base, Vec3 n, float distance) const {
  n = n.Normalized();
  const Vec3 l = lightDirection.Normalized();
  // Negated because lightDirection points away from the light: a face squarely towards it has dot
  // product -1 and gets 1, and faces turned away get 0.
  const float d = std::max(-(n.x * l.x + n.y * l.y + n.z * l.z), 0.0f);
  // 1 for a face turned straight up, 0.5 for a wall, 0 for one facing down.
  const float sky = 0.5f + 0.5f * n.y;
  const float k = ambient + skyLight * sky + diffuse * d;
  // The floor keeps the division sound when fogEnd is at or before fogStart. With the defaults,
  // distance 50.5 gives 22.5 / 45 = 0.5.
  const float span = std::max(fogEnd - fogStart, 1e-3f);
  const float fog = std::clamp((distance - fogStart) / span, 0.0f, fogMax);
  const Color f = Fog();
  auto mix = [fog](float c, float to) { return c + (to - c) * fog; };
  return {mix(base.r * lightColor.r * k, f.r), mix(base.g * lightColor.g * k, f.g),
          mix(base.b * lightColor.b * k, f.b), base.a};
}

bool Camera::WorldToScreen(Vec3 world, float width, float height, Vec2& screen) const {
  const Mat4 vp = ViewProjection(width / std::max(height, 1.0f));
  auto row = [&](int r) {
    return vp.At(r, 0) * world.x + vp.At(r, 1) * world.y + vp.At(r, 2) * world.z + vp.At(r, 3);
  };
  const float w = row(3);
  // Points at or behind the eye plane must go before the divide, which would blow up or mirror
  // them into the picture.
  if (w <= 1e-6f) return false;
  screen = {(row(0) / w * 0.5f + 0.5f) * width, (0.5f - row(1) / w * 0.5f) * height};
  return true;
}

void Camera::Describe(ComponentType<Camera>& t) {
  t.Field("fieldOfView", &Camera::fieldOfView)
      .Field("nearClip", &Camera::nearClip)
      .Field("farClip", &Camera::farClip)
      .Field("background", &Camera::background)
      .Field("lightDirection", &Camera::lightDirection)
      .Field("lightColor", &Camera::lightColor)
      .Field("ambient", &Camera::ambient)
      .Field("skyLight", &Camera::skyLight)
      .Field("diffuse", &Camera::diffuse)
      .Field("fogColor", &Camera::fogColor)
      .Field("fogStart", &Camera::fogStart)
      .Field("fogEnd", &Camera::fogEnd)
      .Field("fogMax", &Camera::fogMax);
}

}  // namespace platform
