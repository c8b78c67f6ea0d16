/*
 * Guards one process-wide mixer with an open flag: the play and stop calls reach its command queue
 * only while the flag is set, and a dropped play yields id 0.
 */
#include "platform/audio/Audio.h"

#include <atomic>

namespace platform {

namespace {
struct AudioState {
  Mixer mixer;
  std::atomic<bool> open{false};
};
AudioState& State() {
  static AudioState s;
  return s;
}
}  // namespace

void Audio::Open() {
  // The queue is emptied before the flag lets plays in, so no leftover command sounds after
  // reopening.
  State().mixer.Reset();
  State().open.store(true);
}

void Audio::Close() {
  State().open.store(false);
  State().mixer.Reset();
}

bool Audio::IsOpen() {
  return State().open.load(std::memory_order_relaxed);
}

Mixer& Audio::Output() {
  return State().mixer;
}

VoiceId Audio::Play(const Sound& sound, float gain, float pitch) {
  if (!IsOpen()) return 0;
  return State().mixer.Play({&sound, gain, pitch, false});
}

VoiceId Audio::Loop(const Sound& sound, float gain) {
  if (!IsOpen()) return 0;
  return State().mixer.Play({&sound, gain, 1, true});
}

void Audio::Stop(VoiceId id) {
  if (IsOpen()) State().mixer.Stop(id);
}

void Audio::StopAll() {
  if (IsOpen()) State().mixer.StopAll();
}

}  // namespace platform
