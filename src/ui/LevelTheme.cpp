#include "ui/LevelTheme.h"

#include <vector>

#include "game/BlockData.h"
#include "platform/core/Node.h"
#include "platform/widgets/Camera.h"
#include "platform/widgets/MeshShape.h"
#include "ui/GameUI.h"
#include "ui/ThemeList.h"

namespace stilts {

int LevelTheme::Recolour(platform::Node& root, const ThemeList& list, const Theme& theme) {
  // The shade names by colour, worked out once per call (a track has a few of them).
  std::vector<std::pair<platform::Color, platform::Color>> swaps;
  for (const auto& [name, from] : list.trackShades) {
    auto to = theme.track.find(name);
    if (to != theme.track.end() && !(to->second == from)) swaps.push_back({from, to->second});
  }
  if (swaps.empty()) return 0;
  int changed = 0;
  std::vector<platform::MeshShape*> boxes;
  root.GetComponentsInChildren<platform::MeshShape>(boxes, true);
  for (platform::MeshShape* box : boxes) {
    if (box->GetNode()->GetComponent<BlockData>()) continue;
    for (const auto& [from, to] : swaps)
      if (box->color == from) {
        box->color = to;
        ++changed;
        break;
      }
  }
  return changed;
}

void LevelTheme::Awake() {
  // Loaded here, with the scene: a damaged theme stops the load with its message.
  if (const Theme* t = ThemeList::Shipped().For(GameUI::GetLevel())) theme_ = *t;
}

void LevelTheme::Start() {
  if (!theme_) return;
  if (platform::Camera* cam = platform::Camera::Main()) theme_->ApplyTo(*cam);
  if (Sea) {
    std::vector<platform::MeshShape*> boxes;
    Sea->GetComponentsInChildren<platform::MeshShape>(boxes, true);
    for (platform::MeshShape* box : boxes) box->color = theme_->sea;
  }
  DressTrack();
}

void LevelTheme::Update() {
  DressTrack();
}

void LevelTheme::DressTrack() {
  // The display shows its layout at its own start, which may come after this one's.
  if (!theme_ || !GameUI::Inst) return;
  platform::Node* shown = GameUI::Inst->ShownLevel();
  if (!shown || shown == dressed_.Get()) return;
  Recolour(*shown, ThemeList::Shipped(), *theme_);
  dressed_ = shown;
}

void LevelTheme::Describe(platform::ComponentType<LevelTheme>& t) {
  t.Field("Sea", &LevelTheme::Sea);
}

}  // namespace stilts
