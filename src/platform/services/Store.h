// The persistent integer store: signed 32-bit values under string keys, in
// one JSON file. Every change is written at once (a batch of changes that
// belong together in one write, see BeginBatch) and atomically (StoreFile: a
// fresh temporary file, flush, rename), so a crash leaves the old file or the
// new one. A damaged file (not JSON, a value that is not a 32-bit integer,
// a negative value under a key that cannot be negative, larger than a store
// can be) is moved aside with a warning and the game starts from the defaults;
// it is never silently overwritten. Something that is not a regular file (a
// FIFO, a device) is left alone, with a warning, and nothing is saved over it.
// A save that fails is logged with the path and the reason and tried again on
// the next change.
//
// Module services (store, log, time, clock, device, input, random source, file
// reads): stands on math alone.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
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

  // Values under key must not be negative: a file holding one is damaged.
  // Kept across Open; the game declares its keys before opening.
  static void RequireNonNegative(const std::string& key);
  // Whether the last write of the file failed, and why (path and reason).
  static bool LastSaveFailed();
  static const std::string& LastSaveError();

  static int32_t GetInt(const std::string& key, int32_t defaultValue = 0);
  static void SetInt(const std::string& key, int32_t value);
  static bool HasKey(const std::string& key);
  static void DeleteKey(const std::string& key);
  static void DeleteAll();
  static const std::map<std::string, int32_t>& All();

  // Called after each change that reached the directory (the file replaced,
  // or a damaged one moved aside), so a host whose files live in memory (the
  // browser's) can carry the directory to its persistent storage. Kept over
  // Open; empty to remove.
  static void SetWrittenHook(std::function<void()> hook);

  // Reads a store file; false (with a reason) when it is damaged.
  static bool Parse(const std::string& text, std::map<std::string, int32_t>& out, std::string& why);
  static std::string Serialize(const std::map<std::string, int32_t>& values);
  // The same text into out (cleared first), reusing its storage.
  static void SerializeInto(const std::map<std::string, int32_t>& values, std::string& out);

  // Changes that belong together (a level won: the level and the highest
  // level) reach the file in one write, when the outermost batch ends; each
  // change without a batch is written at once.
  static void BeginBatch();
  static void EndBatch();
};

}  // namespace platform
