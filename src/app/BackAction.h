// What Escape (a phone's Back) does in the window: it closes what is open
// first (a closable ad, the settings panel, the shop or level screen back to
// the game), leaves an end panel the way its main button does (its ad, then
// its reward), and on the bare game screen asks first: only a second Back
// within QuitWindow seconds ends the run. Progress is in the store by then:
// every change is written at once, and a win's reward waiting behind its ad
// is held there too.
#pragma once

#include <cstdint>

namespace platform {
class Runtime;
}

namespace stilts::app {

class BackAction {
 public:
  enum class Result { Handled, Quit };
  static constexpr double kQuitWindow = 2.0;  // real seconds between the two presses
  static constexpr const char* kQuitHint = "Press Back again to quit";

  static Result Apply(platform::Runtime& rt);

  // Where the program may not end itself (the browser page), Back on the bare
  // game screen does nothing at all. On by default.
  static void SetQuitAllowed(bool allowed);
  static bool QuitAllowed();

 private:
  static Result BareGameScreen(platform::Runtime& rt);
};

}  // namespace stilts::app
