/*
 * Maps a page number to level numbers and hands them to the tiles. The page size is the number of
 * MissionButton children, counted on each call, so adding tiles needs no change here. Start opens
 * the current level's page, and both buttons go through ShowPage, which clamps the page.
 */
#include "ui/MissionPage.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

#include "platform/core/Node.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/Text.h"
#include "ui/GameUI.h"
#include "ui/MissionButton.h"

namespace stilts {

namespace {
constexpr int64_t kMaxLevel = std::numeric_limits<int32_t>::max();
}

int MissionPage::PerPage() const {
  int n = 0;
  for (int i = 0; i < GetNode()->ChildCount(); ++i)
    if (GetNode()->GetChild(i)->GetComponent<MissionButton>()) ++n;
  return n;
}

int MissionPage::LastPage() const {
  const int per = PerPage();
  if (per == 0) return 0;
  // Counting the current level too keeps its page reachable if the stored highest is lower. With
  // 20 tiles, level 41 gives (41 - 1) / 20 = 2, the third page.
  const int64_t reached = std::max(GameUI::GetHighestLevel(), GameUI::GetLevel());
  return static_cast<int>((std::max<int64_t>(reached, 1) - 1) / per);
}

void MissionPage::ShowPage(int page) {
  const int per = PerPage();
  page_ = std::clamp(page, 0, LastPage());
  // 64-bit, as the last page may run past the int32 range. Page 2 of 20 tiles starts at 41.
  const int64_t first = static_cast<int64_t>(page_) * per + 1;
  int k = 0;
  for (int i = 0; i < GetNode()->ChildCount(); ++i) {
    platform::Node* tile = GetNode()->GetChild(i);
    auto* b = tile->GetComponent<MissionButton>();
    if (!b) continue;
    // k counts tiles only, so other children leave no hole in the numbering.
    const int64_t level = first + k++;
    // Past the largest level the store can hold there is nothing to show.
    tile->SetActive(level <= kMaxLevel);
    if (level > kMaxLevel) continue;
    b->Level = static_cast<int32_t>(level);
    b->Refresh();
  }
  if (Prev) Prev->GetNode()->SetActive(page_ > 0);
  if (Next) Next->GetNode()->SetActive(page_ < LastPage());
  if (Caption)
    Caption->SetText(std::to_string(first) + "-" +
                     std::to_string(std::min(first + per - 1, kMaxLevel)));
}

void MissionPage::Start() {
  platform::Ref<MissionPage> self(this);
  if (Prev)
    Prev->AddListener([self] {
      if (self) self->ShowPage(self->page_ - 1);
    });
  if (Next)
    Next->AddListener([self] {
      if (self) self->ShowPage(self->page_ + 1);
    });
  const int per = PerPage();
  ShowPage(per > 0 ? (std::max(GameUI::GetLevel(), 1) - 1) / per : 0);
}

void MissionPage::Describe(platform::ComponentType<MissionPage>& t) {
  t.Field("Prev", &MissionPage::Prev)
      .Field("Next", &MissionPage::Next)
      .Field("Caption", &MissionPage::Caption);
}

}  // namespace stilts
