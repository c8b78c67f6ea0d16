/*
 * Turns queued commands into voices and sums them into a mono block. Play, Stop and StopAll only
 * push; Render pops the queue first, mixes the busy voices, then applies the gliding master gain
 * and clamps. Clearing a voice's id is what frees its slot.
 */
#include "platform/audio/Mixer.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/Sound.h"
#include "platform/services/Device.h"

namespace platform {

VoiceId Mixer::Play(const VoiceDef& def) {
  // The negated comparisons also turn away NaN. Length runs a pending recipe here, so Render does
  // not have to.
  if (!def.sound || def.sound->Length() == 0 || !(def.pitch > 0) || !(def.gain >= 0)) return 0;
  Command c;
  c.kind = Command::Kind::Play;
  c.id = nextId_;
  c.def = def;
  if (!queue_.Push(c)) {
    ++dropped_;
    return 0;
  }
  // The counter skips 0 when it wraps, and a refused push uses up no id.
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
  if (!queue_.Push(c)) ++dropped_;
}

void Mixer::Reset() {
  Command c;
  while (queue_.Pop(c)) {
  }
  voices_ = {};
  starts_ = 0;
  master_ = -1;
  target_ = -1;
  step_ = 0;
  active_.store(0, std::memory_order_relaxed);
}

void Mixer::Apply(const Command& c) {
  switch (c.kind) {
    case Command::Kind::Play:
      Start(c);
      break;
    case Command::Kind::Stop:
      // A voice already fading keeps its countdown, so a repeated stop cannot stretch the fade.
      for (Voice& v : voices_)
        if (v.id == c.id && v.fade == 0) v.fade = kFadeSamples;
      break;
    case Command::Kind::StopAll:
      for (Voice& v : voices_)
        if (v.id != 0 && v.fade == 0) v.fade = kFadeSamples;
      break;
  }
}

void Mixer::Start(const Command& c) {
  // A free voice, else the oldest one-shot (loops are few and long-lived).
  Voice* slot = nullptr;
  for (Voice& v : voices_)
    if (v.id == 0) {
      slot = &v;
      break;
    }
  if (!slot)
    for (Voice& v : voices_)
      if (!v.loop && (!slot || v.started < slot->started)) slot = &v;
  // With every voice looping, the new sound is dropped and its id matches no voice.
  if (!slot) return;
  const Sound& s = *c.def.sound;
  *slot = Voice{};
  slot->id = c.id;
  // The voice borrows the sample storage, so the sound must outlive its playing.
  slot->data = s.Samples().data();
  slot->length = s.Length();
  slot->gain = std::min(c.def.gain, 1.0f);
  slot->pitch = c.def.pitch;
  slot->loop = c.def.loop;
  slot->started = ++starts_;
}

void Mixer::MixVoice(Voice& v, float* out, size_t frames) {
  const double length = static_cast<double>(v.length);
  for (size_t i = 0; i < frames; ++i) {
    const size_t at = static_cast<size_t>(v.position);
    const float frac = static_cast<float>(v.position - static_cast<double>(at));
    // Position 2.25 gives three quarters of sample 2 and one quarter of sample 3. Past the last
    // sample, a loop blends into its first and a one-shot holds.
    const size_t next = at + 1 < v.length ? at + 1 : (v.loop ? 0 : at);
    float s = v.data[at] + (v.data[next] - v.data[at]) * frac;
    float g = v.gain;
    if (v.fade > 0) {
      g *= static_cast<float>(v.fade) / static_cast<float>(kFadeSamples);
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
      // Keeping the overshoot holds the loop in phase: with length 100, position 101.5 resumes at
      // 1.5.
      v.position = std::fmod(v.position, length);
    }
  }
}

void Mixer::Render(float* out, size_t frames) {
  Command c;
  while (queue_.Pop(c)) Apply(c);
  std::fill(out, out + frames, 0.0f);
  size_t active = 0;
  for (Voice& v : voices_) {
    if (v.id == 0) continue;
    MixVoice(v, out, frames);
    if (v.id != 0) ++active;
  }
  active_.store(active, std::memory_order_relaxed);

  // The master volume glides over a few samples so a change does not click;
  // at the start it applies at once, so a muted game is silent from its first sample.
  const float target = std::clamp(Device::MasterVolume(), 0.0f, 1.0f);
  if (master_ < 0) master_ = target;
  // The step starts from the current gain, so a change in mid-glide does not jump. From 1 to 0.5
  // it is -0.5/256 per sample.
  if (target != target_) {
    target_ = target;
    step_ = (target - master_) / static_cast<float>(kFadeSamples);
  }
  float gain = master_;
  for (size_t i = 0; i < frames; ++i) {
    if (gain != target) {
      gain += step_;
      if ((step_ > 0 && gain > target) || (step_ < 0 && gain < target)) gain = target;
    }
    out[i] = std::clamp(out[i] * gain, -1.0f, 1.0f);
  }
  master_ = gain;
}

}  // namespace platform
