#include "app/gfx/BrowserVibrator.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

// A desktop browser has the call too but nothing to shake: only a touch
// device counts as one that vibrates.
// clang-format off
// (clang-format splits JavaScript's strict comparisons into "!= =", which
// the page's optimiser cannot parse.)
EM_JS(int, stilts_can_vibrate, (), {
  return (typeof navigator != 'undefined' && typeof navigator.vibrate == 'function' &&
          (navigator.maxTouchPoints || 0) > 0) ? 1 : 0;
});
// clang-format on
EM_JS(void, stilts_vibrate, (int ms), {
  try {
    navigator.vibrate(ms);
  } catch (e) {
  }
});
#endif

namespace stilts::app {

platform::Device::Vibrator BrowserVibrator() {
#ifdef __EMSCRIPTEN__
  return {[] { return stilts_can_vibrate() != 0; }, [](int ms) { stilts_vibrate(ms); }};
#else
  return {};
#endif
}

}  // namespace stilts::app
