// Replacing a file so that a crash, a full disk or a failed write leaves the
// old file or the new one, never a mix: the bytes go to a temporary file
// created fresh beside the target (never through a link or over an entry left
// there), every write checked, flushed to the disk, then renamed over the
// target, and the folder flushed so the rename itself lasts. The store's file
// and the program's outputs (sound, screenshots) are written this way.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace platform {

class AtomicFile {
 public:
  // Replaces file with data. False with the reason (the path and the
  // system's words); a failure before the rename leaves the old file as it
  // was and no temporary behind (only the folder's flush comes after it).
  // Safe to call from several threads at once.
  static bool Replace(const std::filesystem::path& file, std::string_view data, std::string& why);
  // The same with the new file's permission bits (before the umask: the store
  // is the player's own, 0600; an output the user asked for, 0666), and the
  // system error of a failure in err.
  static bool Replace(const std::filesystem::path& file, std::string_view data, std::string& why,
                      unsigned mode, int& err);

  // 0 when a temporary file can be made beside file (made and removed again),
  // so a missing or read-only folder is known before anything is written;
  // otherwise the system error.
  static int ProbeFolder(const std::filesystem::path& file);

  // Whether file can be a target at all: absent, a regular file, or a link
  // (which the rename replaces, never following it). A folder, FIFO, device
  // or socket is refused with why, without opening it.
  static bool CheckTarget(const std::filesystem::path& file, std::string& why);

  // The steps of a replacement, in their order. Tests make one fail to show
  // that nothing past it happens, or hold a writer at one.
  enum class Step { Create, Write, Flush, Close, Rename, FlushFolder };
  // Called before each step of every replacement, on the writing thread:
  // returns 0 to go on, or a system error that the step then fails with.
  // Empty to remove; set it while no replacement is under way.
  using StepHook = std::function<int(Step, const std::filesystem::path& file)>;
  static void SetStepHook(StepHook hook);
  // A hook that fails that one step with err (0: none fails).
  static void FailStep(Step step, int err);

  // "<name>.tmp-": what the temporary files of file start with; then the
  // writer's process id and "-".
  static std::string TempPrefix(const std::filesystem::path& file);
  // Removes temporary files beside file that writers which no longer run left.
  static void RemoveLeftovers(const std::filesystem::path& file);
};

}  // namespace platform
