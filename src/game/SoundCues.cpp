#include "game/SoundCues.h"

#include <cmath>
#include <string>
#include <vector>

#include "game/LevelAttempt.h"
#include "platform/audio/Audio.h"
#include "platform/audio/SoundLibrary.h"
#include "platform/audio/SoundMaker.h"
#include "platform/core/Node.h"
#include "platform/core/Runtime.h"
#include "platform/services/Error.h"
#include "platform/services/Time.h"
#include "platform/widgets/Button.h"
#include "player/PlayerMover.h"

namespace stilts {

platform::Ref<SoundCues> SoundCues::Inst;

namespace {

// Reads a cue and finds its sound file (its score, for music), so a bad or
// missing file stops the scene load with the scene's place and the file's problem.
auto ReadCue(SoundCue SoundCues::*member, bool music = false) {
  return [member, music](SoundCues& c, const platform::Json& j, platform::LoadContext& ctx) {
    SoundCue& cue = c.*member;
    platform::ReadField(j, cue, ctx);
    auto check = [](float v, float lo, float hi, const char* what) {
      if (!(v >= lo && v <= hi))
        throw platform::FieldError(std::string(what) + ", found " + std::to_string(v));
    };
    check(cue.volume, 0, 1, ".volume: expected 0 to 1");
    check(cue.pitchMax, 0, 48, ".pitchMax: expected 0 to 48 semitones");
    check(cue.pitchStep, -12, 12, ".pitchStep: expected -12 to 12 semitones");
    check(cue.stride, 0, 10, ".stride: expected 0 to 10 metres");
    if (cue.scale.size() > 12)
      throw platform::FieldError(".scale: expected at most 12 semitones of an octave");
    for (size_t i = 0; i < cue.scale.size(); ++i)
      if (cue.scale[i] < 0 || cue.scale[i] > 11 || (i > 0 && cue.scale[i] <= cue.scale[i - 1]))
        throw platform::FieldError(".scale[" + std::to_string(i) +
                                   "]: expected rising semitones 0 to 11, found " +
                                   std::to_string(cue.scale[i]));
    cue.clip = nullptr;
    if (cue.sound.empty()) return;
    const auto& dir = platform::Runtime::Current().ContentDir();
    try {
      cue.clip = music ? &platform::SoundLibrary::GetMusic(dir, cue.sound)
                       : &platform::SoundLibrary::Get(dir, cue.sound);
    } catch (const platform::Error& e) {
      throw platform::FieldError(e.what());
    }
  };
}

// How far the music falls under a sting, and how long past the sting it stays down.
constexpr float kDuckGain = 0.45f;
constexpr float kDuckAfter = 0.4f;

}  // namespace

uint32_t SoundCues::TakeOf(uint64_t n) {
  // Four takes in an order that does not repeat one straight after itself.
  static constexpr uint32_t kOrder[] = {0, 2, 1, 3, 2, 0, 3, 1};
  return kOrder[n % 8];
}

int SoundCues::DetuneOf(uint32_t take) {
  static constexpr int kCents[] = {0, 7, -6, 3};
  return kCents[take % 4];
}

void SoundCues::PlayTake(const SoundCue& cue, int count, uint64_t& plays, platform::Bus bus) {
  if (!cue.clip) return;
  const uint32_t take = TakeOf(plays++);
  // Nothing hears a cue while no output is open (a plain headless run): making
  // its take would cost the frame for nothing.
  if (!platform::Audio::IsOpen()) return;
  const int cents = static_cast<int>(std::lround(cue.SemitonesFor(count) * 100)) + DetuneOf(take);
  // Each take a touch softer than the last, within a decibel.
  const float gain = cue.volume * (1.0f - 0.035f * static_cast<float>(take));
  // Made at its pitch (keeping its length), not played faster.
  platform::Audio::Play(cue.clip->At(cents, take), gain, 1, bus);
}

void SoundCues::Play(GameSound which, int count) {
  // Frame numbers start at 0 before the first frame; played marks are kept one up.
  int64_t& played = _playedOnFrame[static_cast<size_t>(which)];
  const int64_t frame = platform::Time::FrameCount() + 1;
  if (played == frame) return;
  played = frame;
  PlayTake(CueOf(which), count, _plays[static_cast<size_t>(which)], platform::Bus::Effects);
}

void SoundCues::Sting(const SoundCue& sting) {
  if (!StartMusic.clip && !PlayMusic.clip && !sting.clip) return;
  if (!platform::Audio::IsOpen()) return;  // its length is known only once it is made
  // Still being made (an end within moments of the start): no sting rather
  // than a frame that waits for it.
  if (sting.clip && !sting.clip->Made()) return;
  const float seconds = sting.clip ? static_cast<float>(sting.clip->Seconds()) : 1.0f;
  platform::Audio::Duck(kDuckGain, seconds + kDuckAfter);
  if (sting.clip) platform::Audio::Play(*sting.clip, sting.volume, 1, platform::Bus::Sting);
}

void SoundCues::OnGameEvent(const GameEvent& e) {
  switch (e.kind) {
    case GameEventKind::PairsPicked:
      Play(GameSound::PickUp, e.height);
      break;
    case GameEventKind::ObstacleHit:
      Play(GameSound::KnockOff, e.count);
      break;
    case GameEventKind::CoinsCredited:
      Play(GameSound::Coins);
      break;
    case GameEventKind::StepReached:
      Play(GameSound::FinishStep, e.count);
      break;
    case GameEventKind::WaterShed:
      Play(GameSound::Shed);
      break;
    case GameEventKind::Won:
      Play(GameSound::Win);
      Sting(WinSting);
      break;
    case GameEventKind::Fell:
      Play(GameSound::Fall);
      Sting(LossSting);
      break;
    case GameEventKind::CubePicked:
    case GameEventKind::CubeKnocked:
    case GameEventKind::PairsLost:
      break;
  }
}

const SoundCue& SoundCues::CueOf(GameSound which) const {
  switch (which) {
    case GameSound::PickUp:
      return PickUp;
    case GameSound::KnockOff:
      return KnockOff;
    case GameSound::Shed:
      return Shed;
    case GameSound::FinishStep:
      return FinishStep;
    case GameSound::Win:
      return Win;
    case GameSound::Fall:
      return Fall;
    case GameSound::Button:
      return Button;
    case GameSound::Coins:
      return Coins;
    case GameSound::Count:
      break;
  }
  // Reached for Count, which is no cue. Play must not be given it: it lies one past the end of
  // _playedOnFrame.
  return Button;
}

void SoundCues::Awake() {
  Inst = platform::Ref<SoundCues>(this);
  // From load to unload, enabled or not, as the scene's cues have always sounded.
  GameEvents::AddListener(this);
}

void SoundCues::Start() {
  platform::Node* root = Buttons ? Buttons.Get() : GetNode();
  platform::Ref<SoundCues> self(this);
  for (platform::Button* b : root->GetComponentsInChildren<platform::Button>(true))
    b->AddListener([self] {
      // Every press clicks, two buttons in one frame too.
      if (self)
        self->PlayTake(self->Button, 0, self->_plays[static_cast<size_t>(GameSound::Button)],
                       platform::Bus::Effects);
    });
}

void SoundCues::Update() {
  const PlayerMover* mover = PlayerMover::inst.Get();
  const LevelAttempt* gc = LevelAttempt::Current();
  const bool running =
      Footsteps.clip && mover && mover->_stPlayer == PLAYER_MOVE_STATE::MOVING &&
      platform::Time::TimeScale() > 0 &&
      (!gc || gc->State() == GameState::GAMEING || gc->State() == GameState::GAME_END_ING);
  if (mover && mover->_stPlayer != PLAYER_MOVE_STATE::NONE &&
      mover->_stPlayer != PLAYER_MOVE_STATE::IDLE)
    _setOff = true;
  UpdateMusic();
  if (running && !_running) {
    _running = true;
    // The first step lands as the runner sets off.
    _stepsDue = Footsteps.stride;
    if (Footsteps.stride <= 0)
      _footsteps = platform::Audio::Loop(*Footsteps.clip, Footsteps.volume);
  } else if (!running && _running) {
    StopFootsteps();
  }
  if (_running && Footsteps.stride > 0) {
    // One step per stride run: the steps come quicker as the runner speeds up.
    _stepsDue += mover->RunSpeed * platform::Time::DeltaTime();
    if (_stepsDue >= Footsteps.stride) {
      _stepsDue = std::fmod(_stepsDue, Footsteps.stride);
      PlayTake(Footsteps, 0, _steps, platform::Bus::Effects);
    }
  }
}

void SoundCues::UpdateMusic() {
  if (!_musicAsked && platform::Audio::IsOpen()) {
    // A score takes a while to make: made beside the game (SoundMaker) from
    // the first frame that can be heard, the first piece heard first.
    _musicAsked = true;
    for (const SoundCue* cue : {&StartMusic, &PlayMusic, &WinSting, &LossSting})
      if (cue->clip) platform::SoundMaker::Ask(*cue->clip);
  }
  if (!StartMusic.clip && !PlayMusic.clip) return;
  const SoundCue& piece =
      ((_setOff && PlayMusic.clip) || !StartMusic.clip) ? PlayMusic : StartMusic;
  platform::Audio::SetMusic(piece.clip, piece.volume);
}

void SoundCues::OnDisable() {
  // The loop would otherwise play on, with Update no longer running to end it.
  StopFootsteps();
}

void SoundCues::OnDestroy() {
  GameEvents::RemoveListener(this);
}

void SoundCues::StopFootsteps() {
  platform::Audio::Stop(_footsteps);
  _footsteps = 0;
  _running = false;
}

void SoundCues::Describe(platform::ComponentType<SoundCues>& t) {
  t.Custom("PickUp", ReadCue(&SoundCues::PickUp))
      .Custom("KnockOff", ReadCue(&SoundCues::KnockOff))
      .Custom("Shed", ReadCue(&SoundCues::Shed))
      .Custom("FinishStep", ReadCue(&SoundCues::FinishStep))
      .Custom("Win", ReadCue(&SoundCues::Win))
      .Custom("Fall", ReadCue(&SoundCues::Fall))
      .Custom("Button", ReadCue(&SoundCues::Button))
      .Custom("Coins", ReadCue(&SoundCues::Coins))
      .Custom("Footsteps", ReadCue(&SoundCues::Footsteps))
      .Custom("StartMusic", ReadCue(&SoundCues::StartMusic, true))
      .Custom("PlayMusic", ReadCue(&SoundCues::PlayMusic, true))
      .Custom("WinSting", ReadCue(&SoundCues::WinSting, true))
      .Custom("LossSting", ReadCue(&SoundCues::LossSting, true))
      .Field("Buttons", &SoundCues::Buttons);
}

}  // namespace stilts
