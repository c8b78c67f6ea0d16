#include "app/BackAction.h"

#include "platform/core/Node.h"
#include "platform/core/Runtime.h"
#include "platform/services/Time.h"
#include "platform/widgets/Button.h"
#include "sims/AdDisplay.h"
#include "ui/GameoverUI.h"
#include "ui/Toast.h"

namespace stilts::app {

namespace {

bool g_quitAllowed = true;
// The first Back on the bare game screen: when, and in which load of the scene.
double g_askedAt = -1;
int64_t g_askedInLoad = -1;
platform::Ref<platform::Node> g_askedOn;  // the screen asked on: gone with its scene

}  // namespace

void BackAction::SetQuitAllowed(bool allowed) {
  g_quitAllowed = allowed;
}

bool BackAction::QuitAllowed() {
  return g_quitAllowed;
}

BackAction::Result BackAction::Apply(platform::Runtime& rt) {
  const double asked = g_askedAt;
  g_askedAt = -1;  // anything but a second Back on the bare screen asks again
  if (const platform::AdDisplay::Shown* ad = platform::AdDisplay::Current()) {
    // An ad that cannot be closed yet ignores Back, as its close button does.
    if (ad->Done()) platform::AdDisplay::Close();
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
    return Result::Handled;
  }
  // An end panel is left as its main button leaves it, also while it is
  // still waiting to come in: the reward is never lost to Back.
  for (const char* path : {"Canvas/GameWin", "Canvas/GameFail"}) {
    platform::Node* panel = scene->Find(path);
    if (!panel || !panel->ActiveInHierarchy()) continue;
    if (auto* screen = panel->GetComponent<GameoverUI>()) {
      screen->OnRestart();
      return Result::Handled;
    }
  }
  g_askedAt = asked;
  return BareGameScreen(rt);
}

BackAction::Result BackAction::BareGameScreen(platform::Runtime& rt) {
  if (!g_quitAllowed) {
    g_askedAt = -1;
    return Result::Handled;
  }
  const double now = platform::Time::UnscaledTime();
  platform::Scene* scene = rt.ActiveScene();
  platform::Node* canvas = scene ? scene->Find("Canvas") : nullptr;
  if (g_askedAt >= 0 && g_askedInLoad == rt.SceneLoadCount() && g_askedOn &&
      g_askedOn.Get() == canvas && now - g_askedAt <= kQuitWindow)
    return Result::Quit;
  g_askedAt = now;
  g_askedInLoad = rt.SceneLoadCount();
  g_askedOn = platform::Ref<platform::Node>(canvas);
  if (platform::Node* hint = canvas ? canvas->Find("QuitHint") : nullptr)
    if (auto* toast = hint->GetComponent<Toast>()) toast->Show(kQuitHint);
  return Result::Handled;
}

}  // namespace stilts::app
