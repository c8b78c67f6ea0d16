#include "app/gfx/AudioDevice.h"

#include <SDL.h>

#include <string>

#include "platform/audio/Audio.h"
#include "platform/services/Log.h"

namespace stilts::app {

AudioDevice::AudioDevice() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    platform::Log::Warning(std::string("no sound: ") + SDL_GetError());
    return;
  }
  SDL_AudioSpec want{};
  want.freq = platform::Mixer::kSampleRate;
  want.format = AUDIO_F32SYS;
  want.channels = 1;
  want.samples = 512;  // about 11 ms: short enough that a pick-up sounds with its frame
  want.callback = &AudioDevice::Pull;
  SDL_AudioSpec have{};
  // SDL converts to whatever the device wants, so the mixer always sees this format.
  platform::Audio::Open();
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device_ == 0) {
    platform::Audio::Close();
    platform::Log::Warning(std::string("no sound: ") + SDL_GetError());
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return;
  }
  SDL_PauseAudioDevice(device_, 0);
}

AudioDevice::~AudioDevice() {
  if (device_ == 0) return;
  SDL_CloseAudioDevice(device_);  // the callback has returned for good after this
  platform::Audio::Close();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void AudioDevice::SetPaused(bool paused) {
  if (device_ != 0) SDL_PauseAudioDevice(device_, paused ? 1 : 0);
}

void AudioDevice::Pull(void* /*user*/, uint8_t* stream, int bytes) {
  platform::Audio::Output().Render(reinterpret_cast<float*>(stream),
                                   static_cast<size_t>(bytes) / sizeof(float));
}

}  // namespace stilts::app
