/*
 * Turns a count into a pitch: SemitonesFor scales it by pitchStep and either limits the semitones
 * directly or climbs a scale, and PitchFor makes a frequency ratio of the result.
 */
#include "game/SoundCue.h"

#include <algorithm>
#include <cmath>

namespace stilts {

namespace {

// Semitones of a scale step (any whole number, below zero too).
int ScaleSemitones(const std::vector<int>& scale, int step) {
  const int n = static_cast<int>(scale.size());
  // Rounds down below zero too, where plain division would not: with five notes, step -1 is octave
  // -1, note 4. The scale must not be empty.
  const int octave = step >= 0 ? step / n : -((-step + n - 1) / n);
  return 12 * octave + scale[static_cast<size_t>(step - octave * n)];
}

}  // namespace

float SoundCue::SemitonesFor(int count) const {
  const float steps = pitchStep * static_cast<float>(std::max(count, 0));
  if (scale.empty()) return pitchStep >= 0 ? std::min(steps, pitchMax) : std::max(steps, -pitchMax);
  // Climb the scale, stopping at its last note within the limit.
  int step = static_cast<int>(std::lround(steps));
  // For scale 0, 2, 4, 7, 9 and pitchMax 12, step 7 gives 16 and walks back to step 5, which gives
  // 12.
  int semis = ScaleSemitones(scale, step);
  while (step > 0 && semis > pitchMax) semis = ScaleSemitones(scale, --step);
  while (step < 0 && semis < -pitchMax) semis = ScaleSemitones(scale, ++step);
  return static_cast<float>(semis);
}

float SoundCue::PitchFor(int count) const {
  return std::exp2(SemitonesFor(count) / 12.0f);
}

void SoundCue::Describe(platform::RecordType<SoundCue>& t) {
  t.Field("sound", &SoundCue::sound)
      .Field("volume", &SoundCue::volume)
      .Field("pitchStep", &SoundCue::pitchStep)
      .Field("pitchMax", &SoundCue::pitchMax)
      .Field("scale", &SoundCue::scale)
      .Field("stride", &SoundCue::stride);
}

}  // namespace stilts
