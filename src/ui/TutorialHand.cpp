/*
 * Takes a hand and a line of text through a lesson: pressing until the run begins, sweeping while
 * the first obstacle is ahead, fading out, then gone. Update moves the phase forwards only, and
 * Start can jump straight to the end. Start also saves the hand's place and size, and Place works
 * from those, so movement never adds up to a drift. The obstacle is looked up once, as the run
 * begins.
 */
#include "ui/TutorialHand.h"

#include <algorithm>
#include <cmath>

#include "common/Language.h"
#include "flow/GameControl.h"
#include "game/BlockData.h"
#include "game/BlockPicker.h"
#include "platform/core/Node.h"
#include "platform/services/Store.h"
#include "platform/services/Time.h"
#include "platform/widgets/Image.h"
#include "platform/widgets/Text.h"
#include "platform/widgets/Widget.h"
#include "ui/GameUI.h"

namespace stilts {

using platform::Node;
using platform::Vec3;

namespace {

constexpr float kLeaveTime = 0.5f;  // seconds of fading out

// A backward search from position 0 can match only at the start of the text.
bool StartsWith(const std::string& s, const char* prefix) {
  return s.rfind(prefix, 0) == 0;
}

// The run has begun: the display hides its start hint at the first touch.
bool RunStarted() {
  // Without a display or a hint the run counts as not begun, so the hand keeps pressing.
  GameUI* ui = GameUI::Inst.Get();
  return ui && ui->Tip && !ui->Tip->ActiveSelf();
}

float SmoothStep(float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  // Slow at both ends: 0.25 gives about 0.16 and 0.5 gives 0.5. The hand so turns round without a
  // jerk.
  return t * t * (3 - 2 * t);
}

// Image and Text each hold their own colour, so both types are tried; another kind of component is
// left as it is.
void SetAlpha(platform::Component* c, float a) {
  if (auto* image = dynamic_cast<platform::Image*>(c)) image->color.a = a;
  if (auto* text = dynamic_cast<platform::Text*>(c)) text->color.a = a;
}

}  // namespace

bool TutorialHand::Wanted() const {
  return GameUI::GetLevel() <= 1 && platform::Store::GetInt(SeenKey, 0) == 0;
}

void TutorialHand::Start() {
  if (auto* hand = Hand.Get()) {
    home_ = hand->position;
    handSize_ = hand->size;
  }
  if (!Wanted()) {
    // Set along with hiding the node, so that Update has nothing to do even if it is called.
    phase_ = Phase::Gone;
    GetNode()->SetActive(false);
    return;
  }
  if (auto* label = Label.Get()) label->text.clear();
}

// Takes the first match in child order; distances are not compared. If nothing matches, obstacle_
// stays empty and Passed answers true.
void TutorialHand::FindObstacle() {
  GameUI* ui = GameUI::Inst.Get();
  Node* level = ui ? ui->ShownLevel() : nullptr;
  if (!level) return;
  const ColorTags feet = BlockPicker::Inst ? BlockPicker::Inst->Tag : ColorTags::Yellow;
  for (int i = 0; i < level->ChildCount(); ++i) {
    Node* piece = level->GetChild(i);
    const bool wall = StartsWith(piece->Name(), "Wall");
    if (!wall && !StartsWith(piece->Name(), "Stack")) continue;
    auto* cube = piece->GetComponentInChildren<BlockData>();
    // A wall counts whatever its colour, but a stack in the colour of the feet is no obstacle. A
    // piece without block data is skipped.
    if (!cube || (!wall && cube->TagColor == feet)) continue;
    obstacle_ = platform::Ref<Node>(piece);
    return;
  }
}

bool TutorialHand::Passed() const {
  Node* o = obstacle_.Get();
  // Without an obstacle or a player there is nothing to wait for, so the lesson may end.
  if (!o || !Player) return true;
  const Vec3 fwd = o->Forward();
  float depth = 0;
  // The far side is the child farthest along the forward direction, never less than 0. With
  // children at 0, 1 and 2 and a PassBy of 1.5, the player must be more than 3.5 units past the
  // piece's origin.
  for (int i = 0; i < o->ChildCount(); ++i)
    depth = std::max(depth, Vec3::Dot(o->GetChild(i)->Position() - o->Position(), fwd));
  return Vec3::Dot(Player->Position() - o->Position(), fwd) > depth + PassBy;
}

// x is an offset from the saved place and scale a factor on the saved size; the height stays
// fixed.
void TutorialHand::Place(float x, float scale, float alpha) {
  if (auto* hand = Hand.Get()) {
    hand->position = {home_.x + x, home_.y};
    hand->size = handSize_ * scale;
    SetAlpha(hand, alpha);
  }
  if (auto* label = Label.Get()) label->color.a = alpha;
}

void TutorialHand::Update() {
  if (phase_ == Phase::Gone) return;
  const float dt = platform::Time::DeltaTime();
  clock_ += dt;
  GameControl* gc = GameControl::Inst.Get();
  const bool over =
      gc && (gc->gameState == GameState::GAME_OVER || gc->gameState == GameState::GAME_PASS);

  switch (phase_) {
    case Phase::Waiting: {
      // A press, again and again, until the run begins.
      const float press = 0.5f - 0.5f * std::cos(clock_ * 2 * platform::kPi / 1.1f);
      // press swings from 0 to 1 and back every 1.1 seconds, so the hand shrinks to 0.85 of its
      // size at the deepest point.
      Place(0, 1 - 0.15f * press, 1);
      if (RunStarted()) {
        FindObstacle();
        phase_ = Phase::Showing;
        // Restarted so that the sweep begins at its left end.
        clock_ = 0;
      }
      break;
    }
    case Phase::Showing: {
      // An attempt that ends first also closes the lesson, but is not stored as seen, so the
      // lesson can show again.
      if (over || Passed()) {
        phase_ = Phase::Leaving;
        leave_ = 0;
        // Seen to its end: it never comes back.
        if (!over) platform::Store::SetInt(SeenKey, 1);
        break;
      }
      // The lower limit keeps a zero or negative Period out of the division.
      const float period = std::max(Period, 0.2f);
      const float t = std::fmod(clock_, period) / period;
      const bool spreading = t < 0.5f;
      const float x = spreading ? SmoothStep(t * 2) : 1 - SmoothStep((t - 0.5f) * 2);
      // With a Sweep of 120 and a Period of 1.8 the hand goes from -60 to 60 in 0.9 s and back in
      // the next 0.9 s.
      Place(Sweep * (x - 0.5f), 1, 1);
      if (auto* label = Label.Get()) {
        // Translated again only when the language changes.
        const int language = Language::IsChinese() ? 6 : 10;
        // language_ starts at 0, which equals neither value, so the first pass translates too.
        if (language != language_) {
          language_ = language;
          spread_ = Language::GetStr(SpreadText, true);
          close_ = Language::GetStr(CloseText, true);
        }
        label->text.assign(spreading ? spread_ : close_);
      }
      break;
    }
    case Phase::Leaving: {
      leave_ += dt;
      const float a = std::max(0.0f, 1 - leave_ / kLeaveTime);
      // Only the alpha changes, so the hand fades where the sweep left it.
      if (auto* hand = Hand.Get()) SetAlpha(hand, a);
      if (auto* label = Label.Get()) label->color.a = a;
      // The node is switched off only once the fade has reached zero.
      if (a <= 0) {
        phase_ = Phase::Gone;
        GetNode()->SetActive(false);
      }
      break;
    }
    case Phase::Gone:
      break;
  }
}

void TutorialHand::Describe(platform::ComponentType<TutorialHand>& t) {
  t.Field("Hand", &TutorialHand::Hand)
      .Field("Label", &TutorialHand::Label)
      .Field("Player", &TutorialHand::Player)
      .Field("SpreadText", &TutorialHand::SpreadText)
      .Field("CloseText", &TutorialHand::CloseText)
      .Field("Sweep", &TutorialHand::Sweep)
      .Field("Period", &TutorialHand::Period)
      .Field("PassBy", &TutorialHand::PassBy)
      .Field("SeenKey", &TutorialHand::SeenKey);
}

}  // namespace stilts
