// What to play on one voice of the mixer.
#pragma once

namespace platform {

class Sound;

struct VoiceDef {
  const Sound* sound = nullptr;  // must outlive the mixer (the sound library's do)
  float gain = 1;                // 0..1
  float pitch = 1;               // playback rate: 2 is an octave up
  bool loop = false;             // plays until stopped
};

}  // namespace platform
