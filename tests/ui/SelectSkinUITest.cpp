// The skin shop in its two layouts, driven by button clicks.
#include <gtest/gtest.h>

#include "platform/core/Runtime.h"
#include "platform/services/Log.h"
#include "platform/services/Store.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/Text.h"
#include "support/Harness.h"
#include "ui/GameUI.h"
#include "ui/SelectSkinUI.h"

using namespace platform;
using stilts::GameUI;
using stilts::SelectSkinUI;
using stilts::SkinType;
using stilts::test::Harness;

namespace {

// Sizes both layouts, and so also sets the last valid index, 3, to which the shop clamps.
constexpr int kSkins = 4;

// Builds the shop in either layout and drives it through its buttons. The TEST_P cases run once
// for each layout and pass GetParam to Open; the subclasses below open one fixed layout. Store
// values and Index that should affect the first display must be set before Open.
class SelectSkinUITest : public ::testing::TestWithParam<SkinType> {
 protected:
  Harness h;
  Node* root = nullptr;
  SelectSkinUI* shop = nullptr;
  std::vector<Node*> previews;  // grid: Skins; one at a time: children of "Animals"

  void SetUp() override {
    h.Rt().RegisterSceneBuilder("Game", [](Scene&) {});
    // Index is static and outlives scenes and fixtures, so a value left by an earlier test would
    // otherwise decide which skin is shown first.
    SelectSkinUI::Index = 0;
  }

  // Neither this nor the two helpers below check for null: the path must name an existing node
  // under root, with the component asked for.
  Button* ButtonAt(const std::string& path) { return root->Find(path)->GetComponent<Button>(); }
  Text* TextAt(const std::string& path) { return root->Find(path)->GetComponent<Text>(); }
  bool Shown(const std::string& path) { return root->Find(path)->ActiveSelf(); }

  // Some parts are handed to the shop through fields and others exist only as named nodes, so the
  // names and nesting built here matter as much as the assignments.
  void Open(SkinType type) {
    Scene& s = h.NewScene("Shop");
    root = s.CreateNode("Canvas");
    shop = root->AddComponent<SelectSkinUI>();
    shop->Type = type;
    shop->Back = s.CreateNode("Back", root)->AddComponent<Button>();
    shop->TxtCoin = s.CreateNode("TxtCoin", root)->AddComponent<Text>();
    Node* buy = s.CreateNode("btnBuy", root);
    shop->BtnBuy = buy->AddComponent<Button>();
    // Two labels differ only in case and parent: TxtCoin under the root shows the balance, txtCoin
    // under btnBuy shows the price.
    shop->BuyCoin = s.CreateNode("txtCoin", buy)->AddComponent<Text>();
    shop->BtnUse = s.CreateNode("btnUse", root)->AddComponent<Button>();
    // A test may call Open twice; without this, pointers to the previous scene's nodes would
    // remain in the list.
    previews.clear();
    if (type == SkinType::List) {
      Node* grid = s.CreateNode("Player", s.CreateNode("ShopPlayer", root));
      Node* models = s.CreateNode("Preview");
      for (int i = 0; i < kSkins; ++i) {
        Node* cell = s.CreateNode("Cell" + std::to_string(i), grid);
        cell->AddComponent<Button>();
        s.CreateNode("Lock", cell);
        s.CreateNode("Use", cell);
        previews.push_back(s.CreateNode("Skin" + std::to_string(i), models));
        // Only the grid receives its previews through this field; in the other layout they are
        // just the children of the Animals node.
        shop->Skins.emplace_back(previews.back());
      }
    } else {
      s.CreateNode("btnLeft", root)->AddComponent<Button>();
      s.CreateNode("btnRight", root)->AddComponent<Button>();
      s.CreateNode("CallSuccess", root);
      Node* animals = s.CreateNode("Animals");
      for (int i = 0; i < kSkins; ++i)
        previews.push_back(s.CreateNode("Animal" + std::to_string(i), animals));
    }
    h.Start();
    h.Step();
  }

  // Looks at skin i the way a player would.
  void LookAt(int i) {
    // GetParam is valid only in value-parameterized tests, so the TEST_F cases of the subclasses
    // must not call this helper. In the one-at-a-time layout each click moves Index by one
    // immediately, so the loops need no frame between clicks.
    if (GetParam() == SkinType::List) {
      ASSERT_TRUE(ButtonAt("ShopPlayer/Player/Cell" + std::to_string(i))->Click());
    } else {
      while (SelectSkinUI::Index < i) ASSERT_TRUE(ButtonAt("btnRight")->Click());
      while (SelectSkinUI::Index > i) ASSERT_TRUE(ButtonAt("btnLeft")->Click());
    }
    // The buttons, price and preview follow Index only on the next refresh.
    h.Step();
  }

  // Returns the index of the single active preview, -1 if none is active and -2 if several are.
  // With 0 and 2 active, found goes from 0 to -2 and stays there, so a doubled preview cannot pass
  // for a valid index.
  int ActivePreview() const {
    int found = -1;
    for (size_t i = 0; i < previews.size(); ++i)
      if (previews[i]->ActiveSelf()) found = found == -1 ? static_cast<int>(i) : -2;
    return found;
  }
};

TEST_P(SelectSkinUITest, FirstVisitOwnsSkinZeroAndOffersToUseIt) {
  Open(GetParam());
  // Nothing was stored beforehand, so opening the shop is itself what grants skin 0.
  EXPECT_TRUE(SelectSkinUI::IsBuySkin(0));
  EXPECT_FALSE(SelectSkinUI::IsBuySkin(1));
  EXPECT_TRUE(Shown("btnUse"));
  EXPECT_FALSE(Shown("btnBuy"));
  EXPECT_EQ(ActivePreview(), 0);
}

TEST_P(SelectSkinUITest, BuyingNeedsTheWholePriceAndChoosesTheSkin) {
  // Skin 1 costs 200, so this balance is 50 short.
  Store::SetInt("0Coin", 150);
  Open(GetParam());
  LookAt(1);
  EXPECT_TRUE(Shown("btnBuy"));
  EXPECT_FALSE(Shown("btnUse"));
  EXPECT_EQ(TextAt("btnBuy/txtCoin")->GetText(), "200");
  EXPECT_FALSE(ButtonAt("btnBuy")->Click()) << "too few coins: the press is ignored";
  // Goes past the disabled button to show that the handler checks the balance itself.
  shop->OnBuy();  // even called directly it does nothing
  EXPECT_EQ(GameUI::GetCoin(), 150);
  EXPECT_FALSE(SelectSkinUI::IsBuySkin(1));

  Store::SetInt("0Coin", 200);
  // Whether the button is enabled is refreshed per frame, so the new balance has to be seen before
  // the press can count.
  h.Step();
  ASSERT_TRUE(ButtonAt("btnBuy")->Click());
  // Payment, ownership and choice all change within the click; swapping the buy button for the use
  // button waits for the next frame.
  EXPECT_EQ(GameUI::GetCoin(), 0);
  EXPECT_TRUE(SelectSkinUI::IsBuySkin(1));
  EXPECT_EQ(SelectSkinUI::GetSkin(), 1);
  h.Step();
  EXPECT_FALSE(Shown("btnBuy"));
  EXPECT_TRUE(Shown("btnUse"));
  EXPECT_EQ(TextAt("TxtCoin")->GetText(), "0");
}

TEST_P(SelectSkinUITest, UseChoosesAnOwnedSkin) {
  // Ownership is stored before the shop opens, so the use button is offered without a purchase.
  SelectSkinUI::SetBuySkin(2);
  Open(GetParam());
  LookAt(2);
  ASSERT_TRUE(Shown("btnUse"));
  ASSERT_TRUE(ButtonAt("btnUse")->Click());
  EXPECT_EQ(SelectSkinUI::GetSkin(), 2);
  ASSERT_TRUE(ButtonAt("btnUse")->Click());  // the same again: nothing changes
  EXPECT_EQ(SelectSkinUI::GetSkin(), 2);
  h.Step();
  EXPECT_EQ(ActivePreview(), 2);
}

TEST_P(SelectSkinUITest, BalanceShowsTheExactNumberAndBackReturnsToTheGame) {
  Store::SetInt("0Coin", 1500);
  Open(GetParam());
  // The short form would read 1.5K; the shop shows every digit, so the balance can be compared
  // with a price.
  EXPECT_EQ(TextAt("TxtCoin")->GetText(), "1500");
  ASSERT_TRUE(shop->Back->Click());
  h.Step();
  EXPECT_EQ(h.Rt().ActiveScene()->Name(), "Game");
}

// Runs each TEST_P above once for each layout. The lambda supplies readable name suffixes, which
// googletest requires to be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Layouts, SelectSkinUITest,
                         ::testing::Values(SkinType::LeftRight, SkinType::List),
                         [](const auto& info) {
                           return info.param == SkinType::List ? "List" : "LeftRight";
                         });

// For behaviour that exists only with the left and right buttons; its tests take no parameter and
// name the layout themselves.
class SelectSkinLeftRightTest : public SelectSkinUITest {};

TEST_F(SelectSkinLeftRightTest, IndexIsClampedAtBothEndsOnTheNextRefresh) {
  Open(SkinType::LeftRight);
  EXPECT_FALSE(Shown("CallSuccess"));
  EXPECT_FALSE(Shown("btnLeft"));
  EXPECT_TRUE(Shown("btnRight"));

  // At index 0 the left button is hidden, so it is shown by hand to make a press below the range
  // possible.
  root->Find("btnLeft")->SetActive(true);
  ASSERT_TRUE(ButtonAt("btnLeft")->Click());
  EXPECT_EQ(SelectSkinUI::Index, -1) << "no bounds check in the press";
  h.Step();
  EXPECT_EQ(SelectSkinUI::Index, 0);
  EXPECT_FALSE(Shown("btnLeft"));

  // Several presses before a refresh run past the last skin.
  for (int i = 0; i < kSkins + 2; ++i) ASSERT_TRUE(ButtonAt("btnRight")->Click());
  // No frame has run since Index was 0, so the right button stayed clickable for all six presses:
  // Index reaches 6, and the refresh brings it back to 3.
  EXPECT_EQ(SelectSkinUI::Index, kSkins + 2);
  h.Step();
  EXPECT_EQ(SelectSkinUI::Index, kSkins - 1);
  EXPECT_FALSE(Shown("btnRight"));
  EXPECT_TRUE(Shown("btnLeft"));
  EXPECT_EQ(ActivePreview(), kSkins - 1);
}

TEST_F(SelectSkinLeftRightTest, IndexOutlivesTheSceneAndIsClampedOnReturn) {
  SelectSkinUI::Index = 2;
  Open(SkinType::LeftRight);
  // Skin 2 is neither owned nor chosen here: in this layout the preview follows Index, unlike in
  // the grid, where it follows the chosen skin.
  EXPECT_EQ(ActivePreview(), 2);
  // Far beyond the last skin, as if left over from a longer list; opening must clamp it to 3
  // before a preview is picked.
  SelectSkinUI::Index = 40;
  Open(SkinType::LeftRight);
  EXPECT_EQ(SelectSkinUI::Index, kSkins - 1);
  EXPECT_EQ(ActivePreview(), kSkins - 1);
}

TEST_F(SelectSkinLeftRightTest, ShowSuccessHandlerHidesTheNotice) {
  Open(SkinType::LeftRight);
  root->Find("CallSuccess")->SetActive(true);
  // Leaves the notice visible; taking it down is the job of the separate handler called next.
  shop->ShowSuccess();
  EXPECT_TRUE(Shown("CallSuccess"));
  shop->ShowSuccessHandler();
  EXPECT_FALSE(Shown("CallSuccess"));
}

class SelectSkinListTest : public SelectSkinUITest {};

TEST_F(SelectSkinListTest, GridCellsShowOwnershipAndTheChosenSkin) {
  SelectSkinUI::SetBuySkin(2);
  SelectSkinUI::SetSkin(2);
  Store::SetInt("0Coin", 999);
  Open(SkinType::List);
  // Skin 3 costs 100 + 100 * 9 = 1000, one coin more than the balance set above.
  ASSERT_TRUE(ButtonAt("ShopPlayer/Player/Cell3")->Click());
  EXPECT_EQ(SelectSkinUI::Index, 3);
  EXPECT_TRUE(Log::Contains("Click 3"));
  h.Step();
  // Skin 0 is granted on opening and skin 2 was stored as bought, which leaves 1 and 3 locked.
  const bool locked[kSkins] = {false, true, false, true};
  for (int i = 0; i < kSkins; ++i) {
    const std::string cell = "ShopPlayer/Player/Cell" + std::to_string(i);
    EXPECT_EQ(Shown(cell + "/Lock"), locked[i]) << i;
    EXPECT_EQ(Shown(cell + "/Use"), i == 2) << i;
  }
  EXPECT_EQ(shop->BuyCoin->GetText(), "1000");
  EXPECT_FALSE(shop->BtnBuy->Enabled()) << "999 coins are short of 1000";
  EXPECT_TRUE(Shown("btnBuy"));
  EXPECT_FALSE(Shown("btnUse"));
  // The preview shows the chosen skin, not the one being looked at.
  EXPECT_EQ(ActivePreview(), 2);
}

}  // namespace
