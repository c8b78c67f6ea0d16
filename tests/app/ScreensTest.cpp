// The shop, settings and level-select screens of the shipped content, driven
// by clicks on their buttons.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "app/GameSession.h"
#include "app/Options.h"
#include "common/Language.h"
#include "platform/core/Node.h"
#include "platform/services/Device.h"
#include "platform/services/Log.h"
#include "platform/services/Store.h"
#include "platform/services/Time.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/Text.h"
#include "ui/GameUI.h"
#include "ui/SelectSkinUI.h"

namespace stilts::app {
namespace {

namespace fs = std::filesystem;
using platform::Node;

// Start builds the session on a scene, and the other helpers then reach nodes by their path in
// whichever scene is active. Nothing but Start creates session_, so it must come before Step, Find
// or Click.
class Screens : public ::testing::Test {
 protected:
  void SetUp() override {
    SelectSkinUI::Index = 0;  // the skin looked at outlives scenes within a run
    // The process id and the clock reading keep test processes running side by side out of each
    // other's store.
    dir_ = fs::temp_directory_path() /
           ("stilts-screens-" + std::to_string(::getpid()) + "-" +
            std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
  }
  void TearDown() override {
    // The session goes before its folder, so nothing is still using the store when the files are
    // removed. The error code keeps a failed removal from throwing.
    session_.reset();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  void Start(const std::string& scene, int coins = 0) {
    platform::Store::Open(dir_);
    // Written before the session exists, so the scene already starts with this balance. Other keys
    // are left alone: a test may store "Level" in the same folder first and still find it after
    // Start.
    platform::Store::SetInt("0Coin", coins);
    Options o;
    o.headless = true;
    o.echoLog = false;
    o.lang = "en";
    o.dataDir = dir_.string();
    o.scene = scene;
    session_ = std::make_unique<GameSession>(o);
    Step(2);
  }
  void Step(int n = 1) {
    for (int i = 0; i < n; ++i) session_->Frame({}, GameSession::kFrameSeconds);
  }
  Node* Find(const std::string& path) {
    Node* n = session_->Rt().ActiveScene()->Find(path);
    // A missing path is recorded as a failure but null is still returned, which is why Click,
    // Active and TextOf test the pointer again.
    EXPECT_NE(n, nullptr) << path;
    return n;
  }
  // Presses and releases the pointer over the button's middle, then lets a frame pass.
  void Click(const std::string& path) {
    Node* n = Find(path);
    // ASSERT leaves only this helper; the calling test carries on with the failure recorded.
    ASSERT_NE(n, nullptr);
    auto* b = n->GetComponent<platform::Button>();
    ASSERT_NE(b, nullptr) << path;
    platform::Rect r = b->ScreenRect();
    platform::FrameInput in;
    // A button at x 100 that is 60 wide is pressed at x 130.
    in.pointer = {r.x + r.w / 2, r.y + r.h / 2};
    in.pointerDown = in.pointerHeld = true;
    session_->Frame(in, GameSession::kFrameSeconds);
    in.pointerDown = in.pointerHeld = false;
    in.pointerUp = true;
    session_->Frame(in, GameSession::kFrameSeconds);
    // Tests read the active scene's name straight after Click, so a load asked for by the button
    // has to be finished by the end of this frame.
    Step();
  }
  bool Active(const std::string& path) {
    Node* n = Find(path);
    // A missing node reads as inactive, but Find has already failed the test, so EXPECT_FALSE
    // cannot pass unnoticed on a mistyped path.
    return n && n->ActiveInHierarchy();
  }
  std::string TextOf(const std::string& path) {
    Node* n = Find(path);
    auto* t = n ? n->GetComponent<platform::Text>() : nullptr;
    // The placeholder makes a comparison fail with a readable message instead of dereferencing
    // null.
    return t ? t->text : "<no text>";
  }
  fs::path dir_;
  std::unique_ptr<GameSession> session_;
};

// Index is the skin being looked at, GetSkin the one in use: stepping changes the first, buying
// changes the second too. The 250 coins must cover skin 1 but leave less than the price of skin 2.
TEST_F(Screens, ShopStepsThroughSkinsBuysOneAndTheGameShowsIt) {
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
  EXPECT_EQ(SelectSkinUI::GetSkin(), 1);
  // Skin 2 costs more than what is left: its buy button takes no clicks.
  Click("Shop/btnRight");
  EXPECT_FALSE(Find("Shop/btnBuy")->GetComponent<platform::Button>()->interactable);
  int before = GameUI::GetCoin();
  Click("Shop/btnBuy");
  EXPECT_EQ(GameUI::GetCoin(), before);
  EXPECT_FALSE(SelectSkinUI::IsBuySkin(2));

  // The shop is left while looking at skin 2, yet the game must show skin 1, the one bought.
  Click("Shop/Back");
  EXPECT_EQ(session_->Rt().ActiveScene()->Name(), "Game");
  EXPECT_TRUE(Active("Player/Model/Hips/Body/Skin1"));
  EXPECT_FALSE(Active("Player/Model/Hips/Body/Skin0"));
}

// The two layouts are separate scenes. Picking a cell moves Index and the price label but buys
// nothing, so cell 3 keeps its lock and cell 0 stays the one in use.
TEST_F(Screens, GridShopPicksACellAndSwitchesLayouts) {
  Start("Shop");
  Click("Shop/btnGrid");
  ASSERT_EQ(session_->Rt().ActiveScene()->Name(), "ShopGrid");
  Click("Shop/ShopPlayer/Player/Cell3");
  EXPECT_EQ(SelectSkinUI::Index, 3);
  EXPECT_TRUE(platform::Log::Contains("Click 3"));
  EXPECT_TRUE(Active("Shop/ShopPlayer/Player/Cell3/Lock"));
  EXPECT_TRUE(Active("Shop/ShopPlayer/Player/Cell0/Use"));
  EXPECT_EQ(TextOf("Shop/btnBuy/txtCoin"), std::to_string(SelectSkinUI::GetCoin(3)));
  Click("Shop/btnOne");
  EXPECT_EQ(session_->Rt().ActiveScene()->Name(), "Shop");
}

TEST_F(Screens, SettingsPauseSwitchSoundAndLanguageAndResume) {
  Start("Game");
  EXPECT_FALSE(Active("Canvas/Setup"));
  Click("Canvas/btnSetup");
  EXPECT_TRUE(Active("Canvas/Setup"));
  // Game time stands still from here until the panel closes, yet the clicks below must still work.
  EXPECT_EQ(platform::Time::TimeScale(), 0);
  EXPECT_EQ(TextOf("Canvas/Setup/Title"), "Setup");

  Click("Canvas/Setup/btnSound");
  // The stored value is inverted: 1 goes with a master volume of 0.
  EXPECT_EQ(platform::Store::GetInt("volume"), 1);
  EXPECT_EQ(platform::Device::MasterVolume(), 0);
  EXPECT_TRUE(Active("Canvas/Setup/btnSound/Close"));
  EXPECT_FALSE(Active("Canvas/Setup/btnSound/Open"));

  EXPECT_FALSE(Language::IsChinese());
  Click("Canvas/Setup/btnLanguage");
  EXPECT_TRUE(Language::IsChinese());
  // The title changes on the panel that is already open, with no scene load in between.
  EXPECT_EQ(TextOf("Canvas/Setup/Title"), "设置");
  EXPECT_TRUE(Active("Canvas/Setup/btnLanguage/txtEnglish"));

  Click("Canvas/Setup/btnClose");
  EXPECT_FALSE(Active("Canvas/Setup"));
  EXPECT_EQ(platform::Time::TimeScale(), 1);
}

// With level 3 stored, mission 4 is the nearest locked one: clicking it must leave the scene as it
// is, while mission 2 opens the game on its own layout.
TEST_F(Screens, LevelSelectReplaysAReachedLevelOnly) {
  platform::Store::Open(dir_);
  platform::Store::SetInt("Level", 3);
  Start("GameMission");
  EXPECT_FALSE(Find("Mission/Grid/Mission4")->GetComponent<platform::Button>()->interactable);
  EXPECT_TRUE(Active("Mission/Grid/Mission4/Lock"));
  Click("Mission/Grid/Mission4");
  EXPECT_EQ(session_->Rt().ActiveScene()->Name(), "GameMission");
  Click("Mission/Grid/Mission2");
  EXPECT_EQ(session_->Rt().ActiveScene()->Name(), "Game");
  EXPECT_EQ(GameUI::GetLevel(), 2);
  EXPECT_TRUE(Active("Levels/Level02"));
  EXPECT_EQ(TextOf("Canvas/Level/LV"), "Level 2");
}

// Level 7 reached in a store that only knew "Level": the level screen settles
// it as the highest reached, and replaying level 1 locks nothing again.
TEST_F(Screens, ReplayingAnEarlierLevelKeepsTheLaterOnesOpen) {
  platform::Store::Open(dir_);
  platform::Store::SetInt("Level", 7);
  Start("GameMission");
  EXPECT_EQ(platform::Store::GetInt("MaxLevel", 0), 7);
  Click("Mission/Grid/Mission1");
  ASSERT_EQ(session_->Rt().ActiveScene()->Name(), "Game");
  EXPECT_EQ(GameUI::GetLevel(), 1);
  session_->Rt().RequestLoad("GameMission");
  Step(2);
  ASSERT_EQ(session_->Rt().ActiveScene()->Name(), "GameMission");
  // Level 1 is now the current one, so a grid that went by it would lock 2 to 7. Going by the
  // highest reached, 7 is open without a lock and 8 is the first one closed.
  for (int level = 1; level <= 8; ++level) {
    const std::string path = "Mission/Grid/Mission" + std::to_string(level);
    SCOPED_TRACE(path);
    EXPECT_EQ(Find(path)->GetComponent<platform::Button>()->interactable, level <= 7);
    EXPECT_EQ(Active(path + "/Lock"), level > 7);
  }
  // An open button has to work as well as look open, so a later level is actually started.
  Click("Mission/Grid/Mission6");
  EXPECT_EQ(GameUI::GetLevel(), 6);
  EXPECT_TRUE(Active("Levels/Level06"));
}

}  // namespace
}  // namespace stilts::app
