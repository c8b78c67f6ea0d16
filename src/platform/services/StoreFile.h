// The file under the store: how it is read and how it is replaced. Reads take
// only a regular file of bounded size; writes go to a temporary file created
// fresh (never through a link or over an entry left behind), flushed, then
// renamed over the store, so a crash leaves the old file or the new one.
// Everything the store does with the file system is here, so another backend
// can stand in for it.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace platform {

class StoreFile {
 public:
  static constexpr size_t kMaxBytes = 1u << 20;

  enum class Status { Ok, Missing, Damaged, NotRegular, Unreadable };
  struct ReadResult {
    Status status = Status::Ok;
    std::string text;
    std::string problem;  // why it is not Ok
  };
  // Damaged: a regular file too large to be a store.
  static ReadResult Read(const std::filesystem::path& file);
  // Replaces file with text. False with the reason (the path and the system's words).
  static bool Write(const std::filesystem::path& file, const std::string& text, std::string& why);
  // Renames a damaged file to <file>.damaged-<time>[-n]; the new path, or empty with why.
  static std::filesystem::path MoveAside(const std::filesystem::path& file, std::string& why);
  // Removes temporary files that writers which no longer run left next to file.
  static void RemoveLeftovers(const std::filesystem::path& file);
};

}  // namespace platform
