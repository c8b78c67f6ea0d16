// Files the program is asked to produce (a screenshot, the sound of a run):
// written whole or not at all, through AtomicFile as the store is, so a failed
// or killed run leaves the old file as it was. A symbolic link as the target is
// replaced by the new file, never followed. Messages name the target and the
// system's reason.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

class OutputFile {
 public:
  // Empty when path may be written; otherwise why not ("... is a FIFO, not a
  // regular file"). Looks only: a FIFO or device is never opened.
  static std::string CheckTarget(const std::filesystem::path& path);
  // The same with the path shown as shownAs (for a caller that escapes the
  // whole message itself).
  static std::string CheckTarget(const std::filesystem::path& path, const std::string& shownAs);
  // CheckTarget, and a temporary file created and removed beside the target,
  // so a missing or read-only folder is known before a run, not after it.
  static std::string Probe(const std::filesystem::path& path);
  // Replaces path with bytes. False with the path and the system's reason in why.
  static bool Write(const std::filesystem::path& path, std::string_view bytes, std::string& why);
};

}  // namespace platform
