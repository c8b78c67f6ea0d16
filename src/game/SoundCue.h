// One game moment's sound as scene content binds it:
//   {"sound": "pickup", "volume": 0.8, "pitchStep": 1, "pitchMax": 12,
//    "scale": [0, 2, 4, 7, 9]}
// pitchStep raises the pitch by that many steps per count (the column's
// height for a pick-up), up to pitchMax semitones: steps of the scale (the
// semitones of one octave it climbs through), or semitones without one.
// stride (footsteps): metres the runner covers per step; 0 loops the sound.
#pragma once

#include <string>
#include <vector>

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
  std::vector<int> scale;
  float stride = 0;
  const platform::Sound* clip = nullptr;  // found when the scene loads

  // Semitones above the sound's own pitch for a count.
  float SemitonesFor(int count) const;
  // The same as a frequency ratio.
  float PitchFor(int count) const;

  static void Describe(platform::RecordType<SoundCue>& t);
};

}  // namespace stilts
