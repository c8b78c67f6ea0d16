/*
 * Looks for something to close from the top layer down and acts on the first thing found, so one
 * press closes one layer. Quit is left for a missing scene or a bare Game scene.
 */
#include "app/BackAction.h"

#include "platform/core/Node.h"
#include "platform/core/Runtime.h"
#include "platform/widgets/Button.h"
#include "sims/AdDisplay.h"

namespace stilts::app {

BackAction::Result BackAction::Apply(platform::Runtime& rt) {
  if (const platform::AdDisplay::Shown* ad = platform::AdDisplay::Current()) {
    // An ad that cannot be closed yet ignores Back, as its close button does.
    if (ad->Done()) platform::AdDisplay::Close();
    // Handled even while the ad stays open, so the press does not reach what lies under it.
    return Result::Handled;
  }
  platform::Scene* scene = rt.ActiveScene();
  if (!scene) return Result::Quit;
  if (scene->Name() != "Game") {
    rt.RequestLoad("Game");
    return Result::Handled;
  }
  platform::Node* setup = scene->Find("Canvas/Setup");
  if (setup && setup->ActiveInHierarchy()) {
    platform::Node* close = setup->Find("btnClose");
    if (auto* b = close ? close->GetComponent<platform::Button>() : nullptr) b->Click();
    // An open panel takes the press even when no close button is found, so Back never quits from
    // behind it.
    return Result::Handled;
  }
  return Result::Quit;
}

}  // namespace stilts::app
