// The persistent integer store: signed 32-bit values under string keys, in
// one JSON file. Changes are saved atomically (StoreFile: a fresh temporary
// file, flush, rename), so a crash leaves the old file or the new one: at once
// by default, or once a frame by a writer thread of its own (SaveInBackground).
//
// A file that cannot be read as a store (not JSON, not an object, a NUL byte,
// nested too deep, larger than a store can be) is moved aside with a warning
// and the game starts from the defaults. A readable file with a value that
// does not fit its key (not a 32-bit integer, or outside what the key may
// hold) loses that value alone: back to its default, with a warning naming the
// key and the value, the file as it was kept aside. Nothing is ever silently
// overwritten. Something that is not a regular file (a FIFO, a device, a
// folder) or cannot be read is left alone and nothing is saved over it. A save
// that fails is logged with the path and the reason and tried again on the
// next change.
//
// Module services (store, log, time, clock, device, input, random source, file
// reads): stands on math alone.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace platform {

class Store {
 public:
  // The file the game uses: $STILTS_DATA_DIR, else $XDG_DATA_HOME/stilts, else
  // ~/.local/share/stilts; the file inside it is "progress.json".
  static std::filesystem::path DefaultDirectory();
  static constexpr const char* kFileName = "progress.json";

  // Opens (or starts) the store in dir; reads the file if there is one. What
  // the store held before is saved first.
  static void Open(const std::filesystem::path& dir);
  // An in-memory store that writes nothing (tests that need no file).
  static void OpenInMemory();
  static bool IsOpen();
  static const std::filesystem::path& FilePath();
  // Where a damaged file was moved on the last Open, empty if none.
  static const std::filesystem::path& MovedAsidePath();

  // What the values under key may be; a stored value outside it is lost
  // alone. Kept across Open; the game declares its keys before opening.
  static void RequireRange(const std::string& key, int32_t min, int32_t max);
  static void RequireOneOf(const std::string& key, std::vector<int32_t> values);
  static void RequireNonNegative(const std::string& key);

  // Whether the progress is not on disk, and why (path and reason): the last
  // write failed, or the store cannot be saved at all (CannotSave).
  static bool LastSaveFailed();
  static const std::string& LastSaveError();
  // Opened over something it cannot save to: a FIFO, a device or a folder in
  // the file's place, an unreadable file, a damaged one that could not be
  // moved aside, a folder that cannot be made.
  static bool CannotSave();

  static int32_t GetInt(const std::string& key, int32_t defaultValue = 0);
  static void SetInt(const std::string& key, int32_t value);
  static bool HasKey(const std::string& key);
  static void DeleteKey(const std::string& key);
  static void DeleteAll();
  static const std::map<std::string, int32_t>& All();

  // Called after each change that reached the directory (the file replaced,
  // or a damaged one moved aside), on the game thread, so a host whose files
  // live in memory (the browser's) can carry the directory to its persistent
  // storage. Kept over Open; empty to remove.
  static void SetWrittenHook(std::function<void()> hook);

  // Reads a store file: false (with why) when it cannot be read as a store.
  // Values that do not fit their keys are left out of out, each with a line
  // in lost (when given) naming the key and the value.
  static bool Parse(const std::string& text, std::map<std::string, int32_t>& out, std::string& why,
                    std::vector<std::string>* lost = nullptr);
  static std::string Serialize(const std::map<std::string, int32_t>& values);
  // The same text into out (cleared first), reusing its storage.
  static void SerializeInto(const std::map<std::string, int32_t>& values, std::string& out);

  // Changes that belong together (a level won: the level and the highest
  // level) reach the file in one write, when the outermost batch ends.
  static void BeginBatch();
  static void EndBatch();

  // On: changes are kept until Commit, which hands the state to a writer
  // thread; the game thread never waits for the disk. The writer writes the
  // latest state handed over, in order, each write as safe as one made at
  // once. Off (the default, and the only way in a build without threads):
  // each change is written before SetInt returns. Switching off flushes.
  static void SaveInBackground(bool on);
  // Hands the changes since the last commit to the writer: once a frame, so
  // the file is written at most once a frame. Nothing to do when off.
  static void Commit();
  // Commits, then waits until the writer has written everything handed over
  // (at the end of a run, before its results are shown). True when the
  // progress is on disk (not LastSaveFailed).
  static bool Flush();
};

}  // namespace platform
