// A camera: the view from its node, with a vertical field of view in degrees.
#pragma once

#include "platform/core/Component.h"
#include "platform/math/Color.h"
#include "platform/math/Math.h"

namespace platform {

template <class T>
class ComponentType;

class Camera : public Component {
 public:
  float fieldOfView = 60;
  float nearClip = 0.1f;
  float farClip = 500;
  Color background{0.55f, 0.78f, 0.95f, 1};
  // Added to the eye where the picture is taken (a screen shake), world units;
  // the node itself does not move.
  Vec3 viewOffset{};

  // Where the picture is taken from.
  Vec3 Eye() const;

  // The enabled camera tagged "MainCamera" (the active scene's first), else the first
  // enabled one, in the order they were enabled.
  static Camera* Main();

  // Projection times view, as the picture is drawn at this width / height.
  Mat4 ViewProjection(float aspect) const;
  // Where a world point lands in a picture of width x height pixels (y down);
  // false when it is behind the camera.
  bool WorldToScreen(Vec3 world, float width, float height, Vec2& screen) const;

  void OnEnable() override;
  void OnDisable() override;
  static void Describe(ComponentType<Camera>& t);
};

}  // namespace platform
