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
  // How boxes are lit and fogged in this camera's picture (a level's theme
  // sets them). The fog colour's alpha 0 means "the background".
  Vec3 lightDirection{0.35f, -1.0f, 0.45f};  // where the light travels
  Color lightColor{1, 1, 1, 1};
  float ambient = 0.38f;   // on every face
  float skyLight = 0.17f;  // more on faces turned up
  float diffuse = 0.55f;   // on faces turned to the light
  Color fogColor{0, 0, 0, 0};
  float fogStart = 28;  // units from the eye where fog begins
  float fogEnd = 73;    // where it reaches fogMax
  float fogMax = 0.85f;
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
  // The colour a face of a box of colour base, turned to world normal n,
  // shows at a distance from the eye; the box shader works the same out.
  Color Lit(Color base, Vec3 n, float distance = 0) const;
  Color Fog() const { return fogColor.a > 0 ? fogColor : background; }

  // Where a world point lands in a picture of width x height pixels (y down);
  // false when it is behind the camera.
  bool WorldToScreen(Vec3 world, float width, float height, Vec2& screen) const;

  void OnEnable() override;
  void OnDisable() override;
  static void Describe(ComponentType<Camera>& t);
};

}  // namespace platform
