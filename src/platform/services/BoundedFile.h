// Whole-file reads of what the program is pointed at, with the checks a
// hostile file needs: a regular file only (a directory, FIFO or device is
// refused without blocking), and no larger than a limit the caller names.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace platform {

class BoundedFile {
 public:
  enum class Status { Ok, Missing, NotRegular, TooLarge, Unreadable };
  struct Result {
    Status status = Status::Ok;
    std::string text;
    std::string problem;  // empty when Ok: "is a directory, not a file", ...
  };

  // Limits of the files the program reads (scenes and prefabs, levels, input
  // scripts, settings, the store): far above anything written by hand.
  static constexpr size_t kSceneLimit = 4u << 20;
  static constexpr size_t kLevelLimit = 1u << 20;
  static constexpr size_t kInputScriptLimit = 16u << 20;
  static constexpr size_t kSettingsLimit = 1u << 20;

  // Never throws. Symbolic links are followed; what they lead to is checked.
  static Result Read(const std::filesystem::path& path, size_t limit);
  // The text, or platform::Error "<shownAs>: <problem>".
  static std::string ReadOrThrow(const std::filesystem::path& path, const std::string& shownAs,
                                 size_t limit);
  // What a file of this mode (a stat's st_mode) is when it is not a regular
  // one, for a message: "is a FIFO, not a regular file".
  static const char* KindOf(unsigned mode);
};

}  // namespace platform
