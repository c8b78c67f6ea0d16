/*
 * Turns game events, button clicks and the runner's state into audio calls. Loading finds each
 * cue's clip through ReadCue, so playing needs no lookup. Awake joins the event list and Start
 * wires the buttons. Events pass through OnGameEvent to Play, which lets each GameSound start once
 * a frame, while clicks go straight to PlayCue. Update polls the runner and the game state and
 * keeps one footstep voice, whose id is 0 when none plays.
 */
#include "game/SoundCues.h"

#include <string>
#include <vector>

#include "flow/GameControl.h"
#include "platform/audio/Audio.h"
#include "platform/audio/SoundLibrary.h"
#include "platform/core/Node.h"
#include "platform/core/Runtime.h"
#include "platform/services/Error.h"
#include "platform/services/Time.h"
#include "platform/widgets/Button.h"
#include "player/PlayerMover.h"

namespace stilts {

platform::Ref<SoundCues> SoundCues::Inst;

namespace {

// Reads a cue and finds its sound file, so a bad or missing file stops the
// scene load with the scene's place and the sound file's problem.
auto ReadCue(SoundCue SoundCues::*member) {
  return [member](SoundCues& c, const platform::Json& j, platform::LoadContext& ctx) {
    SoundCue& cue = c.*member;
    platform::ReadField(j, cue, ctx);
    auto check = [](float v, float lo, float hi, const char* what) {
      // Negating the in-range test also rejects NaN, which fails both comparisons.
      if (!(v >= lo && v <= hi))
        throw platform::FieldError(std::string(what) + ", found " + std::to_string(v));
    };
    check(cue.volume, 0, 1, ".volume: expected 0 to 1");
    check(cue.pitchMax, 0, 48, ".pitchMax: expected 0 to 48 semitones");
    check(cue.pitchStep, -12, 12, ".pitchStep: expected -12 to 12 semitones");
    // Cleared before the early return, so a cue with no sound name ends without a clip and PlayCue
    // skips it.
    cue.clip = nullptr;
    if (cue.sound.empty()) return;
    try {
      cue.clip = &platform::SoundLibrary::Get(platform::Runtime::Current().ContentDir(), cue.sound);
    } catch (const platform::Error& e) {
      throw platform::FieldError(e.what());
    }
  };
}

void PlayCue(const SoundCue& cue, int count) {
  if (cue.clip) platform::Audio::Play(*cue.clip, cue.volume, cue.PitchFor(count));
}

}  // namespace

void SoundCues::Play(GameSound which, int count) {
  // Frame numbers start at 0 before the first frame; played marks are kept one up.
  int64_t& played = _playedOnFrame[static_cast<size_t>(which)];
  const int64_t frame = platform::Time::FrameCount() + 1;
  // The first call in a frame wins and its count sets the pitch; a later one with another count is
  // dropped.
  if (played == frame) return;
  played = frame;
  PlayCue(CueOf(which), count);
}

void SoundCues::OnGameEvent(const GameEvent& e) {
  switch (e.kind) {
    // The column's height drives the pitch, not the pairs gained, so a pick-up of 0 pairs sounds
    // too.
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
      break;
    case GameEventKind::Fell:
      Play(GameSound::Fall);
      break;
    // Raised per cube or as a tally; PairsPicked and ObstacleHit already sound for the pick-up or
    // hit as a whole.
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
      // The reference is tested at each click, as a button may outlive this component. Count 0
      // keeps the rate at 1, and two clicks in one frame both sound.
      if (self) PlayCue(self->Button, 0);
    });
}

void SoundCues::Update() {
  const PlayerMover* mover = PlayerMover::inst.Get();
  const GameControl* gc = GameControl::Inst.Get();
  // A time scale of 0 silences the steps even while the runner is MOVING. A scene without a
  // GameControl counts as being in play.
  const bool running =
      Footsteps.clip && mover && mover->_stPlayer == PLAYER_MOVE_STATE::MOVING &&
      platform::Time::TimeScale() > 0 &&
      (!gc || gc->gameState == GameState::GAMEING || gc->gameState == GameState::GAME_END_ING);
  // Acts only when the state changes, so the loop isn't started anew each frame. Volume is read at
  // the start of a loop.
  if (running && _footsteps == 0)
    _footsteps = platform::Audio::Loop(*Footsteps.clip, Footsteps.volume);
  else if (!running && _footsteps != 0)
    StopFootsteps();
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
  // Back to 0, so that Update can start a new loop.
  _footsteps = 0;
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
      .Field("Buttons", &SoundCues::Buttons);
}

}  // namespace stilts
