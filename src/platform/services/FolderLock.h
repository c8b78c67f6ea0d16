// One program at a time on one player's progress: a lock on the data folder,
// held for the life of the program, so that two games on one folder cannot
// each save over the other's wins. It is an advisory lock (flock) on
// "progress.lock" in the folder, which holds the holder's process id; the
// system drops it when the process ends, however it ends.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

namespace platform {

class FolderLock {
 public:
  static constexpr const char* kFileName = "progress.lock";

  enum class Outcome {
    Held,      // this process holds the folder
    Busy,      // another process does: why names it
    Unlocked,  // no lock can be kept there (a read-only disk): nor can anything be saved
  };

  FolderLock() = default;
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  // Takes the lock on dir (made if missing) without waiting. Busy and
  // Unlocked say why ("the progress in DIR is in use by process 1234").
  Outcome Take(const std::filesystem::path& dir, std::string& why);
  // The holder's process id when Take found the folder busy, 0 when unknown.
  pid_t Holder() const { return holder_; }
  void Release();

 private:
  int fd_ = -1;
  pid_t holder_ = 0;
};

}  // namespace platform
