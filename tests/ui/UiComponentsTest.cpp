// The screens as scene files describe them: every field by name, the shop
// layout by its enum name.
#include <gtest/gtest.h>

#include "common/Language.h"
#include "platform/services/Store.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/Text.h"
#include "support/Harness.h"
#include "ui/GameUI.h"
#include "ui/GameoverUI.h"
#include "ui/SelectSkinUI.h"
#include "ui/SetupUI.h"

using namespace platform;
using namespace stilts;
using stilts::test::Harness;

namespace {

// One scene text with the screens under test. GameUI names Tip, the levels and Player0 before
// those nodes appear, so a reference has to resolve to a node that comes later in the text.
// GameWin and Setup are inactive, yet they and their children must still be found by path.
const char* kScreens = R"({"nodes": [
  {"name": "Canvas", "components": [{"type": "GameUI", "Tip": "Tip", "EndState": -1,
                                     "Levels": ["Level0", "Level1"], "Players": ["Player0"]}],
   "children": [
     {"name": "Coin", "children": [{"name": "Text", "components": [{"type": "Text", "text": ""}]}]},
     {"name": "GameWin", "active": false, "components": [{"type": "GameoverUI",
        "Restart": "Canvas/GameWin/Restart", "Coin": "Canvas/GameWin/Reward"}],
      "children": [{"name": "Restart", "components": [{"type": "Button"}]},
                   {"name": "Reward", "components": [{"type": "Text"}]}]},
     {"name": "Setup", "active": false, "components": [{"type": "SetupUI"}]},
     {"name": "Caption", "components": [{"type": "Text", "text": "setup"},
                                        {"type": "Language", "AllMatch": true}]}
   ]},
  {"name": "Tip"}, {"name": "Level0"}, {"name": "Level1"}, {"name": "Player0"},
  {"name": "Shop", "components": [{"type": "SelectSkinUI", "Type": "List", "Back": "Shop/Back",
     "TxtCoin": "Shop/TxtCoin", "BtnBuy": "Shop/Buy", "BuyCoin": "Shop/Buy/Price",
     "BtnUse": "Shop/Use", "Skins": ["Player0"]}],
   "children": [{"name": "Back", "components": [{"type": "Button"}]},
                {"name": "TxtCoin", "components": [{"type": "Text"}]},
                {"name": "Buy", "components": [{"type": "Button"}],
                 "children": [{"name": "Price", "components": [{"type": "Text"}]}]},
                {"name": "Use", "components": [{"type": "Button"}]}]}
]})";

TEST(UiComponentsTest, SceneFilesSetEveryScreenField) {
  Harness h;
  // Stored before the scene is loaded and started, so the caption comes up in this language.
  Store::SetInt("language", 6);
  Scene& s = h.SceneFromText(kScreens, "Game");

  auto* ui = s.Find("Canvas")->GetComponent<GameUI>();
  // Stops the test on a missing component; the lines after it would otherwise dereference null.
  ASSERT_NE(ui, nullptr);
  EXPECT_EQ(ui->Tip.Get(), s.Find("Tip"));
  // The size is asserted before Levels[1] is read, since indexing past the end is undefined.
  ASSERT_EQ(ui->Levels.size(), 2u);
  EXPECT_EQ(ui->Levels[1].Get(), s.Find("Level1"));
  ASSERT_EQ(ui->Players.size(), 1u);

  auto* over = s.Find("Canvas/GameWin")->GetComponent<GameoverUI>();
  ASSERT_NE(over, nullptr);
  // The text gives a node's path but the field holds a Button, so the reference must lead to that
  // node's component. Coin does the same for a Text on another node.
  EXPECT_EQ(over->Restart.Get(), s.Find("Canvas/GameWin/Restart")->GetComponent<Button>());
  EXPECT_EQ(over->Coin.Get(), s.Find("Canvas/GameWin/Reward")->GetComponent<Text>());
  // This entry sets no fields, so it only shows that the type name in the text creates the
  // component.
  EXPECT_NE(s.Find("Canvas/Setup")->GetComponent<SetupUI>(), nullptr);

  auto* shop = s.Find("Shop")->GetComponent<SelectSkinUI>();
  ASSERT_NE(shop, nullptr);
  // The scene text holds the word "List", which has to be turned into the enum value.
  EXPECT_EQ(shop->Type, SkinType::List);
  EXPECT_EQ(shop->BuyCoin.Get(), s.Find("Shop/Buy/Price")->GetComponent<Text>());
  EXPECT_EQ(shop->BtnUse.Get(), s.Find("Shop/Use")->GetComponent<Button>());
  ASSERT_EQ(shop->Skins.size(), 1u);

  auto* language = s.Find("Canvas/Caption")->GetComponent<Language>();
  ASSERT_NE(language, nullptr);
  EXPECT_TRUE(language->AllMatch);
  // Start comes after the field checks, so those prove what loading alone sets. The caption is
  // read afterwards, when its "setup" has become the Chinese text for language 6.
  h.Start();
  EXPECT_EQ(s.Find("Canvas/Caption")->GetComponent<Text>()->GetText(), "设置");
}

}  // namespace
