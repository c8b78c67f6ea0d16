// The look of a stretch of levels: sky, fog, light, sea and the shades of the
// track, read from content/themes (ThemeList says which levels it covers).
// Cube colours are never themed: they are the colours the game is played by.
#pragma once

#include <filesystem>
#include <map>
#include <string>

#include "platform/math/Color.h"
#include "platform/math/Math.h"

namespace platform {
class Camera;
}

namespace stilts {

class Theme {
 public:
  std::string name;
  platform::Color sky{0.55f, 0.78f, 0.95f, 1};
  platform::Color fog{0, 0, 0, 0};  // alpha 0: the sky's colour
  float fogStart = 28, fogEnd = 73, fogMax = 0.85f;
  platform::Vec3 lightDirection{0.35f, -1.0f, 0.45f};
  platform::Color lightColor{1, 1, 1, 1};
  float ambient = 0.38f, skyLight = 0.17f, diffuse = 0.55f;
  platform::Color sea{0.247f, 0.576f, 0.839f, 1};
  // Track shade name ("tileA", "bed", ...) to its colour in this theme.
  std::map<std::string, platform::Color> track;

  // Sets a camera's background, light and fog to this theme's.
  void ApplyTo(platform::Camera& camera) const;

  // A theme file; platform::Error "themes/<name>.json: <place>: <problem>" when
  // it is damaged (an unknown key is refused too, so a misspelt one is not lost).
  static Theme Load(const std::filesystem::path& contentDir, const std::string& name);
};

}  // namespace stilts
