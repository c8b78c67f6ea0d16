/*
 * Turns a count into a playback rate and names the cue's fields for scene files.
 */
#include "game/SoundCue.h"

#include <algorithm>
#include <cmath>

namespace stilts {

float SoundCue::PitchFor(int count) const {
  float semitones = pitchStep * static_cast<float>(std::max(count, 0));
  // The limit follows the step's sign: step 1, count 15, limit 12 gives 12 semitones, rate 2; step
  // -1 gives -12, rate 0.5.
  semitones = pitchStep >= 0 ? std::min(semitones, pitchMax) : std::max(semitones, -pitchMax);
  return std::exp2(semitones / 12.0f);
}

void SoundCue::Describe(platform::RecordType<SoundCue>& t) {
  t.Field("sound", &SoundCue::sound)
      .Field("volume", &SoundCue::volume)
      .Field("pitchStep", &SoundCue::pitchStep)
      .Field("pitchMax", &SoundCue::pitchMax);
}

}  // namespace stilts
