// The settings panel: sound on/off, Chinese/English, and the stored
// vibration choice shown read-only.
#pragma once

#include "platform/content/ComponentRegistry.h"
#include "platform/core/Component.h"

namespace stilts {

class SetupUI : public platform::Component {
 public:
  void UpdateVolume();
  void UpdateLanguage();
  void UpdateVibrate();
  // Sets the master volume from the stored "volume" (0 on, 1 off). The panel
  // does so when it starts; the program does it at start-up too, so a muted
  // game stays muted after a restart without opening the panel.
  static void ApplyStoredVolume();

  void Start() override;

  static void Describe(platform::ComponentType<SetupUI>& t);
};

}  // namespace stilts
