#include "ui/TutorialHand.h"

#include <algorithm>
#include <cmath>
#include <vector>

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
#include "player/PlayerFootMoveControl.h"
#include "ui/GameUI.h"

namespace stilts {

using platform::Node;
using platform::Vec3;

namespace {

constexpr float kLeaveTime = 0.5f;  // seconds of fading out
constexpr float kEaseTime = 0.25f;  // real seconds the slow-down takes to set in or lift
constexpr float kDragged = 0.08f;   // a change of leg weight that counts as a drag
constexpr float kCubeHalf = BlockData::Size / 2;

// A backward search from position 0 can match only at the start of the text.
bool StartsWith(const std::string& s, const char* prefix) {
  return s.rfind(prefix, 0) == 0;
}

bool IsPiece(const Node& n) {
  return StartsWith(n.Name(), "Wall") || StartsWith(n.Name(), "Stack");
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

ColorTags FeetColour() {
  return BlockPicker::Inst ? BlockPicker::Inst->Tag : ColorTags::Yellow;
}

// How far along the piece's own axis its far side lies.
float FarSide(const Node& piece) {
  const Vec3 fwd = piece.Forward();
  float depth = 0;
  for (int i = 0; i < piece.ChildCount(); ++i)
    depth = std::max(depth, Vec3::Dot(piece.GetChild(i)->Position() - piece.Position(), fwd));
  return depth;
}

float Ahead(const Node& piece, const Node& player) {
  return Vec3::Dot(piece.Position() - player.Position(), piece.Forward());
}

bool Armed(const Node& piece) {
  for (const BlockData* cube : piece.GetComponentsInChildren<BlockData>())
    if (cube->Tag != Tags::None) return true;
  return false;
}

float LegWeight() {
  const PlayerFootMoveControl* legs = PlayerFootMoveControl::inst.Get();
  return legs ? legs->FootMovesUp() : 0;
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

void TutorialHand::OnDisable() {
  // Never leaves the game slowed down behind it.
  if (slowing_ && platform::Time::TimeScale() > 0) platform::Time::SetTimeScale(1);
  slowing_ = false;
}

TutorialHand::Drag TutorialHand::Needs(const Node& piece) const {
  const bool wall = StartsWith(piece.Name(), "Wall");
  const ColorTags feet = FeetColour();
  const Vec3 right = piece.Right();
  bool closed = false, spread = false, pickup = false;
  const std::vector<BlockData*> cubes = piece.GetComponentsInChildren<BlockData>();
  for (const BlockData* cube : cubes) {
    if (cube->Tag == Tags::None) continue;  // taken already
    const float u = std::fabs(Vec3::Dot(cube->GetNode()->Position() - piece.Position(), right));
    (std::fabs(u - ClosedLane) <= std::fabs(u - SpreadLane) ? closed : spread) = true;
    pickup = !wall && cube->TagColor == feet;
  }
  if (closed == spread) return Drag::None;  // nothing left, or both lanes: no one drag does it
  // Cubes of the feet's colour are met; anything else is gone round.
  if (pickup) return closed ? Drag::Close : Drag::Spread;
  return closed ? Drag::Spread : Drag::Close;
}

void TutorialHand::FindObstacle() {
  GameUI* ui = GameUI::Inst.Get();
  Node* level = ui ? ui->ShownLevel() : nullptr;
  if (!level) return;
  level_ = platform::Ref<Node>(level);
  cursor_ = 0;
  const ColorTags feet = FeetColour();
  for (int i = 0; i < level->ChildCount(); ++i) {
    Node* piece = level->GetChild(i);
    if (!IsPiece(*piece)) continue;
    const bool wall = StartsWith(piece->Name(), "Wall");
    auto* cube = piece->GetComponentInChildren<BlockData>();
    if (!cube || (!wall && cube->TagColor == feet)) continue;
    obstacle_ = platform::Ref<Node>(piece);
    return;
  }
}

bool TutorialHand::Passed() const {
  Node* o = obstacle_.Get();
  if (!o || !Player) return true;
  return -Ahead(*o, *Player) > FarSide(*o) + PassBy;
}

TutorialHand::Drag TutorialHand::NextNeed() {
  Node* level = level_.Get();
  const Node* player = Player.Get();
  if (!level || !player) return Drag::None;
  for (int i = cursor_; i < level->ChildCount(); ++i) {
    Node* piece = level->GetChild(i);
    // Also passed: a piece whose cubes are all taken (they stay in it a while).
    const bool passed =
        !IsPiece(*piece) || !Armed(*piece) || -Ahead(*piece, *player) > FarSide(*piece) + kCubeHalf;
    if (passed) {
      if (i == cursor_) ++cursor_;
      continue;
    }
    return Needs(*piece);
  }
  return Drag::None;
}

void TutorialHand::Slow(bool wanted, float realDt) {
  if (wanted && !slowDone_) {
    if (!slowing_) {
      slowing_ = true;
      slowFor_ = 0;
      weightAtSlow_ = LegWeight();
    }
    slowFor_ += realDt;
    if (slowFor_ >= SlowMost || std::fabs(LegWeight() - weightAtSlow_) > kDragged) slowDone_ = true;
  }
  if (!slowing_) return;
  const float now = platform::Time::TimeScale();
  if (now <= 0) return;  // paused (settings, an ad): theirs to give back
  const bool slow = wanted && !slowDone_;
  const float goal = slow ? std::clamp(SlowScale, 0.05f, 1.0f) : 1.0f;
  const float step = realDt / kEaseTime;
  const float next = now < goal ? std::min(goal, now + step) : std::max(goal, now - step);
  platform::Time::SetTimeScale(next);
  if (!slow && next >= 1) slowing_ = false;
}

void TutorialHand::Show(Drag d) {
  if (d != Drag::None && d != shown_) {
    shown_ = d;
    clock_ = 0;  // a new stroke from its start
  }
  if (shown_ == Drag::None) {
    Place(0, 1, 0);
    return;
  }
  // One stroke the way the drag goes, then the hand lifts and starts again.
  const float period = std::max(Period, 0.2f);
  const float t = std::fmod(clock_, period) / period;
  const float travel = SmoothStep(t / 0.7f);
  const float alpha =
      std::min(std::clamp(t / 0.1f, 0.0f, 1.0f), std::clamp((1 - t) / 0.2f, 0.0f, 1.0f));
  const float dir = shown_ == Drag::Spread ? 1.0f : -1.0f;
  Place(dir * Sweep * (travel - 0.5f), 1, alpha);
  if (auto* label = Label.Get()) {
    label->color.a = 1;
    // Translated again only when the language changes.
    const int language = Language::IsChinese() ? 6 : 10;
    if (language != language_) {
      language_ = language;
      spread_ = Language::GetStr(SpreadText, true);
      close_ = Language::GetStr(CloseText, true);
    }
    label->text.assign(shown_ == Drag::Spread ? spread_ : close_);
  }
}

void TutorialHand::Place(float x, float scale, float alpha) {
  if (auto* hand = Hand.Get()) {
    hand->position = {home_.x + x, home_.y};
    hand->size = handSize_ * scale;
    SetAlpha(hand, alpha);
  }
}

void TutorialHand::Update() {
  if (phase_ == Phase::Gone) return;
  // The hand moves in real time: it keeps showing the drag while the game is slowed.
  const float realDt = platform::Time::TimeScale() > 0 ? platform::Time::UnscaledDeltaTime() : 0;
  const float dt = realDt;
  clock_ += dt;
  GameControl* gc = GameControl::Inst.Get();
  const bool over =
      gc && (gc->gameState == GameState::GAME_OVER || gc->gameState == GameState::GAME_PASS);

  switch (phase_) {
    case Phase::Waiting: {
      // A press, again and again, until the run begins.
      const float press = 0.5f - 0.5f * std::cos(clock_ * 2 * platform::kPi / 1.1f);
      Place(0, 1 - 0.15f * press, 1);
      if (auto* label = Label.Get()) label->color.a = 1;
      if (RunStarted()) {
        FindObstacle();
        phase_ = Phase::Showing;
        clock_ = 0;
      }
      break;
    }
    case Phase::Showing: {
      if (over || Passed()) {
        phase_ = Phase::Leaving;
        leave_ = 0;
        // Seen to its end: it never comes back.
        if (!over) platform::Store::SetInt(SeenKey, 1);
        Slow(false, realDt);
        break;
      }
      Show(NextNeed());
      // Slowed just before the first obstacle, unless the legs are already as it needs them.
      bool slow = false;
      if (const Node* o = obstacle_.Get(); o && Player) {
        const float ahead = Ahead(*o, *Player);
        const Drag need = Needs(*o);
        const bool ready = need == Drag::Spread ? LegWeight() >= 0.5f : LegWeight() <= 0.5f;
        slow = need != Drag::None && !ready && ahead <= SlowBefore && ahead > -kCubeHalf;
      }
      Slow(slow, realDt);
      break;
    }
    case Phase::Leaving: {
      Slow(false, realDt);
      leave_ += dt;
      const float a = std::max(0.0f, 1 - leave_ / kLeaveTime);
      if (auto* hand = Hand.Get()) SetAlpha(hand, a);
      if (auto* label = Label.Get()) label->color.a = a;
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
      .Field("SeenKey", &TutorialHand::SeenKey)
      .Field("ClosedLane", &TutorialHand::ClosedLane)
      .Field("SpreadLane", &TutorialHand::SpreadLane)
      .Field("SlowScale", &TutorialHand::SlowScale)
      .Field("SlowBefore", &TutorialHand::SlowBefore)
      .Field("SlowMost", &TutorialHand::SlowMost);
}

}  // namespace stilts
