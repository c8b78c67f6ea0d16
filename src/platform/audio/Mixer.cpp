/*
 * Turns commands from the game thread into mono samples. The game-side calls only check their
 * input and push a command; Render drains the queue, starts waiting music once it is made, and
 * mixes block by block. Each block sums the voices into three buses, then applies duck, music
 * gain, master gain and limiter. A voice with id 0 is a free slot, and a stolen voice is copied to
 * a second array to fade there while its slot is reused.
 */
#include "platform/audio/Mixer.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/Sound.h"
#include "platform/services/Device.h"

namespace platform {

namespace {
// The duck falls in 40 ms and comes back over 0.6 s.
constexpr uint32_t kDuckFall = Mixer::kSampleRate / 25;
// Multiplied before dividing, because 6 / 10 alone is 0 in integers; this gives 28800 samples.
constexpr uint32_t kDuckRise = Mixer::kSampleRate * 6 / 10;
// The limiter lets go with a time constant of 80 ms.
const double kLimiterRelease = 1.0 - std::exp(-1.0 / (0.08 * Mixer::kSampleRate));
}  // namespace

// The step is worked out from the current value, so a new target in mid-glide carries on without a
// jump. Zero samples means jump to the target.
void Mixer::Glide::To(float t, uint32_t samples) {
  target = t;
  step = samples ? (t - value) / static_cast<float>(samples) : 0;
  if (samples == 0) value = t;
}

float Mixer::Glide::Next() {
  if (value != target) {
    value += step;
    // Landing exactly on the target is what ends the glide. The zero-step case catches a value
    // that differs but has no step to move it.
    if ((step > 0 && value > target) || (step < 0 && value < target) || step == 0) value = target;
  }
  return value;
}

VoiceId Mixer::Play(const VoiceDef& def) {
  // The negated comparisons also turn away NaN, which fails every comparison.
  if (!def.sound || def.sound->Length() == 0 || !(def.pitch > 0) || !(def.gain >= 0)) return 0;
  Command c;
  c.kind = Command::Kind::Play;
  c.id = nextId_;
  c.def = def;
  if (!queue_.Push(c)) {
    ++dropped_;
    return 0;
  }
  // An id is used up only once its command is queued, and the count skips 0 when it wraps because
  // 0 means no voice.
  if (++nextId_ == 0) nextId_ = 1;
  return c.id;
}

void Mixer::Stop(VoiceId id) {
  if (id == 0) return;
  Command c;
  c.kind = Command::Kind::Stop;
  c.id = id;
  if (!queue_.Push(c)) ++dropped_;
}

void Mixer::StopAll() {
  Command c;
  c.kind = Command::Kind::StopAll;
  if (!queue_.Push(c)) {
    ++dropped_;
    return;
  }
  // StopAll fades the music as well, so the remembered ask is forgotten; otherwise SetMusic would
  // take the same piece for a repeat and ignore it.
  musicAsked_ = nullptr;
  musicGainAsked_ = -1;
}

void Mixer::SetMusic(const Sound* loop, float gain) {
  if (loop && loop->Made() && loop->Length() == 0) loop = nullptr;
  if (!loop && !musicAsked_) return;
  if (loop == musicAsked_ && gain == musicGainAsked_) return;
  Command c;
  c.kind = Command::Kind::Music;
  c.id = loop ? nextId_ : 0;
  c.def = {loop, std::clamp(gain, 0.0f, 1.0f), 1, true, Bus::Music};
  if (!queue_.Push(c)) {
    ++dropped_;
    return;
  }
  if (loop && loop != musicAsked_ && ++nextId_ == 0) nextId_ = 1;
  // Remembered only after the push went through, so a refused ask can be made again.
  musicAsked_ = loop;
  musicGainAsked_ = gain;
}

void Mixer::Duck(float gain, float seconds) {
  Command c;
  c.kind = Command::Kind::Duck;
  c.def.gain = std::clamp(gain, 0.0f, 1.0f);
  c.seconds = std::clamp(seconds, 0.0f, 60.0f);
  if (!queue_.Push(c)) ++dropped_;
}

void Mixer::Reset() {
  Command c;
  while (queue_.Pop(c)) {
  }
  voices_ = {};
  leaving_ = {};
  music_id_ = 0;
  musicWaits_ = false;
  waitingMusic_ = {};
  musicAsked_ = nullptr;
  musicGainAsked_ = -1;
  starts_ = 0;
  // Negative marks that nothing has been rendered yet, so the first block takes the volume at
  // once. The id counter is not reset, so new voices do not start again from old ids.
  master_ = -1;
  target_ = -1;
  step_ = 0;
  musicOn_ = -1;
  musicGlide_ = {};
  duck_ = {};
  duckHold_ = 0;
  limit_ = 1;
  active_.store(0, std::memory_order_relaxed);
}

void Mixer::FadeOut(Voice& v, uint32_t samples) {
  if (v.id == 0) return;
  if (v.fade == 0 || v.fade > samples) {
    // A fade already under way goes on from where it is.
    const float now = v.fade ? static_cast<float>(v.fade) / static_cast<float>(v.fadeFrom) : 1;
    // The fade length is stretched so the gain continues from its present level. With 7200 of
    // 14400 samples left and 240 asked for, the level is 0.5, the length becomes 480 and 240
    // remain.
    v.fadeFrom = static_cast<uint32_t>(static_cast<float>(samples) / std::max(now, 1e-3f));
    v.fade = std::max<uint32_t>(1, static_cast<uint32_t>(now * static_cast<float>(v.fadeFrom)));
  }
}

// Moves the voice to a free leaving spot, or over the one with the fewest fade samples left, and
// clears its slot for the caller.
void Mixer::Steal(Voice& v) {
  Voice* spot = &leaving_[0];
  for (Voice& l : leaving_) {
    if (l.id == 0) {
      spot = &l;
      break;
    }
    if (l.fade < spot->fade) spot = &l;
  }
  *spot = v;
  FadeOut(*spot, kStealSamples);
  if (v.id == music_id_) music_id_ = 0;
  v = Voice{};
}

void Mixer::Apply(const Command& c) {
  switch (c.kind) {
    case Command::Kind::Play:
      Start(c);
      break;
    case Command::Kind::Stop:
      for (Voice& v : voices_)
        if (v.id == c.id && v.fade == 0) FadeOut(v, kFadeSamples);
      break;
    case Command::Kind::StopAll:
      for (Voice& v : voices_)
        if (v.id != 0 && v.fade == 0) FadeOut(v, kFadeSamples);
      music_id_ = 0;
      musicWaits_ = false;
      break;
    case Command::Kind::Music:
      StartMusic(c);
      break;
    case Command::Kind::Duck:
      // The hold counts from the start of the fall: 0.5 s is 24000 samples, of which the fall
      // takes 1920.
      duckHold_ = static_cast<uint64_t>(c.seconds * kSampleRate);
      duck_.To(c.def.gain, kDuckFall);
      break;
  }
}

// Returns null when every slot holds a loop and, for music, none is fading; the caller then starts
// nothing.
Mixer::Voice* Mixer::FreeSlot(bool forMusic) {
  for (Voice& v : voices_)
    if (v.id == 0) return &v;
  // Else the oldest one-shot gives way (loops are few and long-lived); the
  // music takes a fading voice before that.
  Voice* slot = nullptr;
  if (forMusic)
    for (Voice& v : voices_)
      if (v.fade > 0 && (!slot || v.fade < slot->fade)) slot = &v;
  if (!slot)
    for (Voice& v : voices_)
      if (!v.loop && (!slot || v.started < slot->started)) slot = &v;
  if (slot) Steal(*slot);
  return slot;
}

void Mixer::Start(const Command& c) {
  const Sound& s = *c.def.sound;
  const void* family = s.Family();
  // At most kCopies of one sound: the oldest copy gives way.
  Voice* oldest = nullptr;
  size_t copies = 0;
  for (Voice& v : voices_)
    if (v.id != 0 && v.fade == 0 && v.family == family) {
      ++copies;
      if (!oldest || v.started < oldest->started) oldest = &v;
    }
  Voice* slot = nullptr;
  if (copies >= kCopies) {
    // Steal empties this slot in place, so the new copy can take it directly.
    Steal(*oldest);
    slot = oldest;
  } else {
    slot = FreeSlot(false);
  }
  if (!slot) return;
  *slot = Voice{};
  slot->id = c.id;
  slot->data = s.Samples().data();
  slot->length = s.Length();
  slot->family = family;
  slot->gain = std::min(c.def.gain, 1.0f);
  slot->pitch = c.def.pitch;
  slot->loop = c.def.loop;
  slot->bus = c.def.bus;
  slot->started = ++starts_;
}

void Mixer::StartMusic(const Command& c) {
  // The newest ask wins; one whose piece is not made yet waits for it.
  musicWaits_ = c.def.sound && !c.def.sound->Made();
  // The current piece plays on meanwhile. A later ask replaces the waiting one, and an ask for no
  // music cancels it.
  if (musicWaits_) {
    waitingMusic_ = c;
    return;
  }
  Voice* current = nullptr;
  for (Voice& v : voices_)
    if (music_id_ != 0 && v.id == music_id_) current = &v;
  // Family alone is not enough, as the samples must be the same too. A match keeps its position
  // and id and only takes the new gain.
  if (current && c.def.sound && current->family == c.def.sound->Family() &&
      current->data == c.def.sound->Samples().data()) {
    current->gain = c.def.gain;
    return;
  }
  const bool crossfade = current != nullptr;
  if (current) FadeOut(*current, kMusicFadeSamples);
  music_id_ = 0;
  if (!c.def.sound) return;
  // With all slots taken, this may pick the piece that has just begun to fade, which then leaves
  // in 240 samples instead of 14400.
  Voice* slot = FreeSlot(true);
  if (!slot) return;
  const Sound& s = *c.def.sound;
  *slot = Voice{};
  slot->id = c.id;
  slot->data = s.Samples().data();
  slot->length = s.Length();
  slot->family = s.Family();
  slot->gain = c.def.gain;
  slot->loop = true;
  slot->bus = Bus::Music;
  slot->started = ++starts_;
  // From silence the music starts at once, on its first note; over another
  // piece it comes in as that one goes.
  if (crossfade) slot->riseLength = kMusicFadeSamples;
  music_id_ = c.id;
}

void Mixer::MixVoice(Voice& v, float* out, size_t frames) {
  const double length = static_cast<double>(v.length);
  for (size_t i = 0; i < frames; ++i) {
    const size_t at = static_cast<size_t>(v.position);
    const float frac = static_cast<float>(v.position - static_cast<double>(at));
    // The last sample of a loop blends into its first, while a one-shot holds its last. Position
    // 2.25 mixes three quarters of sample 2 with one quarter of sample 3.
    const size_t next = at + 1 < v.length ? at + 1 : (v.loop ? 0 : at);
    float s = v.data[at] + (v.data[next] - v.data[at]) * frac;
    float g = v.gain;
    if (v.rise < v.riseLength) {
      g *= static_cast<float>(v.rise) / static_cast<float>(v.riseLength);
      ++v.rise;
    }
    if (v.fade > 0) {
      g *= static_cast<float>(v.fade) / static_cast<float>(v.fadeFrom);
      if (--v.fade == 0) {
        v.id = 0;
        return;
      }
    }
    out[i] += s * g;
    v.position += v.pitch;
    if (v.position >= length) {
      if (!v.loop) {
        v.id = 0;
        return;
      }
      // Keeps the overshoot so the loop stays in step: at length 100, position 100.5 becomes 0.5.
      v.position = std::fmod(v.position, length);
    }
  }
}

// The frame count must not exceed kBlock, the size of each bus buffer.
void Mixer::RenderBlock(float* out, size_t frames) {
  std::fill(fx_.begin(), fx_.begin() + static_cast<long>(frames), 0.0f);
  std::fill(music_.begin(), music_.begin() + static_cast<long>(frames), 0.0f);
  std::fill(sting_.begin(), sting_.begin() + static_cast<long>(frames), 0.0f);
  auto busOf = [this](Bus b) {
    return b == Bus::Music ? music_.data() : b == Bus::Sting ? sting_.data() : fx_.data();
  };
  for (Voice& v : voices_)
    if (v.id != 0) MixVoice(v, busOf(v.bus), frames);
  for (Voice& v : leaving_)
    if (v.id != 0) MixVoice(v, busOf(v.bus), frames);

  // The master volume glides over a few samples so a change does not click;
  // at the start it applies at once, so a muted game is silent from its first
  // sample. The music switch does the same on the music alone.
  const float target = std::clamp(Device::MasterVolume(), 0.0f, 1.0f);
  if (master_ < 0) master_ = target;
  if (target != target_) {
    target_ = target;
    // Set once per change of target and kept across blocks; from 1 to 0 each sample moves by
    // 1/256.
    step_ = (target - master_) / static_cast<float>(kFadeSamples);
  }
  const float musicTarget = std::clamp(Device::MusicVolume(), 0.0f, 1.0f);
  if (musicOn_ < 0) {
    musicGlide_.To(musicTarget, 0);
  } else if (musicTarget != musicGlide_.target) {
    musicGlide_.To(musicTarget, kFadeSamples);
  }
  musicOn_ = musicTarget;
  float gain = master_;
  for (size_t i = 0; i < frames; ++i) {
    if (gain != target) {
      gain += step_;
      if ((step_ > 0 && gain > target) || (step_ < 0 && gain < target)) gain = target;
    }
    if (duckHold_ > 0 && --duckHold_ == 0) duck_.To(1, kDuckRise);
    const float duck = duck_.Next();
    const float music = musicGlide_.Next();
    // The duck lowers only the music bus; the sting bus follows the music volume but not the duck,
    // and effects follow neither.
    float y = (fx_[i] + (music_[i] * duck + sting_[i]) * music) * gain;
    // The limiter: a peak over the ceiling turns the gain down at once, and
    // the gain comes back slowly; under the ceiling the mix passes untouched.
    const double a = std::fabs(y);
    // A peak of 1.588 at limiter gain 1 sets the gain to 0.5, which brings it to 0.794.
    if (a * limit_ > kCeiling) limit_ = kCeiling / a;
    y = static_cast<float>(y * limit_);
    if (limit_ < 1) {
      limit_ += (1 - limit_) * kLimiterRelease;
      // The recovery covers a fraction of the remaining gap each time, so it is snapped to 1 once
      // close enough.
      if (limit_ > 1 - 1e-7) limit_ = 1;
    }
    out[i] = std::clamp(y, -kCeiling, kCeiling);
  }
  master_ = gain;
}

void Mixer::Render(float* out, size_t frames) {
  Command c;
  while (queue_.Pop(c)) Apply(c);
  // Checked after the queue is drained, so a newer ask or a StopAll has already replaced or
  // cancelled the waiting piece.
  if (musicWaits_ && waitingMusic_.def.sound->Made()) StartMusic(waitingMusic_);
  for (size_t done = 0; done < frames;) {
    // A request for 600 frames is mixed as 256, 256 and 88.
    const size_t n = std::min(kBlock, frames - done);
    RenderBlock(out + done, n);
    done += n;
  }
  size_t active = 0;
  for (const Voice& v : voices_)
    if (v.id != 0) ++active;
  active_.store(active, std::memory_order_relaxed);
}

}  // namespace platform
