// The window's sound: SDL's default output device pulling the host's mixer
// on SDL's audio thread (in the page, SDL's Web Audio output: music and
// effects through the one mixer). Without a device the game goes on silent
// and the log says why.
#pragma once

#include <cstdint>

namespace stilts::app {

class AudioDevice {
 public:
  AudioDevice();
  ~AudioDevice();
  AudioDevice(const AudioDevice&) = delete;
  AudioDevice& operator=(const AudioDevice&) = delete;

  bool IsOpen() const { return device_ != 0; }
  // Paused, the device plays silence and the mixer stands still, so the
  // music and what was sounding go on where they were when it resumes (the
  // page pauses it while hidden).
  void SetPaused(bool paused);

 private:
  static void Pull(void* user, uint8_t* stream, int bytes);

  uint32_t device_ = 0;
};

}  // namespace stilts::app
