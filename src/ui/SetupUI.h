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

  void Start() override;

  static void Describe(platform::ComponentType<SetupUI>& t);
};

}  // namespace stilts
