// Binds the game's moments to sounds (scene content names a sound file for
// each) and plays them: the game events it hears, a click for every button
// under its node, and footsteps while the runner runs. Each repeat of a cue
// is one of a few takes (a little detuned, a little softer), chosen by how
// often it has played, so runs stay the same. It also picks the music: the
// start screen's piece until the runner sets off, then the play piece, the
// music ducking under a sting at the win and the fall. Music cues name
// content/music/<sound>.json; a scene naming no music leaves it as it was.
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
  SoundCue Footsteps;  // one step per stride while running (looped if no stride)
  SoundCue StartMusic;
  SoundCue PlayMusic;
  SoundCue WinSting;
  SoundCue LossSting;
  platform::Ref<platform::Node> Buttons;  // buttons under this node click; empty: under our node

  const SoundCue& CueOf(GameSound which) const;
  bool FootstepsPlaying() const { return _running; }
  // The take of the n-th play of a cue (0 the first), and its detune in cents.
  static uint32_t TakeOf(uint64_t n);
  static int DetuneOf(uint32_t take);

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
  void PlayTake(const SoundCue& cue, int count, uint64_t& plays, platform::Bus bus);
  void UpdateMusic();
  void Sting(const SoundCue& sting);

  platform::VoiceId _footsteps = 0;
  bool _running = false;
  bool _setOff = false;      // the runner has run in this scene
  bool _musicAsked = false;  // the scores are being made
  float _stepsDue = 0;       // metres run since the last step
  uint64_t _steps = 0;
  std::array<int64_t, static_cast<size_t>(GameSound::Count)> _playedOnFrame{};
  std::array<uint64_t, static_cast<size_t>(GameSound::Count)> _plays{};
};

}  // namespace stilts
