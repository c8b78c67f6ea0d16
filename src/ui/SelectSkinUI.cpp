/*
 * Runs the skin shop in two layouts: a grid of cells, or a single preview turned with left and
 * right buttons. Button listeners change only Index and the stored values; Update then redraws
 * from these every frame, so a purchase or a new balance needs no notification. The skin being
 * looked at (Index) and the skin worn (the stored one) are separate until OnUse copies one to the
 * other.
 */
#include "ui/SelectSkinUI.h"

#include <limits>

#include "platform/core/Node.h"
#include "platform/core/Runtime.h"
#include "platform/services/Log.h"
#include "platform/services/Store.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/Text.h"
#include "ui/GameUI.h"
#include "util/StoreKeys.h"

namespace stilts {

namespace {

constexpr const char* kSkinKey = StoreKeys::kSkin;

std::string BuyKey(int index) {
  return StoreKeys::BuySkin(index);
}

// A missing child is skipped, so a cell may leave out marks it does not need.
void SetActiveAt(const platform::Node* root, std::string_view path, bool active) {
  if (platform::Node* n = root->Find(path)) n->SetActive(active);
}

}  // namespace

// Static, so the selection is shared by all instances and outlives a scene reload within the same
// run.
int SelectSkinUI::Index = 0;

// --- skin operations

int SelectSkinUI::GetSkin() {
  // Before any choice is stored, skin 0 is worn.
  return platform::Store::HasKey(kSkinKey) ? platform::Store::GetInt(kSkinKey) : 0;
}

void SelectSkinUI::SetSkin(int index) {
  platform::Store::SetInt(kSkinKey, index);
}

bool SelectSkinUI::IsBuySkin(int index) {
  const std::string key = BuyKey(index);
  // Only a stored 1 counts as owned; a missing key or another value means locked.
  return platform::Store::HasKey(key) && platform::Store::GetInt(key) == 1;
}

void SelectSkinUI::SetBuySkin(int index) {
  platform::Store::SetInt(BuyKey(index), 1);
}

int SelectSkinUI::GetCoin(int index) {
  // 64-bit so that an absurd index saturates instead of wrapping to a cheap price.
  const int64_t i = index;
  // The price grows with the square of the index: skin 0 costs 100, skin 1 costs 200 and skin 3
  // costs 1000.
  const int64_t price = i * i * 100 + 100;
  if (price > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  return static_cast<int>(price);
}

// --- shop

void SelectSkinUI::Start() {
  platform::Node* root = GetNode();
  // Listeners hold this Ref and test it before use, rather than keeping a bare pointer to the
  // component.
  platform::Ref<SelectSkinUI> self(this);

  if (Back) Back->AddListener([] { platform::Runtime::Current().RequestLoad("Game"); });

  if (Type == SkinType::List) {
    if (platform::Node* grid = root->Find("ShopPlayer/Player")) {
      for (int i = 0; i < grid->ChildCount(); ++i) {
        auto* cell = grid->GetChild(i)->GetComponent<platform::Button>();
        // A child without a button still gets an entry, so that cellColors_[i] always belongs to
        // child i.
        cellColors_.push_back(cell ? cell->color : platform::Color{});
        if (!cell) continue;
        cell->AddListener([self, i] {
          if (self) self->OnClickGrid(i);
        });
      }
    }
    UpdateList();
  } else {
    // The arrows step Index without a bound; UpdateLeftRight brings it back into range on the next
    // Update.
    if (auto* left = root->Find("btnLeft"); left && left->GetComponent<platform::Button>())
      left->GetComponent<platform::Button>()->AddListener([] { --Index; });
    if (auto* right = root->Find("btnRight"); right && right->GetComponent<platform::Button>())
      right->GetComponent<platform::Button>()->AddListener([] { ++Index; });
    SetActiveAt(root, "CallSuccess", false);
  }

  if (BtnBuy)
    BtnBuy->AddListener([self] {
      if (self) self->OnBuy();
    });
  if (BtnUse)
    BtnUse->AddListener([self] {
      if (self) self->OnUse();
    });

  // Skin 0 is the default, so it is marked as owned whenever the shop starts.
  SetBuySkin(0);
}

void SelectSkinUI::Update() {
  if (TxtCoin) TxtCoin->SetText(std::to_string(GameUI::GetCoin()));
  if (Type == SkinType::List) {
    UpdateList();
    UpdateShow();
  } else {
    UpdateLeftRight();
  }
}

void SelectSkinUI::UpdateList() {
  const int chosen = GetSkin();
  if (platform::Node* grid = GetNode()->Find("ShopPlayer/Player")) {
    for (int i = 0; i < grid->ChildCount(); ++i) {
      platform::Node* cell = grid->GetChild(i);
      const bool own = IsBuySkin(i);
      SetActiveAt(cell, "Lock", !own);
      // "Use" marks the skin worn, while "Selected" below follows the tap; the two may be on
      // different cells.
      SetActiveAt(cell, "Use", i == chosen);
      // The cell tapped last, and what each skin costs or that it is owned.
      SetActiveAt(cell, "Selected", i == Index);
      if (auto* b = cell->GetComponent<platform::Button>();
          b && i < static_cast<int>(cellColors_.size()))
        b->color = i == Index ? SelectedCellColor : cellColors_[static_cast<size_t>(i)];
      if (platform::Node* price = cell->Find("Price")) {
        price->SetActive(!own);
        platform::Node* label = price->Find("Text");
        if (auto* t = label ? label->GetComponent<platform::Text>() : nullptr; t && !own)
          t->SetText(std::to_string(GetCoin(i)));
      }
      SetActiveAt(cell, "Owned", own);
    }
  }
  const int price = GetCoin(Index);
  const bool owned = IsBuySkin(Index);
  if (BtnBuy) {
    // An exact balance is enough, matching the check in OnBuy.
    BtnBuy->SetEnabled(GameUI::GetCoin() >= price);
    BtnBuy->GetNode()->SetActive(!owned);
  }
  if (BuyCoin) BuyCoin->SetText(std::to_string(price));
  if (BtnUse) BtnUse->GetNode()->SetActive(owned);
}

// Shows the worn skin's model, not that of the tapped cell, so a tap alone leaves the model
// unchanged.
void SelectSkinUI::UpdateShow() {
  const int chosen = GetSkin();
  for (size_t i = 0; i < Skins.size(); ++i)
    if (Skins[i]) Skins[i]->SetActive(static_cast<int>(i) == chosen);
}

void SelectSkinUI::UpdateLeftRight() {
  platform::Node* root = GetNode();
  platform::Node* left = root->Find("btnLeft");
  platform::Node* right = root->Find("btnRight");
  // Both arrows are switched on first, because the range checks below only hide them.
  if (left) left->SetActive(true);
  if (right) right->SetActive(true);

  platform::Node* animals = platform::Node::FindAnywhere("Animals");
  const int count = animals ? animals->ChildCount() : 0;
  if (Index < 1) {
    if (left) left->SetActive(false);
    Index = 0;
  }
  // With 5 models, Index 5 becomes 4 and the right arrow goes. With one model both arrows are
  // hidden. With none, count - 1 is -1, which the next check lifts to 0.
  if (Index >= count - 1) {
    if (right) right->SetActive(false);
    Index = count - 1;
  }
  // With no preview models there is nothing to look at; keep the index a skin.
  if (Index < 0) Index = 0;
  for (int i = 0; animals && i < animals->ChildCount(); ++i)
    animals->GetChild(i)->SetActive(i == Index);

  platform::Node* buy = root->Find("btnBuy");
  platform::Node* use = root->Find("btnUse");
  // Both are hidden first, then exactly one choice applies: use for an owned skin, buy for any
  // other.
  if (buy) buy->SetActive(false);
  if (use) use->SetActive(false);

  if (IsBuySkin(Index)) {
    if (use) use->SetActive(true);
    return;
  }
  const int price = GetCoin(Index);
  if (buy) {
    buy->SetActive(true);
    if (platform::Node* label = buy->Find("txtCoin"))
      if (auto* text = label->GetComponent<platform::Text>()) text->SetText(std::to_string(price));
    if (auto* button = buy->GetComponent<platform::Button>())
      button->interactable = GameUI::GetCoin() >= price;
  }
}

// Selects without buying or wearing. The list is redrawn at once, so the highlight does not wait
// for the next Update.
void SelectSkinUI::OnClickGrid(int i) {
  Index = i;
  platform::Log::Info("Click " + std::to_string(i));
  UpdateList();
}

void SelectSkinUI::OnBuy() {
  const int price = GetCoin(Index);
  // The balance is checked again here, so the purchase does not depend on the button's state. With
  // 500 coins skin 2, priced 500, can be bought.
  if (GameUI::GetCoin() < price) return;
  GameUI::SubtractCoin(price);
  SetBuySkin(Index);
  // A bought skin is worn straight away; ownership is recorded before this step.
  OnUse();
}

void SelectSkinUI::OnUse() {
  // Ownership is not tested here: the use button shows only for an owned skin, and OnBuy marks the
  // skin first.
  SetSkin(Index);
}

void SelectSkinUI::ShowSuccess() {}

void SelectSkinUI::ShowSuccessHandler() {
  SetActiveAt(GetNode(), "CallSuccess", false);
}

void SelectSkinUI::Describe(platform::ComponentType<SelectSkinUI>& t) {
  t.Field("SelectedCellColor", &SelectSkinUI::SelectedCellColor)
      .Field("Type", &SelectSkinUI::Type)
      .Field("Back", &SelectSkinUI::Back)
      .Field("TxtCoin", &SelectSkinUI::TxtCoin)
      .Field("BtnBuy", &SelectSkinUI::BtnBuy)
      .Field("BuyCoin", &SelectSkinUI::BuyCoin)
      .Field("BtnUse", &SelectSkinUI::BtnUse)
      .Field("Skins", &SelectSkinUI::Skins);
}

}  // namespace stilts
