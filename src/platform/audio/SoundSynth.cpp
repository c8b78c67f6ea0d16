/*
 * Checks a JSON description and turns it into mono float samples. Prepare reads the JSON into
 * plain Tone values and returns a closure that owns them; Render calls that closure at once. When
 * it runs, the tones are summed one after another into a single buffer, which grows to fit the
 * latest end. Errors in the description surface while preparing, each carrying a place string that
 * is extended on the way down through the nested objects.
 */
#include "platform/audio/SoundSynth.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>

#include "platform/audio/Sound.h"
#include "platform/services/Error.h"
#include "platform/services/JsonKind.h"

namespace platform {

namespace {

using Json = nlohmann::json;

enum class Wave { Sine, Square, Triangle, Saw, Noise };

// One checked tone, with times in seconds and pitches in Hz. The initial values stand for keys the
// description leaves out.
struct Tone {
  Wave wave = Wave::Sine;
  double at = 0;
  double duration = 0;
  double from = 440, to = 440;
  bool exponential = true;
  double attack = 0.005, decay = 0, sustain = 1, release = 0.02;
  double noise = 0;
  double lowpass = 0;  // 0: none
  double volume = 1;
};

[[noreturn]] void Fail(const std::string& place, const std::string& problem) {
  throw Error(place.empty() ? problem : place + ": " + problem);
}

std::string Join(const std::string& place, const std::string& key) {
  return place.empty() ? key : place + "." + key;
}

// Both limits are allowed values. NaN compares false with either limit, so it needs the separate
// finite test.
double Number(const Json& j, const std::string& place, double lo, double hi) {
  if (!j.is_number()) Fail(place, std::string("expected a number, found ") + JsonKind::Of(j));
  const double v = j.get<double>();
  if (!std::isfinite(v) || v < lo || v > hi) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "%g is out of range (%g to %g)", v, lo, hi);
    Fail(place, buf);
  }
  return v;
}

Wave WaveOf(const Json& j, const std::string& place) {
  if (!j.is_string()) Fail(place, std::string("expected a wave name, found ") + JsonKind::Of(j));
  const std::string s = j.get<std::string>();
  if (s == "sine") return Wave::Sine;
  if (s == "square") return Wave::Square;
  if (s == "triangle") return Wave::Triangle;
  if (s == "saw") return Wave::Saw;
  if (s == "noise") return Wave::Noise;
  Fail(place, "unknown wave \"" + s + "\" (expected sine, square, triangle, saw or noise)");
}

// Overwrites just the envelope parts that are present; the others keep the defaults already in t.
// Whether the parts fit the duration is checked in ReadTone, once the duration is known.
void ReadEnvelope(const Json& j, const std::string& place, Tone& t) {
  if (!j.is_object()) Fail(place, std::string("expected an object, found ") + JsonKind::Of(j));
  for (auto it = j.begin(); it != j.end(); ++it) {
    const std::string at = Join(place, it.key());
    if (it.key() == "attack")
      t.attack = Number(*it, at, 0, SoundSynth::kMaxSeconds);
    else if (it.key() == "decay")
      t.decay = Number(*it, at, 0, SoundSynth::kMaxSeconds);
    else if (it.key() == "sustain")
      t.sustain = Number(*it, at, 0, 1);
    else if (it.key() == "release")
      t.release = Number(*it, at, 0, SoundSynth::kMaxSeconds);
    else
      Fail(place, "unknown key \"" + it.key() + "\" (expected attack, decay, sustain, release)");
  }
}

Tone ReadTone(const Json& j, const std::string& place) {
  if (!j.is_object()) Fail(place, std::string("expected an object, found ") + JsonKind::Of(j));
  Tone t;
  bool hasWave = false, hasDuration = false, hasPitch = false;
  for (auto it = j.begin(); it != j.end(); ++it) {
    const std::string& key = it.key();
    const std::string at = Join(place, key);
    const Json& v = *it;
    if (key == "wave") {
      t.wave = WaveOf(v, at);
      hasWave = true;
    } else if (key == "at") {
      t.at = Number(v, at, 0, SoundSynth::kMaxSeconds);
    } else if (key == "duration") {
      t.duration = Number(v, at, 0.001, SoundSynth::kMaxSeconds);
      hasDuration = true;
    } else if (key == "pitch") {
      if (v.is_array()) {
        if (v.size() != 2) Fail(at, "expected one frequency or two [from, to]");
        t.from = Number(v[0], at + "[0]", 20, 20000);
        t.to = Number(v[1], at + "[1]", 20, 20000);
      } else {
        t.from = t.to = Number(v, at, 20, 20000);
      }
      hasPitch = true;
    } else if (key == "sweep") {
      if (v == "exponential")
        t.exponential = true;
      else if (v == "linear")
        t.exponential = false;
      else
        Fail(at, "expected \"exponential\" or \"linear\"");
    } else if (key == "envelope") {
      ReadEnvelope(v, at, t);
    } else if (key == "noise") {
      t.noise = Number(v, at, 0, 1);
    } else if (key == "lowpass") {
      t.lowpass = Number(v, at, 20, 20000);
    } else if (key == "volume") {
      t.volume = Number(v, at, 0, 1);
    } else {
      Fail(place, "unknown key \"" + key +
                      "\" (expected wave, at, duration, pitch, sweep, envelope, noise, lowpass, "
                      "volume)");
    }
  }
  // These checks need several keys together, so they wait until the whole object has been read.
  if (!hasWave) Fail(place, "missing \"wave\"");
  if (!hasDuration) Fail(place, "missing \"duration\"");
  if (!hasPitch && t.wave != Wave::Noise) Fail(place, "missing \"pitch\"");
  // A noise wave is all noise, whatever the "noise" key said. Its oscillator then has weight 0 in
  // AddTone, which is why it may go without a pitch.
  if (t.wave == Wave::Noise) t.noise = 1;
  // The slack absorbs rounding: 0.1 + 0.2 comes out slightly above 0.3 in doubles. Defaults count
  // too, so a 0.02 s tone without an envelope is refused, because the default attack and release
  // already take 0.025 s.
  if (t.attack + t.decay + t.release > t.duration + 1e-9)
    Fail(Join(place, "envelope"), "attack, decay and release are longer than the duration");
  if (t.at + t.duration > SoundSynth::kMaxSeconds)
    Fail(place, "ends after the longest sound allowed (10 s)");
  return t;
}

// A small deterministic noise source: the same description always sounds the same.
class Noise {
 public:
  // The shifts in Next would keep a zero state at zero for ever; adding 1 makes seed 0 start from
  // 1 instead.
  explicit Noise(uint32_t seed) : state_(seed * 2654435761u + 1) {}
  // Scales the 32-bit state to -1..1: a state of 2147483648 gives 0, and the largest states round
  // to 1.
  float Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return static_cast<float>(state_) / 2147483648.0f - 1.0f;
  }

 private:
  uint32_t state_;
};

// Level at a time counted from the tone's start. With duration 0.1, attack 0.003, decay 0.04,
// sustain 0.5 and release 0.03, time 0.023 is halfway through the decay and gives 0.75, while time
// 0.085 is halfway through the release and gives 0.25. A zero attack or decay fails its
// comparison, so nothing is divided by zero.
double Envelope(const Tone& t, double time) {
  if (time < t.attack) return time / t.attack;
  time -= t.attack;
  if (time < t.decay) return 1 - (1 - t.sustain) * time / t.decay;
  // Measured from the end of the attack, as time now is.
  const double releaseStart = t.duration - t.attack - t.release;
  if (time < releaseStart || t.release <= 0) return t.sustain;
  return std::max(0.0, t.sustain * (1 - (time - releaseStart) / t.release));
}

// Mixes one tone into out, keeping what earlier tones put there. Sums are not clamped, so two
// overlapping tones at full volume can reach 2.
void AddTone(const Tone& t, uint32_t seed, std::vector<float>& out) {
  constexpr double rate = Sound::kSampleRate;
  const size_t first = static_cast<size_t>(std::llround(t.at * rate));
  const size_t count = static_cast<size_t>(std::llround(t.duration * rate));
  if (out.size() < first + count) out.resize(first + count, 0.0f);
  Noise noise(seed);
  // Share of the distance to the new sample that the one-pole filter covers at each step; 1 means
  // no filtering.
  const double lowpassGain =
      t.lowpass > 0 ? 1 - std::exp(-2 * std::numbers::pi * t.lowpass / rate) : 1;
  double phase = 0, filtered = 0;
  for (size_t i = 0; i < count; ++i) {
    const double u = static_cast<double>(i) / static_cast<double>(count);
    // u stays just below 1, so the sweep approaches t.to without quite reaching it. Halfway from
    // 520 to 780 Hz, the exponential sweep is at about 637 Hz and the linear one at 650.
    const double freq =
        t.exponential ? t.from * std::pow(t.to / t.from, u) : t.from + (t.to - t.from) * u;
    double wave = 0;
    switch (t.wave) {
      case Wave::Sine:
        wave = std::sin(2 * std::numbers::pi * phase);
        break;
      case Wave::Square:
        wave = phase < 0.5 ? 1 : -1;
        break;
      case Wave::Triangle:
        // Starts at 1, crosses 0 at phase 0.25 and reaches -1 at 0.5.
        wave = 4 * std::fabs(phase - 0.5) - 1;
        break;
      case Wave::Saw:
        wave = 2 * phase - 1;
        break;
      case Wave::Noise:
        break;
    }
    // Phase counts cycles and is accumulated step by step, so a changing frequency causes no jump
    // in the wave. Dropping the whole cycles keeps it in the 0 to 1 range that the shapes above
    // rely on.
    phase += freq / rate;
    phase -= std::floor(phase);
    double s = t.noise > 0 ? (1 - t.noise) * wave + t.noise * noise.Next() : wave;
    filtered += lowpassGain * (s - filtered);
    // The envelope is applied after the filter, so the low-pass does not smear the attack and
    // release.
    out[first + i] +=
        static_cast<float>(filtered * Envelope(t, static_cast<double>(i) / rate) * t.volume);
  }
}

}  // namespace

// Accepts either a single tone as the top-level object or a "tones" list. In the first form the
// place is empty, so errors name the bare key, such as "envelope.attack".
std::function<std::vector<float>()> SoundSynth::Prepare(const Json& d) {
  if (!d.is_object()) Fail("", std::string("expected an object, found ") + JsonKind::Of(d));
  std::vector<Tone> tones;
  double length = 0;
  if (d.contains("tones")) {
    for (auto it = d.begin(); it != d.end(); ++it)
      if (it.key() != "tones" && it.key() != "length")
        Fail("", "unknown key \"" + it.key() + "\" beside \"tones\" (expected tones, length)");
    const Json& list = d["tones"];
    if (!list.is_array() || list.empty()) Fail("tones", "expected a list of tones");
    if (list.size() > kMaxTones) Fail("tones", "more than 32 tones");
    for (size_t i = 0; i < list.size(); ++i)
      tones.push_back(ReadTone(list[i], "tones[" + std::to_string(i) + "]"));
    if (d.contains("length")) length = Number(d["length"], "length", 0.001, kMaxSeconds);
  } else {
    tones.push_back(ReadTone(d, ""));
  }
  // The closure can run repeatedly with the same result, since AddTone starts its noise, phase and
  // filter afresh on each call.
  return [tones = std::move(tones), length] {
    std::vector<float> out;
    // Seeding by position gives each tone of a sound its own noise, repeatable from run to run.
    for (size_t i = 0; i < tones.size(); ++i) AddTone(tones[i], static_cast<uint32_t>(i + 1), out);
    // A loop's period can be longer than its tones.
    const size_t padded = static_cast<size_t>(std::llround(length * Sound::kSampleRate));
    // Length can only add silence: tones lasting 0.5 s with a length of 0.3 still give 0.5 s.
    if (out.size() < padded) out.resize(padded, 0.0f);
    return out;
  };
}

std::vector<float> SoundSynth::Render(const Json& d) {
  return Prepare(d)();
}

}  // namespace platform
