// One game moment's sound as scene content binds it:
//   {"sound": "pickup", "volume": 0.8, "pitchStep": 1, "pitchMax": 12}
// pitchStep raises the pitch by that many semitones per count (the column's
// height for a pick-up), up to pitchMax.
#pragma once

#include <string>

#include "platform/content/ComponentRegistry.h"

namespace platform {
class Sound;
}

namespace stilts {

struct SoundCue {
  std::string sound;  // a file content/sounds/<sound>.json; empty: silent
  float volume = 1;
  float pitchStep = 0;
  float pitchMax = 12;
  const platform::Sound* clip = nullptr;  // found when the scene loads

  // Playback rate for a count.
  float PitchFor(int count) const;

  static void Describe(platform::RecordType<SoundCue>& t);
};

}  // namespace stilts
