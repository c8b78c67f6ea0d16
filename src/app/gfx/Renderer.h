// Draws the active scene: the box shapes its scenes list (MeshShape) that
// may be in view (BoxBuckets), flat-shaded under one directional light, from
// the main camera, in one instanced call for the solid boxes and one for the
// see-through ones; then the widgets
// and the ad on screen through the overlay. Reads the frame back for screenshots.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/math/Color.h"
#include "platform/widgets/BoxBuckets.h"

namespace platform {
class MeshShape;
}

namespace stilts::app {

class ImGuiOverlay;

class Renderer {
 public:
  Renderer();  // needs a current OpenGL 3.3 context; throws std::runtime_error
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // The whole frame into the back buffer, width x height pixels.
  void Draw(int width, int height);
  // The back buffer as a PNG (call after Draw, before the swap), written whole or
  // not at all; false with the path and the reason.
  bool SavePng(const std::string& path, int width, int height, std::string& why);
  // Where the ad's close button is on screen (valid after a Draw with an ad on screen).
  bool AdCloseHit(float x, float y) const;

 private:
  void DrawScene(int width, int height);
  void PointInstances(size_t first);
  unsigned program_ = 0, vao_ = 0, vbo_ = 0, instances_ = 0;
  int uViewProj_ = -1, uLight_ = -1, uFog_ = -1, uEye_ = -1;
  int uLightColor_ = -1, uShade_ = -1, uFogRange_ = -1, uMarks_ = -1;
  // Kept from frame to frame, so drawing does not allocate once warm.
  std::vector<float> instanceData_;
  std::vector<platform::BoxBuckets::Clear> clear_;
  platform::BoxBuckets activeBoxes_, persistentBoxes_;
  std::unique_ptr<ImGuiOverlay> overlay_;
};

}  // namespace stilts::app
