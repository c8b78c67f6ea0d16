// The program that tests start as a process: stilts, built beside the test programs.
#pragma once

#include <filesystem>

namespace stilts::app::test {

inline std::filesystem::path Program() {
  return std::filesystem::read_symlink("/proc/self/exe").parent_path() / "stilts";
}

}  // namespace stilts::app::test
