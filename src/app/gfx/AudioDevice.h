// The window's sound: SDL's default output device pulling the host's mixer
// on SDL's audio thread. Without a device the game goes on silent and the log
// says why.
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

 private:
  static void Pull(void* user, uint8_t* stream, int bytes);

  uint32_t device_ = 0;
};

}  // namespace stilts::app
