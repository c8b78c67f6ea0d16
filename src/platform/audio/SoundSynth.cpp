/*
 * Reads tone descriptions from JSON and synthesises them by adding samples into a float buffer.
 * Prepare checks a description through ReadTone and returns a function that renders its tones at a
 * given pitch ratio and seed. Each tone is written by a ToneWriter, whose State carries phase,
 * filter memory and position from sample to sample, so splitting the work over several calls of
 * Add does not change the result. A sample goes through oscillator, noise mix, low-pass, high-pass
 * and envelope, in that order.
 */
#include "platform/audio/SoundSynth.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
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
  // A xorshift state of 0 would stay 0 for ever; the + 1 keeps seed 0 from starting there.
  explicit Noise(uint32_t seed) : state_(seed * 2654435761u + 1) {}
  float Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    // Maps the 32-bit state onto -1 to 1.
    return static_cast<float>(state_) / 2147483648.0f - 1.0f;
  }

 private:
  uint32_t state_;
};

// The gain at time seconds into the tone. With attack 0.1, decay 0.1, sustain 0.5, release 0.2 and
// duration 1, it is 0.5 at 0.05 s, 0.75 at 0.15 s and 0.25 at 0.9 s. An attack or decay of 0 fails
// its comparison, so nothing is divided by zero.
double Envelope(const Tone& t, double time) {
  if (time < t.attack) return time / t.attack;
  time -= t.attack;
  if (time < t.decay) return 1 - (1 - t.sustain) * time / t.decay;
  // Counted from the end of the attack, as time now is.
  const double releaseStart = t.duration - t.attack - t.release;
  if (time < releaseStart || t.release <= 0) return t.sustain;
  return std::max(0.0, t.sustain * (1 - (time - releaseStart) / t.release));
}

// A square, saw or triangle summed from its harmonics below top, the top
// fifth of them faded out so that a sweep never clicks as one crosses it.
class Harmonics {
 public:
  Harmonics(Wave w, double top) : wave_(w), top_(top) {
    // Square and triangle waves have only odd harmonics, hence the stride of 2. The scales are the
    // Fourier factors of waves running from -1 to 1; the minus sign makes the saw rise.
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
    // A steady tone weighs its harmonics once, a sweep again whenever its frequency moves.
    if (freq != freq_) Weigh(freq);
    // sin and cos of k * angle by the Chebyshev recurrence, k = 1, 1 + stride, ...
    const double twice = stride_ == 2 ? 2 * (cosine * cosine - sine * sine) : 2 * cosine;
    // before starts as the term one stride below k = 1. For stride 2 that is k = -1, where the
    // cosine is the same and the sine negated; for stride 1 it is k = 0, giving 1 or 0.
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
    // With top 1000 and a square at 300 Hz, k = 1 and 3 are kept and 5 (1500 Hz) is left out. 900
    // Hz lies halfway between the knee at 800 and top, so its 1/3 is halved to 1/6. A fundamental
    // at or above top leaves no weights, and the wave is silent.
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

 public:
  // How many harmonics the last sample summed, which Add charges as work.
  size_t Count() const { return weights_.size(); }
};

}  // namespace

// Everything a tone carries from one sample to the next.
struct SoundSynth::ToneWriter::State {
  State(const Tone& tone, uint32_t seed, double ratio, std::vector<float>& o)
      : t(tone),
        out(o),
        first(static_cast<size_t>(std::llround(t.at * kRate))),
        count(static_cast<size_t>(std::llround(t.duration * kRate))),
        noise(seed),
        lowpassGain(t.lowpass > 0 ? 1 - std::exp(-2 * std::numbers::pi * t.lowpass / kRate) : 1),
        highpassKeep(t.highpass > 0 ? std::exp(-2 * std::numbers::pi * t.highpass / kRate) : 0),
        // Harmonics far above a low-pass are inaudible under it; not summing them
        // keeps a low bass note cheap.
        top(t.lowpass > 0 ? std::min(kTopHz, 5 * t.lowpass) : kTopHz),
        harmonics(t.wave, top),
        from(t.from * ratio),
        to(t.to * ratio),
        // A steady pitch turns its phase by a fixed rotation; a sweep takes the
        // sine and cosine of its phase each sample.
        steady(from == to),
        turn(2 * std::numbers::pi * from / kRate),
        turnCos(std::cos(turn)),
        turnSin(std::sin(turn)) {
    // The buffer only grows, and what it holds is kept, so tones may overlap and be written in any
    // order of time.
    if (out.size() < first + count) out.resize(first + count, 0.0f);
  }

  static constexpr double kRate = Sound::kSampleRate;
  // Members are initialised in the order declared here, and later ones read earlier ones: first
  // needs t, harmonics needs top, turn needs from. Keep that order when adding or moving any.
  const Tone t;
  std::vector<float>& out;
  const size_t first, count;
  Noise noise;
  // One-pole filter factors: a low-pass at 900 Hz gives a gain of about 0.111 per sample. Without
  // a low-pass the gain is 1, which passes the input unchanged.
  const double lowpassGain, highpassKeep, top;
  Harmonics harmonics;
  const double from, to;
  const bool steady;
  const double turn, turnCos, turnSin;
  // phase is in turns, from 0 up to 1, not in radians.
  double phase = 0, filtered = 0, lastIn = 0, high = 0;
  double cosine = 1, sine = 0;
  size_t i = 0;
};

SoundSynth::ToneWriter::ToneWriter(const Tone& t, uint32_t seed, double ratio,
                                   std::vector<float>& out)
    : s_(std::make_unique<State>(t, seed, ratio, out)) {}

SoundSynth::ToneWriter::~ToneWriter() = default;

bool SoundSynth::ToneWriter::Done() const {
  return s_->i >= s_->count;
}

// Writes samples until the tone ends or the work is used up, and returns the work done. The budget
// is tested before each sample, so it can be overrun by one sample's cost, and any work above 0
// makes progress; callers that loop until Done rely on that.
size_t SoundSynth::ToneWriter::Add(size_t work) {
  State& st = *s_;
  const Tone& t = st.t;
  constexpr double rate = State::kRate;
  const double from = st.from, to = st.to, top = st.top;
  const size_t count = st.count;
  size_t used = 0;
  for (; st.i < count && used < work; ++st.i) {
    const size_t i = st.i;
    const double u = static_cast<double>(i) / static_cast<double>(count);
    // Halfway from 400 to 100 Hz, an exponential sweep is at 200 and a linear one at 250.
    const double freq = from == to      ? from
                        : t.exponential ? from * std::pow(to / from, u)
                                        : from + (to - from) * u;
    double wave = 0;
    switch (t.wave) {
      case Wave::Sine:
        // Muted at the same limit as the harmonics, while the phase keeps running, so a sweep
        // coming back down continues in step.
        wave = freq < top ? std::sin(2 * std::numbers::pi * st.phase) : 0;
        break;
      case Wave::Square:
      case Wave::Triangle:
      case Wave::Saw:
        if (!st.steady) {
          st.cosine = std::cos(2 * std::numbers::pi * st.phase);
          st.sine = std::sin(2 * std::numbers::pi * st.phase);
        }
        wave = st.harmonics.At(st.cosine, st.sine, freq);
        used += st.harmonics.Count();
        break;
      // The wave stays 0 here; ReadTone has set noise to 1 for this kind, so the mix below
      // supplies the whole signal.
      case Wave::Noise:
        break;
    }
    used += kSampleWork;
    st.phase += freq / rate;
    // Wrapping to one turn keeps the phase precise over long tones.
    st.phase -= std::floor(st.phase);
    if (st.steady) {
      // Turns the pair by the angle-sum formulas. The new cosine waits in c because the sine still
      // needs the old one.
      const double c = st.cosine * st.turnCos - st.sine * st.turnSin;
      st.sine = st.cosine * st.turnSin + st.sine * st.turnCos;
      st.cosine = c;
      // Held to the unit circle, so rounding never grows or shrinks the wave.
      if ((i & 1023) == 1023) {
        st.cosine = std::cos(2 * std::numbers::pi * st.phase);
        st.sine = std::sin(2 * std::numbers::pi * st.phase);
      }
    }
    double s = t.noise > 0 ? (1 - t.noise) * wave + t.noise * st.noise.Next() : wave;
    st.filtered += st.lowpassGain * (s - st.filtered);
    double y = st.filtered;
    if (t.highpass > 0) {
      // Follows changes of the input and lets a constant level die away.
      st.high = st.highpassKeep * (st.high + st.filtered - st.lastIn);
      st.lastIn = st.filtered;
      y = st.high;
    }
    // Added, not assigned, so that tones mix. The envelope comes after the filters, so they cannot
    // ring past the tone's end.
    st.out[st.first + i] +=
        static_cast<float>(y * Envelope(t, static_cast<double>(i) / rate) * t.volume);
  }
  return used;
}

double SoundSynth::Number(const Json& j, const std::string& place, double lo, double hi) {
  if (!j.is_number()) Fail(place, std::string("expected a number, found ") + JsonKind::Of(j));
  const double v = j.get<double>();
  // NaN would pass both range comparisons, hence the separate isfinite test.
  if (!std::isfinite(v) || v < lo || v > hi) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "%g is out of range (%g to %g)", v, lo, hi);
    Fail(place, buf);
  }
  return v;
}

// With timed false, "at" and "duration" are refused as unknown keys and the checks that need a
// length are skipped; MusicScore sets the times of each note itself.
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
  // Done after the loop, so it wins over a "noise" key wherever that stands.
  if (t.wave == Wave::Noise) t.noise = 1;
  if (!timed) return t;
  if (!hasDuration) Fail(place, "missing \"duration\"");
  if (!hasPitch && t.wave != Wave::Noise) Fail(place, "missing \"pitch\"");
  // The margin forgives rounding: 0.1 + 0.2 is slightly more than 0.3 in doubles.
  if (t.attack + t.decay + t.release > t.duration + 1e-9)
    Fail(Join(place, "envelope"), "attack, decay and release are longer than the duration");
  if (t.at + t.duration > kMaxSeconds) Fail(place, "ends after the longest sound allowed (10 s)");
  return t;
}

void SoundSynth::AddTone(const Tone& t, uint32_t seed, double ratio, std::vector<float>& out) {
  // The largest size_t serves as an unlimited budget, so one call writes the whole tone.
  ToneWriter(t, seed, ratio, out).Add(static_cast<size_t>(-1));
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
    // A description without "tones" is itself the one tone. ReadTone refuses "length" there, so
    // length stays 0 and nothing is padded.
    tones.push_back(ReadTone(d, ""));
  }
  return [tones = std::move(tones), length](double ratio, uint32_t seed) {
    std::vector<float> out;
    // Each tone and take gets its own noise seed: the first tone has 1 in take 0 and 7920 in take
    // 1.
    for (size_t i = 0; i < tones.size(); ++i)
      AddTone(tones[i], static_cast<uint32_t>(i + 1) + seed * 7919u, ratio, out);
    // A loop's period can be longer than its tones.
    const size_t padded = static_cast<size_t>(std::llround(length * Sound::kSampleRate));
    // Only ever lengthens: a "length" shorter than the tones does not cut them.
    if (out.size() < padded) out.resize(padded, 0.0f);
    return out;
  };
}

std::vector<float> SoundSynth::Render(const Json& d) {
  return Prepare(d)(1.0, 0);
}

}  // namespace platform
