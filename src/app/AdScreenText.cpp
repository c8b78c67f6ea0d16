/*
 * Looks up the display texts of a shown ad and turns its remaining time into a countdown.
 */
#include "app/AdScreenText.h"

#include <cmath>

#include "common/Language.h"

namespace stilts::app {

AdScreenText AdScreenText::For(const platform::AdDisplay::Shown& ad) {
  AdScreenText t;
  t.title = Language::GetStr("AD", false);
  t.kind = Language::GetStr(ad.kind, false);
  t.network = Language::GetStr(ad.network, false);
  // Rounded up: 4.2 gives 5 and 0.3 still gives 1, so the close text waits until nothing remains.
  const int left = static_cast<int>(std::ceil(ad.Remaining()));
  t.countdown = left > 0 ? std::to_string(left) + " " + Language::GetStr("s", false)
                         : Language::GetStr("You can close the ad now", false);
  return t;
}

}  // namespace stilts::app
