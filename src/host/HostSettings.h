// How a host starts: every piece of process-wide state takes its first value
// from here. The defaults are a quiet test run: an in-memory store, the wall
// clock, English, full volume, ads that close themselves.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>

#include "platform/content/ComponentRegistry.h"
#include "platform/core/Runtime.h"
#include "platform/services/Device.h"

namespace stilts {

struct HostSettings {
  // Content folder, screen size and frame limits of the runtime.
  platform::RuntimeOptions runtime;
  // The store's folder (its file is progress.json there); none: a store in memory.
  std::optional<std::filesystem::path> dataDir;
  // A frozen device clock set to this moment (moved on by the caller); none: the wall clock.
  std::optional<std::chrono::system_clock::time_point> clockAt;
  uint64_t seed = 1;
  int language = platform::SystemLanguage::English;
  float masterVolume = 1.0f;
  bool echoLog = false;     // copy log lines to standard error
  size_t logLines = 20000;  // lines the in-memory log keeps
  // The simulated ads end by themselves after their time on screen (headless runs,
  // the bot, tests); off, a person closes them in the window.
  bool adsCloseThemselves = true;
  // Registers the component types of the folders above the host (the game's).
  std::function<void(platform::ComponentRegistry&)> registerTypes;
};

}  // namespace stilts
