// The content folder the tests run against, and the level numbers it ships.
#pragma once

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace stilts::app::test {

inline std::filesystem::path ContentDir() {
  const char* env = std::getenv("STILTS_CONTENT_DIR");
  return env && *env ? std::filesystem::path(env) : std::filesystem::path(STILTS_CONTENT_DIR);
}

// The level numbers of the shipped layouts (content/levels/NN.track).
inline std::vector<int> ShippedLevels() {
  std::vector<int> out;
  for (const auto& e : std::filesystem::directory_iterator(ContentDir() / "levels")) {
    std::string f = e.path().filename().string();
    if (f.size() == 8 && f.substr(2) == ".track" &&
        std::isdigit(static_cast<unsigned char>(f[0])) &&
        std::isdigit(static_cast<unsigned char>(f[1])))
      out.push_back(std::stoi(f.substr(0, 2)));
  }
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace stilts::app::test
