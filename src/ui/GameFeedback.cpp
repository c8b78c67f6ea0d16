/*
 * Turns game events into short-lived effects on screen. OnGameEvent starts an effect: it emits
 * particles at once, sets a label's text and age, or refills the shake timer. LateUpdate then
 * advances those ages and timers, and from them places, scales and fades the labels and shifts the
 * camera's view. Awake has to run before the first event, since it sizes floating_ to match Labels
 * and the two are indexed in parallel.
 */
#include "ui/GameFeedback.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "flow/GameControl.h"
#include "game/BlockList.h"
#include "game/CameraFollow.h"
#include "platform/core/Node.h"
#include "platform/core/Runtime.h"
#include "platform/services/Time.h"
#include "platform/widgets/Camera.h"
#include "platform/widgets/ParticleEmitter.h"
#include "platform/widgets/Text.h"
#include "platform/widgets/Widget.h"

namespace stilts {

using platform::Vec2;
using platform::Vec3;

namespace {

constexpr float kBumpTime = 0.2f;  // seconds the height label takes to settle
constexpr float kFadeTime = 0.3f;  // last seconds of a label, fading
// The height number changes sides when the track ahead lies this many
// reference pixels over on its side, taking kSideTime.
constexpr float kSideSwitch = 8;
constexpr float kSideTime = 0.2f;

// Widgets placed by code: their position is the centre in reference pixels
// from the top-left of a full-screen parent.
void PlaceTopLeft(platform::Widget& w) {
  w.anchorMin = {0, 0};
  w.anchorMax = {0, 0};
}

// The longest result, a sign and "-2147483648" with its terminator, takes 13 of the 16 bytes.
void SetNumber(platform::Text& t, const char* sign, int n) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%s%d", sign, n);
  t.text.assign(buf);  // short: stays in the string's own storage
}

}  // namespace

void GameFeedback::Awake() {
  floating_.assign(Labels.size(), Floating{});
  for (size_t i = 0; i < Labels.size(); ++i)
    if (auto* l = Labels[i].Get()) {
      PlaceTopLeft(*l);
      l->text.clear();
      // Recorded before anything scales the label: later sizes are multiples of this one, so bumps
      // do not compound.
      floating_[i].size = l->fontSize;
    }
  if (auto* h = Height.Get()) {
    PlaceTopLeft(*h);
    heightSize_ = h->fontSize;
    h->text.clear();
  }
}

void GameFeedback::OnEnable() {
  GameEvents::AddListener(this);
}

void GameFeedback::OnDisable() {
  GameEvents::RemoveListener(this);
  // LateUpdate brings the view back while it runs; a shake cut short here would leave the camera
  // shifted.
  if (auto* cam = platform::Camera::Main()) cam->viewOffset = {};
  shakeLeft_ = 0;
}

// On false, out keeps its old value. ShowCount counts on that for its fallback position.
bool GameFeedback::ScreenPoint(Vec3 world, Vec2& out) const {
  platform::Camera* cam = platform::Camera::Main();
  if (!cam || !platform::Runtime::Exists()) return false;
  auto& rt = platform::Runtime::Current();
  Vec2 px;
  if (!cam->WorldToScreen(world, static_cast<float>(rt.ScreenWidth()),
                          static_cast<float>(rt.ScreenHeight()), px))
    return false;
  // Screen pixels to reference pixels: at a scale of 2, x = 300 becomes 150.
  const float s = platform::Widget::CanvasScale();
  out = {px.x / s, px.y / s};
  return true;
}

void GameFeedback::OnGameEvent(const GameEvent& e) {
  switch (e.kind) {
    case GameEventKind::CubePicked:
    case GameEventKind::CubeKnocked:
      // From the cube's middle (its pivot is the bottom face).
      if (auto* pops = Pops.Get())
        pops->Emit(e.position + Vec3{0, 0.25f, 0}, e.color, PopParticles);
      break;
    case GameEventKind::PairsPicked:
      if (e.count <= 0) break;  // a pick-up that found no pair shows nothing
      ShowCount(e.count, true);
      ShowHeight(e.height);
      break;
    case GameEventKind::PairsLost:
      ShowCount(e.count, false);
      ShowHeight(e.height);
      break;
    case GameEventKind::ObstacleHit:
      // A hit during a shake restarts it at full length; shakes do not add up.
      shakeLeft_ = ShakeTime;
      break;
    case GameEventKind::CoinsCredited:
    case GameEventKind::StepReached:
    case GameEventKind::WaterShed:
    case GameEventKind::Won:
    case GameEventKind::Fell:
      break;
  }
}

void GameFeedback::ShowCount(int count, bool gain) {
  if (Labels.empty() || count <= 0) return;
  if (any_ && last_ < floating_.size()) {
    Floating& f = floating_[last_];
    // The gap runs from the last count, not from the label's start. With MergeTime 0.45, losses at
    // 0, 0.4 and 0.8 s share one label, while a gain in between takes a new one.
    if (f.age >= 0 && f.gain == gain && f.age - f.lastHit < MergeTime) {
      if (platform::Text* label = Labels[last_].Get()) {
        f.count += count;
        f.lastHit = f.age;
        SetNumber(*label, gain ? "+" : "-", f.count);
        return;
      }
    }
  }
  const size_t i = next_ % Labels.size();
  next_ = (i + 1) % Labels.size();
  platform::Text* label = Labels[i].Get();
  if (!label) return;
  // The middle of the screen, kept when there is no right column or no camera to project its top
  // with.
  Vec2 at{platform::Widget::kReferenceWidth / 2, platform::Widget::kReferenceHeight / 2};
  GameControl* gc = GameControl::Inst.Get();
  if (auto* right = gc ? gc->BlockListRight.Get() : nullptr) {
    // An empty column has no top cube, so its node's position stands in.
    Vec3 anchor = right->GetCubeNum() > 0 ? right->GetTop() : right->GetNode()->Position();
    ScreenPoint(anchor, at);
  }
  Floating& f = floating_[i];
  f.from = at + LabelShift;
  f.age = 0;
  f.lastHit = 0;
  f.count = count;
  f.gain = gain;
  last_ = i;
  any_ = true;
  SetNumber(*label, gain ? "+" : "-", count);
  // This also restores the alpha that the last fade brought down.
  label->color = gain ? GainColor : LossColor;
  label->position = f.from;
  // The same 1.3 that LateUpdate's bump starts from, so the size does not jump on the next frame.
  label->fontSize = f.size * 1.3f;
}

void GameFeedback::ShowHeight(int height) {
  platform::Text* h = Height.Get();
  if (!h) return;
  SetNumber(*h, "", height);
  // Restarts the bump and the display time. LateUpdate does the placing, because the number
  // follows the character.
  heightAge_ = 0;
}

void GameFeedback::LateUpdate() {
  const float dt = platform::Time::DeltaTime();

  for (size_t i = 0; i < floating_.size(); ++i) {
    Floating& f = floating_[i];
    if (f.age < 0) continue;  // idle: no need to look the label up
    platform::Text* label = Labels[i].Get();
    if (!label) continue;
    f.age += dt;
    // It rises once; counts merged into it keep it up there until they stop.
    const float since = f.age - f.lastHit;
    // The first test also keeps the division by LabelTime below from dividing by zero.
    if (LabelTime <= 0 || since >= LabelTime) {
      f.age = -1;
      label->text.clear();
      continue;
    }
    // Capped because merged counts can keep a label alive past LabelTime: with 0.9, a count merged
    // at age 0.4 lets it live to 1.3, and it rests at the top from 0.9 on.
    const float t = std::min(f.age / LabelTime, 1.0f);
    // Fast at first, then slowing: halfway through the time the label has made 0.75 of its rise.
    const float rise = 1 - (1 - t) * (1 - t);
    label->position = f.from + Vec2{0, -LabelRise * rise};
    // Measured from the last count, so a merge during the fade brings the label back to full
    // opacity.
    label->color.a = std::clamp((LabelTime - since) / kFadeTime, 0.0f, 1.0f);
    const float bump = std::max(0.0f, 1 - since / kBumpTime);
    label->fontSize = f.size * (1 + 0.3f * bump);
  }

  if (platform::Text* h = Height.Get(); h && heightAge_ >= 0) {
    heightAge_ += dt;
    Vec2 at;
    const platform::Node* character = Character.Get();
    if (heightAge_ >= HeightTime || !character ||
        !ScreenPoint(character->Position() + HeightOffset, at)) {
      // When the character has no screen point the text is cleared but the age runs on; the next
      // ShowHeight writes a number again.
      if (heightAge_ >= HeightTime) heightAge_ = -1;
      h->text.clear();
    } else {
      // Which way the track goes on screen: the point of it the view aims at.
      Vec2 ahead;
      Vec3 track;
      // Without a verdict from the track the number stays with the side it is on, or finishes
      // easing towards it.
      float goal = heightSide_ > 0 ? 1.0f : -1.0f;
      const CameraFollow* view = View.Get();
      if (view && view->TrackAhead(track) && ScreenPoint(track, ahead)) {
        // Negative means the track lies on the number's own side. With a shift to the right and
        // the track 20 pixels to the right, run is -20 and the number moves away.
        const float run = (ahead.x - at.x) * (HeightShift.x < 0 ? 1.0f : -1.0f);
        // Away while the track runs off to the number's side, back once it does not.
        if (run < -kSideSwitch) goal = -1;
        // Between -8 and -4 neither test holds, so a track hovering near the limit does not make
        // the number flicker between sides.
        if (run > -kSideSwitch / 2) goal = 1;
      }
      // The way from 1 to -1 is 2 long, hence the factor: a frame of 0.02 s moves it by 0.2.
      const float step = dt / kSideTime * 2;
      heightSide_ = goal > heightSide_ ? std::min(goal, heightSide_ + step)
                                       : std::max(goal, heightSide_ - step);
      // It fades out on one side and in on the other, never crossing the character.
      h->position = at + Vec2{HeightShift.x * (heightSide_ < 0 ? -1.0f : 1.0f), HeightShift.y};
      const float bump = std::max(0.0f, 1 - heightAge_ / kBumpTime);
      h->fontSize = heightSize_ * (1 + 0.4f * bump);
      h->color.a =
          std::clamp((HeightTime - heightAge_) / kFadeTime, 0.0f, 1.0f) * std::fabs(heightSide_);
    }
  }

  if (shakeLeft_ > 0) {
    // Stops at exactly 0, so the last pass has zero amplitude and writes a zero offset before this
    // block is skipped.
    shakeLeft_ = std::max(0.0f, shakeLeft_ - dt);
    shakeClock_ += dt;
    if (platform::Camera* cam = platform::Camera::Main()) {
      // Fades linearly: with 0.15 of 0.3 s left, a strength of 0.12 gives 0.06.
      const float amp = ShakeTime > 0 ? ShakeStrength * shakeLeft_ / ShakeTime : 0;
      const platform::Quat r = cam->GetNode()->Rotation();
      // Turned by the camera's rotation, so the shift lies in the picture plane. The two rates
      // differ to keep the motion off a single straight line.
      cam->viewOffset = r * Vec3::Right() * (std::sin(shakeClock_ * 57) * amp) +
                        r * Vec3::Up() * (std::sin(shakeClock_ * 43 + 1) * amp * 0.7f);
    }
  }
}

void GameFeedback::Describe(platform::ComponentType<GameFeedback>& t) {
  t.Field("Pops", &GameFeedback::Pops)
      .Field("PopParticles", &GameFeedback::PopParticles)
      .Field("Labels", &GameFeedback::Labels)
      .Field("GainColor", &GameFeedback::GainColor)
      .Field("LossColor", &GameFeedback::LossColor)
      .Field("LabelTime", &GameFeedback::LabelTime)
      .Field("LabelRise", &GameFeedback::LabelRise)
      .Field("LabelShift", &GameFeedback::LabelShift)
      .Field("MergeTime", &GameFeedback::MergeTime)
      .Field("Height", &GameFeedback::Height)
      .Field("Character", &GameFeedback::Character)
      .Field("HeightOffset", &GameFeedback::HeightOffset)
      .Field("HeightShift", &GameFeedback::HeightShift)
      .Field("View", &GameFeedback::View)
      .Field("HeightTime", &GameFeedback::HeightTime)
      .Field("ShakeTime", &GameFeedback::ShakeTime)
      .Field("ShakeStrength", &GameFeedback::ShakeStrength);
}

}  // namespace stilts
