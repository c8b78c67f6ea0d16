// Makes a sound from a small description (a JSON object), so effects are
// content rather than recordings. One tone:
//
//   {"wave": "square", "duration": 0.1, "pitch": [520, 780],
//    "envelope": {"attack": 0.003, "decay": 0.04, "sustain": 0.5, "release": 0.03},
//    "noise": 0.1, "lowpass": 6000, "volume": 0.4}
//
// or several, each starting "at" seconds into the sound: {"tones": [{...}, ...]},
// with an optional "length" in seconds (silence after the tones, for a loop).
// wave: sine, square, triangle, saw or noise. pitch: Hz, or [from, to] swept
// over the tone ("sweep": "exponential" (default) or "linear"). envelope:
// seconds of attack, decay and release and the sustain level (0..1); attack,
// decay and release together fit in the duration. noise: share of white noise
// mixed into the wave (0..1). lowpass: cut-off in Hz. volume: 0..1.
#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <vector>

namespace platform {

class SoundSynth {
 public:
  static constexpr double kMaxSeconds = 10;
  static constexpr size_t kMaxTones = 32;

  // Samples at Sound::kSampleRate. Throws platform::Error naming the place in
  // the description and the problem ("tones[1].envelope.attack: expected a number").
  static std::vector<float> Render(const nlohmann::json& description);
  // Checks the description now (the same errors as Render) and returns what
  // renders it later, holding no reference to the description.
  static std::function<std::vector<float>()> Prepare(const nlohmann::json& description);
};

}  // namespace platform
