/*
 * Keeps one process-wide mixer behind an open flag. The calls that feed the mixer test the flag
 * first, and while it is down they do nothing or return id 0. Close lowers the flag before it
 * clears the mixer, so game calls made after that leave nothing in the queue.
 */
#include "platform/audio/Audio.h"

#include <atomic>

#include "platform/audio/SoundMaker.h"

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

VoiceId Audio::Play(const Sound& sound, float gain, float pitch, Bus bus) {
  if (!IsOpen()) return 0;
  return State().mixer.Play({&sound, gain, pitch, false, bus});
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

namespace platform {

void Audio::SetMusic(const Sound* loop, float gain) {
  if (!IsOpen()) return;
  // Made beside the game; the mixer starts it once it is.
  if (loop) SoundMaker::Ask(*loop, true);
  // A null loop is passed on too, since that is how the mixer is told to fade the music out.
  State().mixer.SetMusic(loop, gain);
}

void Audio::Duck(float gain, float seconds) {
  if (IsOpen()) State().mixer.Duck(gain, seconds);
}

}  // namespace platform
