// The settings panel: sound on/off (everything; the button's colour tells it
// too), music on/off (under it), Chinese/English, vibration on/off where the
// device can vibrate (greyed and marked unavailable where it cannot), and the
// cube marks on/off.
#pragma once

#include "platform/content/ComponentRegistry.h"
#include "platform/core/Component.h"
#include "platform/math/Color.h"

namespace stilts {

class SetupUI : public platform::Component {
 public:
  platform::Color SoundOnColor{0.208f, 0.78f, 0.349f, 1};
  platform::Color SoundOffColor{0.45f, 0.48f, 0.55f, 1};

  void UpdateVolume();
  // Shows "btnMusic/Open" or "btnMusic/Close" from the stored "music" (0 on,
  // 1 off, absent on) and sets the music's volume.
  void UpdateMusic();
  void UpdateLanguage();
  void UpdateVibrate();
  // Sets the master volume from the stored "volume" (0 on, 1 off). The panel
  // does so when it starts; the program does it at start-up too, so a muted
  // game stays muted after a restart without opening the panel. The music
  // switch is applied with it.
  static void ApplyStoredVolume();
  // Whether hits and wins vibrate: the stored "Vibrate" is 0 (on) and the
  // device can vibrate.
  static bool VibrationOn();
  // The marks on the cubes for colour-blind players: stored under "marks",
  // 0 (or absent) shown, 1 hidden. The box shader reads this every frame.
  static bool MarksShown();
  static const char* MarksKey();
  void UpdateMarks();

  void Start() override;

  static void Describe(platform::ComponentType<SetupUI>& t);
};

}  // namespace stilts
