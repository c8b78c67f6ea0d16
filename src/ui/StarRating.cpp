/*
 * Rates an attempt and animates the result. Start works out the number of lit stars once, records
 * it for a win, and shrinks the lit ones to nothing after saving their sizes; Update then grows
 * them back from those sizes on its own clock.
 */
#include "ui/StarRating.h"

#include <algorithm>

#include "flow/GameControl.h"
#include "platform/services/Time.h"
#include "platform/widgets/Image.h"
#include "ui/GameUI.h"
#include "ui/LevelStars.h"

namespace stilts {

namespace {
constexpr float kPopTime = 0.3f;  // seconds a star takes to settle
}

int StarRating::StarsFor(bool win, int steps) const {
  if (!win) return 0;
  int n = 1;
  // Counts the thresholds passed, so their order does not matter: with 5 and 12, 12 steps give two
  // stars and 13 give three.
  for (int t : Thresholds)
    if (steps > t) ++n;
  return std::min(n, static_cast<int>(Stars.size()));
}

int StarRating::StarsFor(bool win, int steps, int two, int three) const {
  if (!win) return 0;
  // Here reaching a threshold is enough, while those in the list above have to be exceeded.
  const int n = 1 + (steps >= two) + (steps >= three);
  return std::min(n, static_cast<int>(Stars.size()));
}

void StarRating::Start() {
  GameUI* ui = GameUI::Inst.Get();
  const bool win = ui && ui->EndState == 1;
  const int steps = GameControl::Inst ? GameControl::Inst->GameWinCount : 0;
  const LevelStars* own = LevelStars::OfShownLevel();
  lit_ = own && own->TwoStars > 0 ? StarsFor(win, steps, own->TwoStars, own->ThreeStars)
                                  : StarsFor(win, steps);
  // The level screen shows the best stars won on each level.
  if (win && ui) GameUI::RecordStars(ui->PlayedLevel(), lit_);
  for (size_t i = 0; i < Stars.size(); ++i) {
    platform::Image* star = Stars[i].Get();
    if (!star) continue;
    star->color = static_cast<int>(i) < lit_ ? LitColor : UnlitColor;
    if (i >= kMaxStars) continue;
    // Must be read before the size is zeroed below, or Update would have nothing to scale.
    sizes_[i] = star->size;
    if (static_cast<int>(i) < lit_) star->size = {0, 0};  // pops in below
  }
}

void StarRating::Update() {
  clock_ += platform::Time::DeltaTime();
  const int popping = std::min(lit_, static_cast<int>(std::min(Stars.size(), kMaxStars)));
  for (int i = 0; i < popping; ++i) {
    platform::Image* star = Stars[static_cast<size_t>(i)].Get();
    if (!star) continue;
    // Star i waits i + 1 delays: at the default 0.25 the first grows from 0.25 to 0.55 s, and the
    // second starts at 0.5 s while the first is settling.
    const float t =
        std::clamp((clock_ - PopDelay * static_cast<float>(i + 1)) / kPopTime, 0.0f, 1.0f);
    // Grows past its size, then settles.
    const float s = t < 0.7f ? t / 0.7f * 1.25f : 1.25f - (t - 0.7f) / 0.3f * 0.25f;
    star->size = sizes_[static_cast<size_t>(i)] * s;
  }
}

void StarRating::Describe(platform::ComponentType<StarRating>& t) {
  t.Field("Stars", &StarRating::Stars)
      .Field("Thresholds", &StarRating::Thresholds)
      .Field("LitColor", &StarRating::LitColor)
      .Field("UnlitColor", &StarRating::UnlitColor)
      .Field("PopDelay", &StarRating::PopDelay);
}

}  // namespace stilts
