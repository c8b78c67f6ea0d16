// What to play on one voice of the mixer.
#pragma once

#include <cstdint>

namespace platform {

class Sound;

// Where a voice is mixed: effects, the music (the music switch scales it and
// a duck lowers it) or a sting (music too, but it is what the music ducks under).
enum class Bus : uint8_t { Effects, Music, Sting };

struct VoiceDef {
  const Sound* sound = nullptr;  // must outlive the mixer (the sound library's do)
  float gain = 1;                // 0..1
  float pitch = 1;               // playback rate: 2 is an octave up
  bool loop = false;             // plays until stopped
  Bus bus = Bus::Effects;
};

}  // namespace platform
