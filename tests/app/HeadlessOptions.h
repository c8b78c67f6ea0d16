// The options of a quiet headless run in English that keeps its data in dir.
#pragma once

#include <filesystem>

#include "app/Options.h"

namespace stilts::app::test {

inline Options HeadlessOptions(const std::filesystem::path& dataDir) {
  Options o;
  o.headless = true;
  o.dataDir = dataDir.string();
  o.echoLog = false;
  o.lang = "en";
  return o;
}

}  // namespace stilts::app::test
