// What the simulated outside services are started with.
#pragma once

#include <filesystem>

namespace platform {

struct SimSettings {
  // The settings file of the ad networks (its "ads" object), read when the
  // networks first ask for their settings; empty: the defaults.
  std::filesystem::path configFile;
  // Shown ads end by themselves after their time on screen (headless runs,
  // the bot, tests); off, the window's close button ends them.
  bool adsCloseThemselves = true;
};

}  // namespace platform
