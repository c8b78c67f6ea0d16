/*
 * Shows newly credited coins flying from a reward text to the coin counter. Credit events add to a
 * shared pending count; Update launches it as one flight once this component is idle and no scene
 * load is pending, then moves the coin images and makes both texts follow the coins that have
 * landed. After the last landing the flight is held for a while, and Busy() stays true until that
 * ends.
 */
#include "ui/CoinFlight.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Runtime.h"
#include "platform/services/Time.h"
#include "platform/widgets/Image.h"
#include "platform/widgets/Text.h"
#include "platform/widgets/Widget.h"
#include "ui/GameUI.h"

namespace stilts {

using platform::Vec2;

namespace {

// Shared by all instances and kept when one is disabled, so coins credited in one scene can fly in
// the next.
int64_t g_pending = 0;
int g_flying = 0;  // enabled flights with coins in the air
constexpr float kBumpTime = 0.15f;

// Divides screen pixels by the canvas scale: x 100, width 50 at scale 2 gives 62.5.
Vec2 CentreOf(const platform::Widget& w) {
  platform::Rect r = w.ScreenRect();
  const float s = platform::Widget::CanvasScale();
  return {(r.x + r.w / 2) / s, (r.y + r.h / 2) / s};
}

}  // namespace

int64_t CoinFlight::Pending() {
  return g_pending;
}

void CoinFlight::ResetPending() {
  g_pending = 0;
  g_flying = 0;
}

// Sizes flights_ to match Coins; Update uses one index for both, so Coins must not shrink
// afterwards.
void CoinFlight::Awake() {
  flights_.assign(Coins.size(), Flight{});
  for (auto& c : Coins)
    if (c) {
      c->anchorMin = {0, 0};
      c->anchorMax = {0, 0};
      c->color.a = 0;
    }
  if (auto* t = Target.Get()) targetSize_ = t->size;
}

void CoinFlight::OnEnable() {
  GameEvents::AddListener(this);
}

void CoinFlight::OnDisable() {
  GameEvents::RemoveListener(this);
  // A component counts once in g_flying from launch to the end of its hold, so it gives that one
  // back here.
  if (Flying() || hold_ > 0) --g_flying;
  hold_ = 0;
  for (Flight& f : flights_) f.on = false;
}

void CoinFlight::OnGameEvent(const GameEvent& e) {
  if (e.kind == GameEventKind::CoinsCredited && e.count > 0) g_pending += e.count;
}

bool CoinFlight::Busy() {
  return g_pending > 0 || g_flying > 0;
}

int64_t CoinFlight::Shown() const {
  if (!Flying()) return GameUI::GetCoin();
  const int n = static_cast<int>(flights_.size());
  // Multiplies before dividing: 100 coins on 8 images with 3 landed adds 37.
  return from_ + (n > 0 ? amount_ * landed_ / n : amount_);
}

bool CoinFlight::Flying() const {
  return std::any_of(flights_.begin(), flights_.end(), [](const Flight& f) { return f.on; });
}

void CoinFlight::Launch() {
  amount_ = g_pending;
  // The total already includes the credited coins: 250 with 100 pending starts the count at 150.
  from_ = std::max<int64_t>(0, GameUI::GetCoin() - amount_);
  g_pending = 0;
  landed_ = 0;
  source_ = nullptr;
  for (auto& src : Sources)
    if (src && src->GetNode()->ActiveInHierarchy()) {
      source_ = src.Get();
      From = CentreOf(*source_);
      break;
    }
  // Without images nothing could land to lower g_flying again, so it must not be raised.
  if (flights_.empty()) return;
  // Still holding the last total in view: this flight takes over its count.
  if (hold_ > 0)
    hold_ = 0;
  else
    ++g_flying;
  for (size_t i = 0; i < flights_.size(); ++i)
    flights_[i] = {Stagger * static_cast<float>(i), 0, true};
}

void CoinFlight::Update() {
  // A load is on its way: the scene that follows shows the flight.
  if (g_pending > 0 && !Flying() && !platform::Runtime::Current().LoadPending()) Launch();
  if (hold_ > 0 && !Flying()) {
    hold_ -= platform::Time::DeltaTime();
    if (hold_ <= 0) --g_flying;
  }
  if (!Flying() && bump_ <= 0) return;

  const float dt = platform::Time::DeltaTime();
  const Vec2 to = Target ? CentreOf(*Target) : Vec2{From.x, 0};
  for (size_t i = 0; i < flights_.size(); ++i) {
    Flight& f = flights_[i];
    platform::Image* coin = Coins[i].Get();
    if (!f.on || !coin) continue;
    if (f.wait > 0) {
      f.wait -= dt;
      continue;
    }
    f.age += dt;
    const float t = Duration > 0 ? std::min(f.age / Duration, 1.0f) : 1.0f;
    if (t >= 1) {
      f.on = false;
      coin->color.a = 0;
      bump_ = kBumpTime;
      ++landed_;
      // Kept above zero even when Hold is 0, because g_flying is lowered by the hold running out.
      if (!Flying()) hold_ = std::max(Hold, 1e-4f);
      continue;
    }
    // Out from the reward in a small fan, then along a curve to the counter.
    const float side = static_cast<float>(i % 2 ? 1 : -1) * static_cast<float>((i + 1) / 2);
    // side runs 0, 1, -1, 2, -2 for successive coins, spreading them to both sides.
    const Vec2 start = From + Vec2{side * Scatter * 0.35f, -std::fabs(side) * Scatter * 0.12f};
    const Vec2 control{start.x + side * Scatter * 0.6f, (start.y + to.y) / 2};
    // Eases in and out; the quadratic curve below then uses e, its weights adding up to 1.
    const float e = t * t * (3 - 2 * t);
    const float u = 1 - e;
    coin->position = start * (u * u) + control * (2 * u * e) + to * (e * e);
    coin->color.a = std::min(1.0f, t * 6);
  }

  // The counter climbs coin by coin; the reward empties the same way.
  if (Counter) Counter->SetText(GameUI::FormatNumber(Shown()));
  // What has not landed yet: 150 + 100 - 187 leaves 63.
  if (source_) source_->SetText(GameUI::FormatNumber(from_ + amount_ - Shown()));

  if (auto* target = Target.Get()) {
    bump_ = std::max(0.0f, bump_ - dt);
    // Scales from the size saved in Awake, so repeated bumps do not add up; half the bump time
    // left gives 1.175 times.
    target->size = targetSize_ * (1 + 0.35f * bump_ / kBumpTime);
  }
}

void CoinFlight::Describe(platform::ComponentType<CoinFlight>& t) {
  t.Field("Coins", &CoinFlight::Coins)
      .Field("Target", &CoinFlight::Target)
      .Field("Counter", &CoinFlight::Counter)
      .Field("Sources", &CoinFlight::Sources)
      .Field("From", &CoinFlight::From)
      .Field("Scatter", &CoinFlight::Scatter)
      .Field("Duration", &CoinFlight::Duration)
      .Field("Stagger", &CoinFlight::Stagger)
      .Field("Hold", &CoinFlight::Hold);
}

}  // namespace stilts
