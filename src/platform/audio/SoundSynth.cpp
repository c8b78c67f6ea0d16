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
using Wave = SoundSynth::Wave;
using Tone = SoundSynth::Tone;

[[noreturn]] void Fail(const std::string& place, const std::string& problem) {
  throw Error(place.empty() ? problem : place + ": " + problem);
}

std::string Join(const std::string& place, const std::string& key) {
  return place.empty() ? key : place + "." + key;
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

void ReadEnvelope(const Json& j, const std::string& place, Tone& t) {
  if (!j.is_object()) Fail(place, std::string("expected an object, found ") + JsonKind::Of(j));
  for (auto it = j.begin(); it != j.end(); ++it) {
    const std::string at = Join(place, it.key());
    if (it.key() == "attack")
      t.attack = SoundSynth::Number(*it, at, 0, SoundSynth::kMaxSeconds);
    else if (it.key() == "decay")
      t.decay = SoundSynth::Number(*it, at, 0, SoundSynth::kMaxSeconds);
    else if (it.key() == "sustain")
      t.sustain = SoundSynth::Number(*it, at, 0, 1);
    else if (it.key() == "release")
      t.release = SoundSynth::Number(*it, at, 0, SoundSynth::kMaxSeconds);
    else
      Fail(place, "unknown key \"" + it.key() + "\" (expected attack, decay, sustain, release)");
  }
}

// A small deterministic noise source: the same description always sounds the same.
class Noise {
 public:
  explicit Noise(uint32_t seed) : state_(seed * 2654435761u + 1) {}
  float Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return static_cast<float>(state_) / 2147483648.0f - 1.0f;
  }

 private:
  uint32_t state_;
};

double Envelope(const Tone& t, double time) {
  if (time < t.attack) return time / t.attack;
  time -= t.attack;
  if (time < t.decay) return 1 - (1 - t.sustain) * time / t.decay;
  const double releaseStart = t.duration - t.attack - t.release;
  if (time < releaseStart || t.release <= 0) return t.sustain;
  return std::max(0.0, t.sustain * (1 - (time - releaseStart) / t.release));
}

// A square, saw or triangle summed from its harmonics below top, the top
// fifth of them faded out so that a sweep never clicks as one crosses it.
class Harmonics {
 public:
  Harmonics(Wave w, double top) : wave_(w), top_(top) {
    switch (w) {
      case Wave::Square:
        stride_ = 2, scale_ = 4 / std::numbers::pi;
        break;
      case Wave::Saw:
        stride_ = 1, scale_ = -2 / std::numbers::pi;
        break;
      default:  // triangle
        stride_ = 2, scale_ = 8 / (std::numbers::pi * std::numbers::pi);
        break;
    }
  }

  // One sample of a fundamental at freq Hz whose phase angle has this cosine and sine.
  double At(double cosine, double sine, double freq) {
    if (freq != freq_) Weigh(freq);
    // sin and cos of k * angle by the Chebyshev recurrence, k = 1, 1 + stride, ...
    const double twice = stride_ == 2 ? 2 * (cosine * cosine - sine * sine) : 2 * cosine;
    double now, before;
    if (wave_ == Wave::Triangle) {  // a cosine series
      now = cosine;
      before = stride_ == 2 ? now : 1;
    } else {
      now = sine;
      before = stride_ == 2 ? -now : 0;
    }
    double sum = 0;
    for (double a : weights_) {
      sum += a * now;
      const double next = twice * now - before;
      before = now;
      now = next;
    }
    return scale_ * sum;
  }

 private:
  void Weigh(double freq) {
    freq_ = freq;
    weights_.clear();
    const double knee = 0.8 * top_;
    for (int k = 1; k * freq < top_; k += stride_) {
      const double f = k * freq;
      double a = wave_ == Wave::Triangle ? 1.0 / (static_cast<double>(k) * k) : 1.0 / k;
      if (f > knee) {
        const double c = std::cos(0.5 * std::numbers::pi * (f - knee) / (top_ - knee));
        a *= c * c;
      }
      weights_.push_back(a);
    }
  }

  Wave wave_;
  double top_;
  int stride_ = 1;
  double scale_ = 1;
  double freq_ = -1;
  std::vector<double> weights_;
};

}  // namespace

double SoundSynth::Number(const Json& j, const std::string& place, double lo, double hi) {
  if (!j.is_number()) Fail(place, std::string("expected a number, found ") + JsonKind::Of(j));
  const double v = j.get<double>();
  if (!std::isfinite(v) || v < lo || v > hi) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "%g is out of range (%g to %g)", v, lo, hi);
    Fail(place, buf);
  }
  return v;
}

Tone SoundSynth::ReadTone(const Json& j, const std::string& place, bool timed) {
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
    } else if (key == "at" && timed) {
      t.at = Number(v, at, 0, kMaxSeconds);
    } else if (key == "duration" && timed) {
      t.duration = Number(v, at, 0.001, kMaxSeconds);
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
    } else if (key == "highpass") {
      t.highpass = Number(v, at, 20, 20000);
    } else if (key == "volume") {
      t.volume = Number(v, at, 0, 1);
    } else {
      Fail(place, "unknown key \"" + key +
                      (timed ? "\" (expected wave, at, duration, pitch, sweep, envelope, noise, "
                               "lowpass, highpass, volume)"
                             : "\" (expected wave, pitch, sweep, envelope, noise, lowpass, "
                               "highpass, volume)"));
    }
  }
  if (!hasWave) Fail(place, "missing \"wave\"");
  if (t.wave == Wave::Noise) t.noise = 1;
  if (!timed) return t;
  if (!hasDuration) Fail(place, "missing \"duration\"");
  if (!hasPitch && t.wave != Wave::Noise) Fail(place, "missing \"pitch\"");
  if (t.attack + t.decay + t.release > t.duration + 1e-9)
    Fail(Join(place, "envelope"), "attack, decay and release are longer than the duration");
  if (t.at + t.duration > kMaxSeconds) Fail(place, "ends after the longest sound allowed (10 s)");
  return t;
}

void SoundSynth::AddTone(const Tone& t, uint32_t seed, double ratio, std::vector<float>& out) {
  constexpr double rate = Sound::kSampleRate;
  const size_t first = static_cast<size_t>(std::llround(t.at * rate));
  const size_t count = static_cast<size_t>(std::llround(t.duration * rate));
  if (out.size() < first + count) out.resize(first + count, 0.0f);
  Noise noise(seed);
  const double lowpassGain =
      t.lowpass > 0 ? 1 - std::exp(-2 * std::numbers::pi * t.lowpass / rate) : 1;
  const double highpassKeep =
      t.highpass > 0 ? std::exp(-2 * std::numbers::pi * t.highpass / rate) : 0;
  // Harmonics far above a low-pass are inaudible under it; not summing them
  // keeps a low bass note cheap.
  const double top = t.lowpass > 0 ? std::min(kTopHz, 5 * t.lowpass) : kTopHz;
  Harmonics harmonics(t.wave, top);
  const double from = t.from * ratio, to = t.to * ratio;
  double phase = 0, filtered = 0, lastIn = 0, high = 0;
  // A steady pitch turns its phase by a fixed rotation; a sweep takes the
  // sine and cosine of its phase each sample.
  const bool steady = from == to;
  const double turn = 2 * std::numbers::pi * from / rate;
  const double turnCos = std::cos(turn), turnSin = std::sin(turn);
  double cosine = 1, sine = 0;
  for (size_t i = 0; i < count; ++i) {
    const double u = static_cast<double>(i) / static_cast<double>(count);
    const double freq = from == to      ? from
                        : t.exponential ? from * std::pow(to / from, u)
                                        : from + (to - from) * u;
    double wave = 0;
    switch (t.wave) {
      case Wave::Sine:
        wave = freq < top ? std::sin(2 * std::numbers::pi * phase) : 0;
        break;
      case Wave::Square:
      case Wave::Triangle:
      case Wave::Saw:
        if (!steady) {
          cosine = std::cos(2 * std::numbers::pi * phase);
          sine = std::sin(2 * std::numbers::pi * phase);
        }
        wave = harmonics.At(cosine, sine, freq);
        break;
      case Wave::Noise:
        break;
    }
    phase += freq / rate;
    phase -= std::floor(phase);
    if (steady) {
      const double c = cosine * turnCos - sine * turnSin;
      sine = cosine * turnSin + sine * turnCos;
      cosine = c;
      // Held to the unit circle, so rounding never grows or shrinks the wave.
      if ((i & 1023) == 1023) {
        cosine = std::cos(2 * std::numbers::pi * phase);
        sine = std::sin(2 * std::numbers::pi * phase);
      }
    }
    double s = t.noise > 0 ? (1 - t.noise) * wave + t.noise * noise.Next() : wave;
    filtered += lowpassGain * (s - filtered);
    double y = filtered;
    if (t.highpass > 0) {
      high = highpassKeep * (high + filtered - lastIn);
      lastIn = filtered;
      y = high;
    }
    out[first + i] += static_cast<float>(y * Envelope(t, static_cast<double>(i) / rate) * t.volume);
  }
}

SoundSynth::Voicing SoundSynth::Prepare(const Json& d) {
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
  return [tones = std::move(tones), length](double ratio, uint32_t seed) {
    std::vector<float> out;
    for (size_t i = 0; i < tones.size(); ++i)
      AddTone(tones[i], static_cast<uint32_t>(i + 1) + seed * 7919u, ratio, out);
    // A loop's period can be longer than its tones.
    const size_t padded = static_cast<size_t>(std::llround(length * Sound::kSampleRate));
    if (out.size() < padded) out.resize(padded, 0.0f);
    return out;
  };
}

std::vector<float> SoundSynth::Render(const Json& d) {
  return Prepare(d)(1.0, 0);
}

}  // namespace platform
