#include "ui/UiComponents.h"

#include "common/Language.h"
#include "platform/content/ComponentRegistry.h"
#include "ui/GameUI.h"
#include "ui/GameoverUI.h"
#include "ui/SelectSkinUI.h"
#include "ui/SetupUI.h"
#include "ui/SkinType.h"

namespace stilts {

void RegisterUiComponents(platform::ComponentRegistry& registry) {
  registry.RegisterEnum<SkinType>({{"LeftRight", 0}, {"List", 1}});
  registry.Register<GameUI>("GameUI");
  registry.Register<GameoverUI>("GameoverUI");
  registry.Register<SelectSkinUI>("SelectSkinUI");
  registry.Register<SetupUI>("SetupUI");
  registry.Register<Language>("Language");
}

}  // namespace stilts
