/*
 * Connects a button click to a game method chosen by name in the scene content. A fixed table maps
 * each name to a function that does the call; Describe checks the name as the content is read,
 * Start adds a click listener to the button on the same node, and a click runs Invoke, which looks
 * the name up again.
 */
#include "ui/ButtonBinding.h"

#include <functional>
#include <map>

#include "platform/core/Node.h"
#include "platform/core/Runtime.h"
#include "platform/services/Log.h"
#include "platform/widgets/Button.h"
#include "player/PlayerFootMoveControl.h"
#include "ui/GameUI.h"
#include "ui/GameoverUI.h"
#include "ui/SelectSkinUI.h"
#include "ui/SetupUI.h"

namespace stilts {

using platform::Node;

namespace {

// Wraps a member function without arguments as a table entry. The component is looked up at the
// call, and a null node or one without a T gives false. These entries ignore the Argument.
template <class T>
std::function<bool(Node*, const std::string&)> On(void (T::*fn)()) {
  return [fn](Node* n, const std::string&) {
    T* c = n ? n->GetComponent<T>() : nullptr;
    if (!c) return false;
    (c->*fn)();
    return true;
  };
}

const std::map<std::string, std::function<bool(Node*, const std::string&)>>& Table() {
  static const std::map<std::string, std::function<bool(Node*, const std::string&)>> t = {
      {"GameUI.Play", On(&GameUI::Play)},
      {"GameUI.HideFx", On(&GameUI::HideFx)},
      {"GameoverUI.OnMain", On(&GameoverUI::OnMain)},
      {"GameoverUI.OnReward", On(&GameoverUI::OnReward)},
      {"GameoverUI.OnRestart", On(&GameoverUI::OnRestart)},
      {"SelectSkinUI.ShowSuccessHandler", On(&SelectSkinUI::ShowSuccessHandler)},
      {"SetupUI.UpdateVibrate", On(&SetupUI::UpdateVibrate)},
      {"PlayerFootMoveControl.PlayerDie", On(&PlayerFootMoveControl::PlayerDie)},
      {"LoadScene",
       [](Node*, const std::string& scene) {
         // This entry needs no node; its argument is the scene name, and an empty one is refused.
         if (scene.empty()) return false;
         platform::Runtime::Current().RequestLoad(scene);
         return true;
       }},
  };
  return t;
}

}  // namespace

// Built once from the table's keys, so the names come in the map's sorted order.
const std::vector<std::string>& ButtonBinding::Methods() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> v;
    for (const auto& [k, f] : Table()) v.push_back(k);
    return v;
  }();
  return names;
}

bool ButtonBinding::Invoke() {
  auto it = Table().find(Method);
  Node* target = Target ? Target.Get() : GetNode();
  // The end check must come first, as an end iterator cannot be dereferenced. An empty Method also
  // fails here, since the table has no such key.
  if (it == Table().end() || !it->second(target, Argument)) {
    platform::Log::Error("ButtonBinding on " + GetNode()->Name() + ": cannot call \"" + Method +
                         "\"");
    return false;
  }
  return true;
}

void ButtonBinding::Start() {
  if (auto* b = GetNode()->GetComponent<platform::Button>()) {
    // The listener keeps a Ref and tests it at each click, rather than relying on a bare this
    // pointer.
    platform::Ref<ButtonBinding> self(this);
    b->AddListener([self] {
      if (self) self->Invoke();
    });
  } else {
    platform::Log::Error("ButtonBinding on " + GetNode()->Name() + ": no button on this node");
  }
}

void ButtonBinding::Describe(platform::ComponentType<ButtonBinding>& t) {
  t.Field("Target", &ButtonBinding::Target)
      .Custom("Method",
              [](ButtonBinding& b, const platform::Json& j, platform::LoadContext&) {
                if (!j.is_string()) throw platform::FieldError("expected a method name");
                b.Method = j.get<std::string>();
                // Stops a misspelt name while the content is read, not at the first click.
                if (!Table().count(b.Method)) {
                  std::string all;
                  for (const auto& m : Methods()) all += (all.empty() ? "" : ", ") + m;
                  throw platform::FieldError("unknown method \"" + b.Method + "\" (one of " + all +
                                             ")");
                }
              })
      .Field("Argument", &ButtonBinding::Argument);
}

}  // namespace stilts
