// Dresses the game scene in the theme of the level it plays: the camera's
// sky, light and fog, the sea, and the shades of the shown track.
#pragma once

#include <optional>

#include "platform/content/ComponentRegistry.h"
#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "ui/Theme.h"

namespace platform {
class Node;
}

namespace stilts {

class ThemeList;

class LevelTheme : public platform::Component {
 public:
  platform::Ref<platform::Node> Sea;  // its boxes take the theme's sea colour

  // The theme shown (after Start), or null when there is none.
  const Theme* Shown() const { return theme_ ? &*theme_ : nullptr; }

  // Gives the boxes under root that wear one of the track's own shades the
  // theme's shade of that name; cubes (they carry BlockData) keep theirs.
  // Returns how many boxes changed.
  static int Recolour(platform::Node& root, const ThemeList& list, const Theme& theme);

  void Awake() override;
  void Start() override;
  void Update() override;

  static void Describe(platform::ComponentType<LevelTheme>& t);

 private:
  void DressTrack();
  std::optional<Theme> theme_;
  platform::Ref<platform::Node> dressed_;  // the layout recoloured so far
};

}  // namespace stilts
