// The texts of the ad on screen, in the player's language: what the window
// draws over a shown ad.
#pragma once

#include <string>

#include "sims/AdDisplay.h"

namespace stilts::app {

struct AdScreenText {
  std::string title;  // "AD"
  std::string kind;   // interstitial or rewarded video
  std::string network;
  std::string countdown;  // seconds left, or that it can be closed now

  static AdScreenText For(const platform::AdDisplay::Shown& ad);
};

}  // namespace stilts::app
