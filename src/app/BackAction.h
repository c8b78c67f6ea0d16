// What Escape (a phone's Back) does in the window: it closes what is open
// first (a closable ad, the settings panel, the shop or level screen back to
// the game) and only on the bare game screen ends the run. Progress is in the
// store by then: every change is written at once, and a win's reward waiting
// behind its ad is held there too.
#pragma once

namespace platform {
class Runtime;
}

namespace stilts::app {

class BackAction {
 public:
  enum class Result { Handled, Quit };
  static Result Apply(platform::Runtime& rt);
};

}  // namespace stilts::app
