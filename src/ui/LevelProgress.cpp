/*
 * Measures the player's way along a polyline built from the shown layout's pieces and draws it as
 * a bar. Update retries ReadTrack until a layout and a player are there, then projects the player
 * onto the line each frame. Start has to run first, since it records the full bar width that Show
 * scales.
 */
#include "ui/LevelProgress.h"

#include <algorithm>
#include <string>

#include "platform/core/Node.h"
#include "platform/math/Polyline.h"
#include "platform/widgets/Text.h"
#include "platform/widgets/Widget.h"
#include "ui/GameUI.h"

namespace stilts {

using platform::Node;
using platform::Vec3;

namespace {

constexpr size_t kLookAhead = 3;  // segments searched past the last one found

bool StartsWith(const std::string& s, const char* prefix) {
  return s.rfind(prefix, 0) == 0;
}

Vec3 Flat(Vec3 v) {
  return {v.x, 0, v.z};
}

}  // namespace

void LevelProgress::Start() {
  const int level = GameUI::GetLevel();
  if (auto* from = From.Get()) from->SetText(std::to_string(level));
  // Widened: a stored level may be the largest number the store holds.
  if (auto* to = To.Get()) to->SetText(std::to_string(static_cast<int64_t>(level) + 1));
  if (auto* fill = Fill.Get()) {
    // Taken before the first Show, which overwrites size.x.
    fillWidth_ = fill->size.x;
    fill->anchorMin = {0, 0.5f};
    fill->anchorMax = {0, 0.5f};
  }
  Show();
}

// False means not ready yet, so Update asks again. A layout without a finish still returns true:
// its line is emptied and the bar stays where it is, without another walk each frame.
bool LevelProgress::ReadTrack() {
  GameUI* ui = GameUI::Inst.Get();
  Node* level = ui ? ui->ShownLevel() : nullptr;
  if (!level || !Player) return false;
  line_.clear();
  line_.push_back(Flat(Player->Position()));
  // Roads are laid out of order (a straight is closed when the next bend or
  // gap begins); the other pieces come in track order.
  bool finish = false;
  for (int i = 0; i < level->ChildCount() && !finish; ++i) {
    Node* piece = level->GetChild(i);
    const std::string& name = piece->Name();
    if (StartsWith(name, "Road")) continue;
    line_.push_back(Flat(piece->Position()));
    if (StartsWith(name, "Turn"))
      if (Node* target = piece->Find("Target")) line_.push_back(Flat(target->Position()));
    finish = StartsWith(name, "Finish");
  }
  if (!finish) line_.clear();
  at_.assign(line_.size(), 0.0f);
  // Running sums: gaps of 3 and 4 between three points give 0, 3, 7.
  for (size_t i = 1; i < line_.size(); ++i)
    at_[i] = at_[i - 1] + Vec3::Distance(line_[i - 1], line_[i]);
  length_ = at_.empty() ? 0 : at_.back();
  return true;
}

void LevelProgress::Update() {
  if (!read_) read_ = ReadTrack();
  if (line_.size() < 2 || length_ <= 0) return;
  const platform::Node* player = Player.Get();
  if (!player) return;
  const float along = platform::Polyline::NearestAlong(line_, at_, Flat(player->Position()),
                                                       segment_, 1 + kLookAhead);
  // Stepping back never shrinks the bar: 30 of 120 gives 0.25, and a return to 24 keeps it.
  fraction_ = std::max(fraction_, std::clamp(along / length_, 0.0f, 1.0f));
  Show();
}

void LevelProgress::Show() {
  if (auto* fill = Fill.Get()) {
    const float w = fillWidth_ * fraction_;
    fill->size.x = w;
    // The centre sits at half the width, so the left edge stays put: 50 wide is placed at 25.
    fill->position.x = w / 2;
  }
}

void LevelProgress::Describe(platform::ComponentType<LevelProgress>& t) {
  t.Field("Player", &LevelProgress::Player)
      .Field("Fill", &LevelProgress::Fill)
      .Field("From", &LevelProgress::From)
      .Field("To", &LevelProgress::To);
}

}  // namespace stilts
