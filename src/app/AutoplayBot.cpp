#include "app/AutoplayBot.h"

#include <algorithm>
#include <cmath>

#include "flow/GameControl.h"
#include "game/BlockData.h"
#include "game/BlockList.h"
#include "game/BlockPicker.h"
#include "platform/anim/BipedIK.h"
#include "platform/core/Node.h"
#include "platform/core/Runtime.h"
#include "platform/physics/BoxCollider.h"
#include "platform/services/Input.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/Widget.h"
#include "player/PLAYER_MOVE_STATE.h"
#include "player/PlayerFootMoveControl.h"
#include "player/PlayerMover.h"
#include "sims/AdDisplay.h"
#include "ui/GameUI.h"
#include "ui/GameoverUI.h"

namespace stilts::app {

using namespace platform;

namespace {

constexpr float kLookAhead = 5.0f;
constexpr float kRowDepth = 0.9f;  // items this close together along the track are met together
constexpr float kPassed = 0.1f;    // an item this far behind the feet's boxes is behind them
constexpr float kMargin = 0.12f;   // lateral clearance kept from walls
constexpr int kEndWait = 60;       // frames the end panel shows before tapping restart
// Cubes farther than this from the runner (across the ground) are out of
// reach of the look-ahead; the cube list stops being read at the first one.
constexpr float kReach = kLookAhead + 2.0f;

struct Frame2 {
  Vec3 origin, right, forward;
  float U(Vec3 p) const { return Vec3::Dot(p - origin, right); }
  float V(Vec3 p) const { return Vec3::Dot(p - origin, forward); }
};

}  // namespace

FrameInput AutoplayBot::Press(Vec2 at) {
  FrameInput in;
  pointer_ = at;
  in.pointer = at;
  in.pointerDown = true;
  in.pointerHeld = true;
  held_ = true;
  return in;
}

FrameInput AutoplayBot::Hold(Vec2 at) {
  FrameInput in;
  pointer_ = at;
  in.pointer = at;
  in.pointerHeld = true;
  return in;
}

FrameInput AutoplayBot::Release() {
  FrameInput in;
  in.pointer = pointer_;
  in.pointerUp = held_;
  held_ = false;
  return in;
}

Vec2 AutoplayBot::RestPoint() const {
  return {Widget::kReferenceWidth * 0.5f, Widget::kReferenceHeight * 0.78f};
}

void AutoplayBot::Rescan(Runtime& rt) {
  sceneLoads_ = rt.SceneLoadCount();
  blocks_.clear();
  collected_ = false;
  cursor_ = 0;
  halfClosed_ = -1;
  screens_.clear();
  screensPending_ = kNoScreens;
  endFrames_ = 0;
  tapPhase_ = 0;
  held_ = false;
  recentre_ = 0;
}

// Once the scene has chosen its layout (after its first frame): the armed
// cubes on the track, in the order the track lays them. A cube that is no
// longer armed never is again, so the list holds no others.
void AutoplayBot::Collect(Runtime& rt) {
  collected_ = true;
  blocks_.clear();
  cursor_ = 0;
  if (Scene* s = rt.ActiveScene())
    for (Node* top : s->TopLevelNodes())
      for (BlockData* b : top->GetComponentsInChildren<BlockData>())
        if (b->Tag == Tags::Block)
          blocks_.push_back(
              {platform::Ref<BlockData>(b),
               platform::Ref<BoxCollider>(b->GetNode()->GetComponent<BoxCollider>())});
  ahead_.reserve(64);
  row_.reserve(64);
}

float AutoplayBot::ChooseWeight(const std::vector<Item>& row, float now, float s0, float s1,
                                float half) const {
  float best = now, bestScore = 1e30f;
  for (int i = 0; i <= 50; ++i) {
    float w = static_cast<float>(i) / 50.0f;
    float s = s0 + (s1 - s0) * w;
    float score = std::fabs(w - now) * 0.01f;
    for (const Item& it : row) {
      for (float side : {-1.0f, 1.0f}) {
        float c = side * s;
        if (it.pickup) {
          // Collect: the foot's lane must run through the cube's middle.
          float mid = (it.uMin + it.uMax) / 2;
          if (std::fabs(mid - c) > 0.05f) score += 1.0f + std::fabs(mid - c);
        } else if (c + half + kMargin > it.uMin && c - half - kMargin < it.uMax) {
          score += 100.0f;
        }
      }
    }
    if (score < bestScore - 1e-6f) {
      bestScore = score;
      best = w;
    }
  }
  return best;
}

FrameInput AutoplayBot::Steer(float weightNow, float perPixel) {
  // Bring the finger back to the middle when it nears an edge: hold still one
  // frame (the legs keep their weight), lift, press again.
  if (recentre_ > 0) {
    --recentre_;
    if (recentre_ == 1) return Release();
    if (recentre_ == 0) return Press(RestPoint());
    return Hold(pointer_);
  }
  float delta = target_ - weightNow;
  if (std::fabs(delta) < 0.01f || perPixel <= 0) return Hold(pointer_);
  float px = std::clamp(delta / perPixel, -kMaxStep, kMaxStep);
  float x = pointer_.x + px;
  if (x < 20 || x > Widget::kReferenceWidth - 20) {
    recentre_ = 3;
    return Hold(pointer_);
  }
  return Hold({x, pointer_.y});
}

FrameInput AutoplayBot::EndScreen(Runtime& rt) {
  if (held_) return Release();
  if (AdDisplay::Current()) return FrameInput{};  // the ad closes by itself
  Button* restart = nullptr;
  if (Scene* s = rt.ActiveScene()) {
    // The end panels are part of the scene, some built only when first shown:
    // walking the whole scene (every cube of the track) each frame of the end
    // screen cost more than the bot's steering, so the screens are found once
    // and again whenever a put-off part of the scene has been built.
    if (s->PendingBuildCount() != screensPending_) {
      screensPending_ = s->PendingBuildCount();
      screens_.clear();
      for (Node* top : s->TopLevelNodes()) {
        top->GetComponentsInChildren(found_, true);
        for (GameoverUI* g : found_) screens_.emplace_back(g);
      }
    }
    // The last one shown, in scene order, as a walk of the shown nodes finds them.
    for (const Ref<GameoverUI>& ref : screens_) {
      GameoverUI* g = ref.Get();
      if (g && g->GetNode()->ActiveInHierarchy() && g->Restart && g->Restart->IsActiveAndEnabled())
        restart = g->Restart.Get();
    }
  }
  if (!restart) return FrameInput{};
  Rect r = restart->ScreenRect();
  Vec2 c{r.x + r.w / 2, r.y + r.h / 2};
  // Only a button on the screen (the panel may still be on its way in).
  if (c.x < 0 || c.y < 0 || c.x > static_cast<float>(rt.ScreenWidth()) ||
      c.y > static_cast<float>(rt.ScreenHeight()))
    return FrameInput{};
  // A moment to read it once it is in.
  if (++endFrames_ < kEndWait) return FrameInput{};
  // Tap, then give the screen time (an interstitial may come first).
  ++tapPhase_;
  if (tapPhase_ == 1) return Press(c);
  if (tapPhase_ == 2) return Release();
  if (tapPhase_ > 240) tapPhase_ = 0;
  return FrameInput{};
}

FrameInput AutoplayBot::Next(Runtime& rt) {
  if (rt.SceneLoadCount() != sceneLoads_) Rescan(rt);
  PlayerMover* mover = PlayerMover::inst.Get();
  PlayerFootMoveControl* legs = PlayerFootMoveControl::inst.Get();
  GameControl* gc = GameControl::Inst.Get();
  if (!mover || !legs || !gc || !gc->BlockListLeft || !gc->BlockListRight) {
    return held_ ? Release() : FrameInput{};
  }
  if (GameUI::Inst && GameUI::Inst->EndState >= 0) return EndScreen(rt);
  if (mover->_stPlayer == PLAYER_MOVE_STATE::OVER) return held_ ? Release() : FrameInput{};

  if (!held_) {
    Vec2 p = RestPoint();
    if (Widget::IsPointerOverControl(p)) p.y = Widget::kReferenceHeight * 0.6f;
    return Press(p);
  }

  Node* body = mover->GetNode();
  Frame2 f{body->Position(), body->Right(), body->Forward()};
  BlockPicker* pl = gc->BlockListLeft->GetNode()->GetComponentInChildren<BlockPicker>();
  BlockPicker* pr = gc->BlockListRight->GetNode()->GetComponentInChildren<BlockPicker>();
  if (!pl || !pr) return Hold(pointer_);
  float uL = f.U(pl->GetNode()->Position()), uR = f.U(pr->GetNode()->Position());
  float sNow = (uR - uL) / 2;
  float wNow = legs->FootMovesUp();
  if (halfClosed_ < 0 && wNow <= 0.0f) halfClosed_ = sNow;
  float s0 = halfClosed_ < 0 ? sNow : halfClosed_;
  float s1 = s0 + 1;
  if (BipedIK* ik = legs->footMoveBody.Get())
    if (ik->rightFootEffector.target && ik->leftFootEffector.target)
      s1 = (f.U(ik->rightFootEffector.target->Position()) -
            f.U(ik->leftFootEffector.target->Position())) /
           2;
  if (s1 - s0 < 0.05f) s1 = s0 + 0.05f;

  float half = 0.2f, halfAlong = 0.25f, footY0 = 0, footY1 = 0.5f;
  if (auto* col = pl->GetNode()->GetComponent<BoxCollider>()) {
    Bounds b = col->WorldBounds();
    half = std::max(std::fabs(b.extents.x * f.right.x) + std::fabs(b.extents.z * f.right.z), 0.05f);
    // A cube is behind only once the foot's box has left it: until then a
    // change of the legs could still sweep the foot into it.
    halfAlong = std::fabs(b.extents.x * f.forward.x) + std::fabs(b.extents.z * f.forward.z);
    footY0 = b.Min().y;
    footY1 = b.Max().y;
  }

  if (!collected_) Collect(rt);
  std::vector<Item>& ahead = ahead_;
  ahead.clear();
  bool atCursor = true;  // still reading the cubes the cursor may move past
  for (size_t i = cursor_; i < blocks_.size(); ++i) {
    BlockData* b = blocks_[i].block.Get();
    BoxCollider* col = b && b->Tag == Tags::Block ? blocks_[i].box.Get() : nullptr;
    if (!col) {  // gone or no longer armed: for good
      if (atCursor) cursor_ = i + 1;
      continue;
    }
    Bounds bb = col->WorldBounds();
    float cu = f.U(bb.center), cv = f.V(bb.center);
    float eu = std::fabs(bb.extents.x * f.right.x) + std::fabs(bb.extents.z * f.right.z);
    float ev = std::fabs(bb.extents.x * f.forward.x) + std::fabs(bb.extents.z * f.forward.z);
    if (cu * cu + cv * cv > kReach * kReach) break;  // the rest of the track is farther on
    if (cv + ev < -(halfAlong + kPassed)) {          // behind the feet
      if (atCursor) cursor_ = i + 1;
      continue;
    }
    atCursor = false;
    if (!b->GetNode()->ActiveInHierarchy() || !b->GetNode()->CompareTag("Block")) continue;
    if (!col->Enabled()) continue;
    if (bb.Min().y > footY1 || bb.Max().y < footY0) continue;  // above or below the feet
    if (cv - ev > kLookAhead) continue;
    ahead.push_back({cu - eu, cu + eu, cv - ev, cv + ev, b->TagColor == pl->Tag});
  }
  if (!ahead.empty()) {
    std::sort(ahead.begin(), ahead.end(),
              [](const Item& a, const Item& b) { return a.vMin < b.vMin; });
    std::vector<Item>& row = row_;
    row.clear();
    for (const Item& it : ahead)
      if (it.vMin <= ahead.front().vMin + kRowDepth) row.push_back(it);
    target_ = ChooseWeight(row, wNow, s0, s1, half);
  }
  // A pixel of pointer travel counts as the game measures drags on this screen.
  return Steer(wNow, legs->MoveSpeedButton * platform::Input::DragAmount({0, 0}, {1, 0}));
}

}  // namespace stilts::app
