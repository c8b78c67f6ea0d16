// The process's sound output: one mixer that the game feeds and that a front
// end drains, through a sound device in the window or into a WAV file
// headless. While no output is open, plays are dropped, so a headless run
// without sound costs nothing and queues nothing.
//
// Module audio: stands on content and core; never includes physics, anim or
// widgets.
#pragma once

#include "platform/audio/Mixer.h"

namespace platform {

class Sound;

class Audio {
 public:
  // Fresh mixer, then plays are taken. Call before the device starts pulling.
  static void Open();
  // Plays are dropped again. Call after the device has stopped pulling.
  static void Close();
  static bool IsOpen();
  static Mixer& Output();

  // Game thread. 0 (and nothing queued) while closed.
  static VoiceId Play(const Sound& sound, float gain = 1, float pitch = 1, Bus bus = Bus::Effects);
  static VoiceId Loop(const Sound& sound, float gain = 1);
  static void Stop(VoiceId id);
  static void StopAll();
  // The music loop (nullptr: none) and the duck under a moment; see Mixer.
  static void SetMusic(const Sound* loop, float gain = 1);
  static void Duck(float gain, float seconds);
};

}  // namespace platform
