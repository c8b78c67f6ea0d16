/*
 * Makes the display's component types known to the registry by name, then plugs the display into
 * code that must not depend on it. The three hooks are static and capture nothing: each looks up
 * GameUI::Inst when it is called, so they can be installed before a GameUI exists.
 */
#include "ui/UiComponents.h"

#include "flow/GameControl.h"
#include "game/CameraFollow.h"
#include "platform/content/ComponentRegistry.h"
#include "player/PlayerFootMoveControl.h"
#include "ui/ButtonBinding.h"
#include "ui/CoinFlight.h"
#include "ui/GameFeedback.h"
#include "ui/GameUI.h"
#include "ui/GameoverUI.h"
#include "ui/Haptics.h"
#include "ui/LevelProgress.h"
#include "ui/LevelStars.h"
#include "ui/LevelTheme.h"
#include "ui/MissionButton.h"
#include "ui/MissionPage.h"
#include "ui/PanelEntrance.h"
#include "ui/PauseMenu.h"
#include "ui/SelectSkinUI.h"
#include "ui/SetupUI.h"
#include "ui/SkinType.h"
#include "ui/StarRating.h"
#include "ui/Toast.h"
#include "ui/TutorialHand.h"

namespace stilts {

void RegisterUiComponents(platform::ComponentRegistry& registry) {
  // The numbers are written out by hand, so a change to SkinType's values must be repeated here;
  // the text "List" stands for 1.
  registry.RegisterEnum<SkinType>({{"LeftRight", 0}, {"List", 1}});
  // The quoted name is separate from the C++ one: renaming a class must leave its string alone, or
  // scenes that use the old name no longer match.
  registry.Register<GameUI>("GameUI");
  registry.Register<GameFeedback>("GameFeedback");
  registry.Register<CoinFlight>("CoinFlight");
  registry.Register<LevelProgress>("LevelProgress");
  registry.Register<TutorialHand>("TutorialHand");
  registry.Register<PauseMenu>("PauseMenu");
  registry.Register<StarRating>("StarRating");
  registry.Register<LevelStars>("LevelStars");
  registry.Register<GameoverUI>("GameoverUI");
  registry.Register<PanelEntrance>("PanelEntrance");
  registry.Register<Toast>("Toast");
  registry.Register<SelectSkinUI>("SelectSkinUI");
  registry.Register<SetupUI>("SetupUI");
  registry.Register<ButtonBinding>("ButtonBinding");
  registry.Register<MissionButton>("MissionButton");
  registry.Register<MissionPage>("MissionPage");
  registry.Register<LevelTheme>("LevelTheme");
  registry.Register<Haptics>("Haptics");

  // The controller, the camera and the legs stand below the display and reach it through these.
  GameControl::ShowEnd = [](bool win) {
    // With no GameUI alive the result is dropped, not kept for later.
    if (auto* ui = GameUI::Inst.Get()) ui->Gameover(win);
  };
  // Gives null when there is no GameUI, so callers must be ready for that.
  CameraFollow::ShownLevel = []() -> const platform::Node* {
    const GameUI* ui = GameUI::Inst.Get();
    return ui ? ui->ShownLevel() : nullptr;
  };
  PlayerFootMoveControl::SetOff = [] {
    if (GameUI::Inst) GameUI::Inst->Init();
  };
}

}  // namespace stilts
