// Makes a sound from a small description (a JSON object), so effects are
// content rather than recordings. One tone:
//
//   {"wave": "square", "duration": 0.1, "pitch": [520, 780],
//    "envelope": {"attack": 0.003, "decay": 0.04, "sustain": 0.5, "release": 0.03},
//    "noise": 0.1, "lowpass": 6000, "highpass": 300, "volume": 0.4}
//
// or several, each starting "at" seconds into the sound: {"tones": [{...}, ...]},
// with an optional "length" in seconds (silence after the tones, for a loop).
// wave: sine, square, triangle, saw or noise. pitch: Hz, or [from, to] swept
// over the tone ("sweep": "exponential" (default) or "linear"). envelope:
// seconds of attack, decay and release and the sustain level (0..1); attack,
// decay and release together fit in the duration. noise: share of white noise
// mixed into the wave (0..1). lowpass, highpass: cut-offs in Hz. volume: 0..1.
//
// Square, saw and triangle are summed from their harmonics below 18 kHz, so
// no harmonic folds back under the tone however high it is played.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace platform {

class SoundSynth {
 public:
  static constexpr double kMaxSeconds = 10;
  static constexpr size_t kMaxTones = 32;
  // Harmonics fade out towards this frequency and stop there.
  static constexpr double kTopHz = 18000;

  enum class Wave { Sine, Square, Triangle, Saw, Noise };
  struct Tone {
    Wave wave = Wave::Sine;
    double at = 0;
    double duration = 0;
    double from = 440, to = 440;
    bool exponential = true;
    double attack = 0.005, decay = 0, sustain = 1, release = 0.02;
    double noise = 0;
    double lowpass = 0;   // 0: none
    double highpass = 0;  // 0: none
    double volume = 1;
  };
  // Every frequency of the sound times ratio, and the noise drawn from seed:
  // the same sound at another pitch (same length), or another take of it.
  using Voicing = std::function<std::vector<float>(double ratio, uint32_t seed)>;

  // Samples at Sound::kSampleRate. Throws platform::Error naming the place in
  // the description and the problem ("tones[1].envelope.attack: expected a number").
  static std::vector<float> Render(const nlohmann::json& description);
  // Checks the description now (the same errors as Render) and returns what
  // renders it later, holding no reference to the description.
  static Voicing Prepare(const nlohmann::json& description);

  // One tone's keys; with timed false, "at", "duration" and "pitch" are
  // refused (a music instrument gets them from its notes).
  static Tone ReadTone(const nlohmann::json& j, const std::string& place, bool timed = true);
  // Adds the tone at its "at" into out (grown to fit), frequencies times ratio.
  static void AddTone(const Tone& t, uint32_t seed, double ratio, std::vector<float>& out);

  // The same, a share at a time: the samples come out the same however the
  // tone is split. Work is counted per sample, plus one per harmonic summed.
  class ToneWriter {
   public:
    static constexpr size_t kSampleWork = 16;
    // Grows out to fit; out must outlive the writer (it may grow meanwhile).
    ToneWriter(const Tone& t, uint32_t seed, double ratio, std::vector<float>& out);
    ~ToneWriter();
    ToneWriter(const ToneWriter&) = delete;
    ToneWriter& operator=(const ToneWriter&) = delete;
    // Adds samples until about work is done or the tone is in; the work done.
    size_t Add(size_t work);
    bool Done() const;

   private:
    struct State;
    std::unique_ptr<State> s_;
  };
  // A number in lo..hi, or an error naming the place.
  static double Number(const nlohmann::json& j, const std::string& place, double lo, double hi);
};

}  // namespace platform
