// The persistent integer store: signed 32-bit values under string keys, in
// one JSON file. Every change is written at once and atomically (temporary
// file, flush, rename), so a crash leaves the old file or the new one.
// A damaged file is moved aside with a warning and the game starts from the
// defaults; it is never silently overwritten.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

namespace platform {

class Store {
 public:
  // The file the game uses: $STILTS_DATA_DIR, else $XDG_DATA_HOME/stilts, else
  // ~/.local/share/stilts; the file inside it is "progress.json".
  static std::filesystem::path DefaultDirectory();
  static constexpr const char* kFileName = "progress.json";

  // Opens (or starts) the store in dir; reads the file if there is one.
  static void Open(const std::filesystem::path& dir);
  // An in-memory store that writes nothing (tests that need no file).
  static void OpenInMemory();
  static bool IsOpen();
  static const std::filesystem::path& FilePath();
  // Where a damaged file was moved on the last Open, empty if none.
  static const std::filesystem::path& MovedAsidePath();

  static int32_t GetInt(const std::string& key, int32_t defaultValue = 0);
  static void SetInt(const std::string& key, int32_t value);
  static bool HasKey(const std::string& key);
  static void DeleteKey(const std::string& key);
  static void DeleteAll();
  static const std::map<std::string, int32_t>& All();

  // Reads a store file; false (with a reason) when it is damaged.
  static bool Parse(const std::string& text, std::map<std::string, int32_t>& out, std::string& why);
  static std::string Serialize(const std::map<std::string, int32_t>& values);
};

}  // namespace platform
