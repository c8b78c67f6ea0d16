// Binds the game's moments to sounds (scene content names a sound file for
// each) and plays them: the game events it hears, a click for every button
// under its node, and a quiet loop of footsteps while the runner runs.
#pragma once

#include <array>
#include <cstdint>

#include "game/GameEvents.h"
#include "game/GameSound.h"
#include "game/SoundCue.h"
#include "platform/audio/Mixer.h"
#include "platform/content/ComponentRegistry.h"
#include "platform/core/Component.h"
#include "platform/core/Object.h"

namespace stilts {

class SoundCues : public platform::Component, public GameEventListener {
 public:
  static platform::Ref<SoundCues> Inst;

  SoundCue PickUp;
  SoundCue KnockOff;
  SoundCue Shed;
  SoundCue FinishStep;
  SoundCue Win;
  SoundCue Fall;
  SoundCue Button;
  SoundCue Coins;
  SoundCue Footsteps;                     // looped while running
  platform::Ref<platform::Node> Buttons;  // buttons under this node click; empty: under our node

  const SoundCue& CueOf(GameSound which) const;
  bool FootstepsPlaying() const { return _footsteps != 0; }

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDisable() override;
  void OnDestroy() override;
  void OnGameEvent(const GameEvent& e) override;

  static void Describe(platform::ComponentType<SoundCues>& t);

 private:
  // Plays the cue, if the scene has one; count raises the pitch. Once per
  // frame: both feet meeting the same wall or water make one sound.
  void Play(GameSound which, int count = 0);
  void StopFootsteps();

  platform::VoiceId _footsteps = 0;
  std::array<int64_t, static_cast<size_t>(GameSound::Count)> _playedOnFrame{};
};

}  // namespace stilts
