// The shop, settings and level-select screens of the shipped content, driven
// by clicks on their buttons.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/AutoplayBot.h"
#include "app/GameSession.h"
#include "app/HeadlessOptions.h"
#include "app/Options.h"
#include "app/SessionFixture.h"
#include "common/Language.h"
#include "platform/audio/Audio.h"
#include "platform/audio/Mixer.h"
#include "platform/core/Node.h"
#include "platform/services/Device.h"
#include "platform/services/Log.h"
#include "platform/services/Store.h"
#include "platform/services/Time.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/Image.h"
#include "platform/widgets/Text.h"
#include "support/AudioMeasure.h"
#include "ui/GameUI.h"
#include "ui/MissionButton.h"
#include "ui/MissionPage.h"
#include "ui/SelectSkinUI.h"

namespace stilts::app {
namespace {

using platform::Node;

// Plays the shipped screens as a player would, by clicking nodes found by path, and then checks
// labels, active nodes, stored values and the scene now open. A test writes the store keys it
// needs before Start, because Start opens the scene and the screens show what is stored by then.
// Start opens the same folder again, so those keys survive, but it overwrites the coin balance,
// with 0 unless told otherwise. Clicks can load another scene, so nodes are looked up again by
// path after a change of scene. The tests that need a win let the autoplay bot play the level and
// click through the end panel themselves.
class Screens : public test::SessionFixture {
 protected:
  void SetUp() override {
    // The grid tests leave the index at 3 or 2, while the shop test counts from 0 and expects one
    // click to the right to give 1.
    SelectSkinUI::Index = 0;  // the skin looked at outlives scenes within a run
  }
  // Coins are set after the store is opened and before the session begins, so the first labels
  // already read them. The two steps at the end let the scene start before a test looks at it.
  void Start(const std::string& scene, int coins = 0) {
    platform::Store::Open(dir_.Path());
    platform::Store::SetInt("0Coin", coins);
    Options o = test::HeadlessOptions(dir_.Path());
    o.scene = scene;
    Begin(o);
    Step(2);
  }
  // Hides the fixture's Find to add a failure that names the path. The failure does not stop the
  // test and null is still returned, so Active and TextOf check for it.
  Node* Find(const std::string& path) {
    Node* n = SessionFixture::Find(path);
    EXPECT_NE(n, nullptr) << path;
    return n;
  }
  // Asks about the whole chain of parents: a node switched on under a hidden panel counts as
  // inactive. A missing node also gives false, but Find has failed the test by then, so a mistyped
  // path cannot satisfy an EXPECT_FALSE.
  bool Active(const std::string& path) {
    Node* n = Find(path);
    return n && n->ActiveInHierarchy();
  }
  // The placeholder stands for a missing node or a node without a text, so a comparison fails with
  // a readable value instead of a crash.
  std::string TextOf(const std::string& path) {
    Node* n = Find(path);
    auto* t = n ? n->GetComponent<platform::Text>() : nullptr;
    return t ? t->text : "<no text>";
  }
};

TEST_F(Screens, ShopStepsThroughSkinsBuysOneAndTheGameShowsIt) {
  // 250 coins pay for skin 1 but leave too little for skin 2, and both halves of the test depend
  // on that. A change of prices may need another sum here.
  Start("Shop", 250);
  EXPECT_EQ(TextOf("Shop/Coin/Text"), "250");
  EXPECT_TRUE(Active("Shop/btnUse"));  // skin 0 is owned from the first visit
  EXPECT_FALSE(Active("Shop/btnLeft"));
  Click("Shop/btnRight");
  EXPECT_EQ(SelectSkinUI::Index, 1);
  EXPECT_TRUE(Active("Animals/Preview1"));
  EXPECT_FALSE(Active("Animals/Preview0"));
  EXPECT_TRUE(Active("Shop/btnBuy"));
  EXPECT_EQ(TextOf("Shop/btnBuy/txtCoin"), std::to_string(SelectSkinUI::GetCoin(1)));
  Click("Shop/btnBuy");
  EXPECT_EQ(GameUI::GetCoin(), 250 - SelectSkinUI::GetCoin(1));
  EXPECT_TRUE(SelectSkinUI::IsBuySkin(1));
  // Buying also puts the skin on; no click on the use button comes in between.
  EXPECT_EQ(SelectSkinUI::GetSkin(), 1);
  // Skin 2 costs more than what is left: its buy button takes no clicks.
  Click("Shop/btnRight");
  EXPECT_FALSE(Find("Shop/btnBuy")->GetComponent<platform::Button>()->interactable);
  int before = GameUI::GetCoin();
  Click("Shop/btnBuy");
  EXPECT_EQ(GameUI::GetCoin(), before);
  EXPECT_FALSE(SelectSkinUI::IsBuySkin(2));

  Click("Shop/Back");
  EXPECT_EQ(session_->Rt().ActiveScene()->Name(), "Game");
  EXPECT_TRUE(Active("Player/Model/Hips/Body/Skin1"));
  EXPECT_FALSE(Active("Player/Model/Hips/Body/Skin0"));
}

TEST_F(Screens, GridShopPicksACellAndSwitchesLayouts) {
  Start("Shop");
  Click("Shop/btnGrid");
  ASSERT_EQ(session_->Rt().ActiveScene()->Name(), "ShopGrid");
  // A tap on a cell only looks at the skin: index 3 is shown with its price, yet its lock stays
  // and cell 0 keeps the mark of the skin in use.
  Click("Shop/ShopPlayer/Player/Cell3");
  EXPECT_EQ(SelectSkinUI::Index, 3);
  EXPECT_TRUE(platform::Log::Contains("Click 3"));
  EXPECT_TRUE(Active("Shop/ShopPlayer/Player/Cell3/Lock"));
  EXPECT_TRUE(Active("Shop/ShopPlayer/Player/Cell0/Use"));
  EXPECT_EQ(TextOf("Shop/btnBuy/txtCoin"), std::to_string(SelectSkinUI::GetCoin(3)));
  Click("Shop/btnOne");
  EXPECT_EQ(session_->Rt().ActiveScene()->Name(), "Shop");
}

// Each cell says what its skin costs, or that it is owned; the cell tapped
// last stands out; the preview stays on the chosen skin.
TEST_F(Screens, GridShopCellsShowPriceOrOwnedAndTheLastTapped) {
  platform::Store::Open(dir_.Path());
  // Makes skin 2 owned without a purchase. With skin 0, owned from the start, the owned cells are
  // not neighbours, so a cell that shows another one's state is noticed.
  platform::Store::SetInt("buySkin2", 1);
  Start("ShopGrid", 650);
  Click("Shop/ShopPlayer/Player/Cell3");
  ASSERT_EQ(SelectSkinUI::Index, 3);
  auto* shop = Find("Shop")->GetComponent<SelectSkinUI>();
  const std::string cells = "Shop/ShopPlayer/Player/Cell";
  const int count = Find("Shop/ShopPlayer/Player")->ChildCount();
  ASSERT_GE(count, 4);
  for (int i = 0; i < count; ++i) {
    SCOPED_TRACE(i);
    const std::string cell = cells + std::to_string(i);
    const bool owned = i == 0 || i == 2;
    EXPECT_EQ(Active(cell + "/Owned"), owned);
    EXPECT_EQ(Active(cell + "/Price"), !owned);
    if (!owned) {
      EXPECT_EQ(TextOf(cell + "/Price/Text"), std::to_string(SelectSkinUI::GetCoin(i)));
    }
    EXPECT_EQ(Active(cell + "/Selected"), i == 3);
    // Compared with i == 3 in both directions: the tapped cell must have the highlight colour and
    // the others must not.
    EXPECT_EQ(Find(cell)->GetComponent<platform::Button>()->color == shop->SelectedCellColor,
              i == 3);
  }
  EXPECT_TRUE(Active("SkinModels/Preview0"));
  EXPECT_FALSE(Active("SkinModels/Preview3"));
  // Another tap moves the highlight.
  Click(cells + "2");
  EXPECT_TRUE(Active(cells + "2/Selected"));
  EXPECT_FALSE(Active(cells + "3/Selected"));
  EXPECT_FALSE(Find(cells + "3")->GetComponent<platform::Button>()->color ==
               shop->SelectedCellColor);
}

TEST_F(Screens, SettingsPauseSwitchSoundAndLanguageAndResume) {
  Start("Game");
  EXPECT_FALSE(Active("Canvas/Setup"));
  Click("Canvas/btnSetup");
  EXPECT_TRUE(Active("Canvas/Setup"));
  // Opening the panel stops game time, yet the clicks below must still work, so the panel's
  // buttons cannot depend on scaled time.
  EXPECT_EQ(platform::Time::TimeScale(), 0);
  EXPECT_EQ(TextOf("Canvas/Setup/Title"), "Setup");

  Click("Canvas/Setup/btnSound");
  // The stored "volume" is a mute flag, not a loudness: 1 means silent, which is why the master
  // volume beside it is 0.
  EXPECT_EQ(platform::Store::GetInt("volume"), 1);
  EXPECT_EQ(platform::Device::MasterVolume(), 0);
  EXPECT_TRUE(Active("Canvas/Setup/btnSound/Close"));
  EXPECT_FALSE(Active("Canvas/Setup/btnSound/Open"));

  EXPECT_FALSE(Language::IsChinese());
  Click("Canvas/Setup/btnLanguage");
  EXPECT_TRUE(Language::IsChinese());
  // The panel stays open during the switch, so its title must change in place.
  EXPECT_EQ(TextOf("Canvas/Setup/Title"), "设置");
  EXPECT_TRUE(Active("Canvas/Setup/btnLanguage/txtEnglish"));

  Click("Canvas/Setup/btnClose");
  EXPECT_FALSE(Active("Canvas/Setup"));
  EXPECT_EQ(platform::Time::TimeScale(), 1);
}

// Renders the next stretch of the mixer's output and returns its peak. Rendering moves the sound
// on, so each call hears only what follows the previous one. The default of 4800 frames is 0.1 s
// at 48 kHz.
float RenderPeak(size_t frames = 4800) {
  std::vector<float> out(frames);
  platform::Audio::Output().Render(out.data(), out.size());
  return static_cast<float>(stilts::test::PeakOf(out));
}

TEST_F(Screens, LevelSelectReplaysAReachedLevelOnly) {
  platform::Store::Open(dir_.Path());
  platform::Store::SetInt("Level", 3);
  Start("GameMission");
  platform::Audio::Open();
  // Plays off one second and drops the result, so that sound left from opening the scene is not
  // taken for the click measured below.
  RenderPeak(48000);
  auto* tile = Find("Mission/Grid/Mission4")->GetComponent<MissionButton>();
  auto* button = Find("Mission/Grid/Mission4")->GetComponent<platform::Button>();
  // A copy taken before the tap, since the shake moves the button's own position.
  const platform::Vec2 rest = button->position;
  EXPECT_TRUE(Active("Mission/Grid/Mission4/Lock"));
  EXPECT_FALSE(Active("Mission/Grid/Mission4/Stars"));
  // A tap on a locked level: the click, a shake, and the screen stays.
  Click("Mission/Grid/Mission4");
  EXPECT_GT(RenderPeak(), 0.05f) << "no click";
  EXPECT_TRUE(tile->Shaking());
  // The shake is sideways only: x has left its rest value while y must equal it exactly.
  EXPECT_NE(button->position.x, rest.x);
  EXPECT_EQ(button->position.y, rest.y);
  Step(60);
  EXPECT_FALSE(tile->Shaking());
  EXPECT_EQ(button->position.x, rest.x) << "the tile is back in its place";
  EXPECT_EQ(session_->Rt().ActiveScene()->Name(), "GameMission");
  EXPECT_EQ(GameUI::GetLevel(), 3);
  platform::Audio::Close();

  // The current level is marked; a reached one plays.
  EXPECT_TRUE(Active("Mission/Grid/Mission3/Current"));
  EXPECT_FALSE(Active("Mission/Grid/Mission2/Current"));
  Click("Mission/Grid/Mission2");
  EXPECT_EQ(session_->Rt().ActiveScene()->Name(), "Game");
  // Choosing a reached level makes it the current one, so the level goes down from 3 to 2.
  EXPECT_EQ(GameUI::GetLevel(), 2);
  EXPECT_TRUE(Active("Levels/Level02"));
  EXPECT_EQ(TextOf("Canvas/Level/LV"), "Level 2");
}

// The best stars stored per level light on the tiles; none on a level not won.
TEST_F(Screens, LevelTilesShowTheBestStarsWon) {
  platform::Store::Open(dir_.Path());
  platform::Store::SetInt("Level", 6);
  platform::Store::SetInt("stars1", 3);
  platform::Store::SetInt("stars2", 1);
  platform::Store::SetInt("stars4", 2);
  Start("GameMission");
  // Indexed by level - 1. Levels 3, 5 and 6 have no stored stars and must show 0, though level 3
  // lies between levels that were won.
  const int expected[] = {3, 1, 0, 2, 0, 0};
  for (int level = 1; level <= 6; ++level) {
    const std::string path = "Mission/Grid/Mission" + std::to_string(level);
    auto* tile = Find(path)->GetComponent<MissionButton>();
    int lit = 0;
    for (int k = 0; k < 3; ++k)
      lit +=
          Find(path + "/Stars/Star" + std::to_string(k))->GetComponent<platform::Image>()->color ==
          tile->StarLit;
    EXPECT_EQ(lit, expected[level - 1]) << path;
  }
}

// Sixty levels and more: pages of tiles, opened on the page of the current
// level, turned up to the page of the highest level reached.
TEST_F(Screens, LevelScreenPagesReachEveryLevel) {
  platform::Store::Open(dir_.Path());
  platform::Store::SetInt("Level", 45);
  // The two keys differ on purpose: "Level" decides the page shown first, "MaxLevel" how far the
  // pages go and where the locks begin.
  platform::Store::SetInt("MaxLevel", 63);
  Start("GameMission");
  auto* pages = Find("Mission/Grid")->GetComponent<MissionPage>();
  const int per = pages->PerPage();
  ASSERT_GT(per, 0);
  // Pages count from 0 and levels from 1, hence 44 and 62. With 12 tiles a page, level 45 is on
  // page 44 / 12 = 3, which starts at level 37, and level 63 is on page 62 / 12 = 5.
  EXPECT_EQ(pages->Page(), 44 / per);
  EXPECT_EQ(pages->LastPage(), 62 / per);
  auto levelOf = [&](int tile) {
    // Tile names are fixed from 1 up and reused on every page; only the Level a tile holds
    // changes.
    return Find("Mission/Grid/Mission" + std::to_string(tile))
        ->GetComponent<MissionButton>()
        ->Level;
  };
  EXPECT_EQ(levelOf(1), pages->Page() * per + 1);
  EXPECT_EQ(TextOf("Mission/Grid/Mission1/Text"), std::to_string(pages->Page() * per + 1));
  // With 12 tiles a page this is 45 - 3 * 12 = 9, the ninth tile.
  const int currentTile = 45 - pages->Page() * per;
  EXPECT_TRUE(Active("Mission/Grid/Mission" + std::to_string(currentTile) + "/Current"));
  while (Active("Mission/Next")) Click("Mission/Next");
  EXPECT_EQ(pages->Page(), pages->LastPage());
  EXPECT_FALSE(Active("Mission/Next"));
  // On the last page: 63 is open, 64 locked.
  const int tile63 = 63 - pages->Page() * per;
  EXPECT_FALSE(Active("Mission/Grid/Mission" + std::to_string(tile63) + "/Lock"));
  // If 63 fills the last tile, as with 9 tiles a page (63 - 6 * 9 = 9), level 64 has no tile on
  // this page to check.
  if (tile63 < per) {
    EXPECT_TRUE(Active("Mission/Grid/Mission" + std::to_string(tile63 + 1) + "/Lock"));
  }
  while (Active("Mission/Prev")) Click("Mission/Prev");
  EXPECT_EQ(pages->Page(), 0);
  EXPECT_EQ(levelOf(1), 1);
  Click("Mission/Grid/Mission1");
  EXPECT_EQ(GameUI::GetLevel(), 1);
}

// Level 7 reached in a store that only knew "Level": the level screen settles
// it as the highest reached, and replaying level 1 locks nothing again.
TEST_F(Screens, ReplayingAnEarlierLevelKeepsTheLaterOnesOpen) {
  platform::Store::Open(dir_.Path());
  platform::Store::SetInt("Level", 7);
  Start("GameMission");
  // Opening the screen has written the missing key. It must happen before the replay below lowers
  // "Level" to 1, or the 7 would be lost.
  EXPECT_EQ(platform::Store::GetInt("MaxLevel", 0), 7);
  Click("Mission/Grid/Mission1");
  ASSERT_EQ(session_->Rt().ActiveScene()->Name(), "Game");
  EXPECT_EQ(GameUI::GetLevel(), 1);
  session_->Rt().RequestLoad("GameMission");
  Step(2);
  ASSERT_EQ(session_->Rt().ActiveScene()->Name(), "GameMission");
  for (int level = 1; level <= 8; ++level) {
    const std::string path = "Mission/Grid/Mission" + std::to_string(level);
    SCOPED_TRACE(path);
    EXPECT_EQ(Active(path + "/Lock"), level > 7);
  }
  Click("Mission/Grid/Mission6");
  EXPECT_EQ(GameUI::GetLevel(), 6);
  EXPECT_TRUE(Active("Levels/Level06"));
}

// A win's coins count up into the counter on the end panel as they are
// credited; the next level loads only once they have landed, and a second
// press meanwhile credits nothing more.
TEST_F(Screens, AWinsCoinsCountUpIntoTheCounterBeforeTheNextLevel) {
  platform::Store::Open(dir_.Path());
  platform::Store::SetInt("Level", 1);
  Start("Game", 500);
  AutoplayBot bot;
  // EndState is negative while the level is being played. The loop also stops at a loss or after
  // 3600 frames, so the assertion after it has to ask for 1, the win.
  for (int f = 0; f < 60 * 60 && !(GameUI::Inst && GameUI::Inst->EndState >= 0); ++f)
    session_->Frame(bot.Next(session_->Rt()), GameSession::kFrameSeconds);
  ASSERT_TRUE(GameUI::Inst && GameUI::Inst->EndState == 1) << "the bot did not win level 1";
  Step(120);  // the panel has come in
  const int64_t reward = std::stoll(TextOf("Canvas/GameWin/Coin/Text"));
  ASSERT_GT(reward, 0);
  // Nothing is paid before the button is pressed: the reward stands on the panel only.
  EXPECT_EQ(TextOf("Canvas/Coin/Text"), "500");
  const int loads = session_->Rt().SceneLoadCount();

  Click("Canvas/GameWin/Restart");
  // Credited at the press, or when the interstitial it may bring has closed.
  for (int f = 0; f < 60 * 40 && GameUI::GetCoin() == 500; ++f) Step();
  EXPECT_EQ(GameUI::GetCoin(), 500 + reward);
  EXPECT_EQ(session_->Rt().SceneLoadCount(), loads) << "loaded before the coins landed";
  int64_t last = 500, lastReward = reward;
  int climbs = 0, frames = 0;
  // The load count is checked before the labels are read, so they are still those of the old
  // scene. The limit of 600 frames turns a load that never comes into a failure instead of a hang.
  while (session_->Rt().SceneLoadCount() == loads && frames < 600) {
    const int64_t shown = std::stoll(TextOf("Canvas/Coin/Text"));
    const int64_t left = std::stoll(TextOf("Canvas/GameWin/Coin/Text"));
    EXPECT_GE(shown, last) << "frame " << frames;
    EXPECT_LE(shown, 500 + reward);
    EXPECT_LE(left, lastReward);
    // Holds on every frame, not just at the end: with a reward of 100, a counter at 530 needs 70
    // left on the panel.
    EXPECT_EQ(shown + left, 500 + reward) << "what leaves the panel reaches the counter";
    climbs += shown > last;
    last = shown, lastReward = left;
    // Frame 5 is well inside the count, which must last more than 20 frames. A second payment
    // would break the sum above and the final balance.
    if (frames == 5) Click("Canvas/GameWin/Restart");  // pressed again while coins fly
    Step();
    ++frames;
  }
  EXPECT_GT(session_->Rt().SceneLoadCount(), loads) << "the next level never loaded";
  EXPECT_GT(frames, 20) << "the load did not wait for the coins";
  EXPECT_GE(climbs, 3) << "the counter jumped instead of counting";
  // The last value read before the load, so the counter had reached the full sum while its scene
  // was still open.
  EXPECT_EQ(last, 500 + reward);
  EXPECT_EQ(GameUI::GetCoin(), 500 + reward);
  EXPECT_EQ(GameUI::GetLevel(), 2);
}

// Won again, an earlier level leads back to the highest level reached.
TEST_F(Screens, AfterAReplayedLevelTheGameGoesBackToTheHighestReached) {
  platform::Store::Open(dir_.Path());
  platform::Store::SetInt("Level", 1);
  // Far enough from level 1 to tell the two outcomes apart: simply going on would give level 2,
  // going back to the highest gives 6.
  platform::Store::SetInt("MaxLevel", 6);
  Start("Game");
  AutoplayBot bot;
  for (int f = 0; f < 60 * 60 && !(GameUI::Inst && GameUI::Inst->EndState >= 0); ++f)
    session_->Frame(bot.Next(session_->Rt()), GameSession::kFrameSeconds);
  ASSERT_TRUE(GameUI::Inst && GameUI::Inst->EndState == 1);
  Step(120);
  const int loads = session_->Rt().SceneLoadCount();
  Click("Canvas/GameWin/Restart");
  for (int f = 0; f < 60 * 60 && session_->Rt().SceneLoadCount() == loads; ++f) Step();
  ASSERT_GT(session_->Rt().SceneLoadCount(), loads);
  EXPECT_EQ(GameUI::GetLevel(), 6);
  EXPECT_TRUE(Active("Levels/Level06"));
}

}  // namespace
}  // namespace stilts::app
