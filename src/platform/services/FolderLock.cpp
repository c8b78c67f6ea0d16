#include "platform/services/FolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <system_error>

namespace platform {

namespace {

std::string Reason(int err) {
  return std::system_category().message(err);
}

// The process holding a lock on the file, as the system lists it (the id
// written in the file may be an older holder's on a disk that cannot be
// written); 0 when the list cannot be read.
pid_t ListedHolder(const struct stat& st) {
  FILE* f = std::fopen("/proc/locks", "re");
  if (!f) return 0;
  char line[256];
  pid_t found = 0;
  while (!found && std::fgets(line, sizeof line, f)) {
    char kind[16], mode[16], access[16];
    long pid = 0;
    unsigned maj = 0, min = 0;
    unsigned long long ino = 0;
    // "1: FLOCK  ADVISORY  WRITE 1234 08:01:5678 0 EOF"
    if (std::sscanf(line, "%*d: %15s %15s %15s %ld %x:%x:%llu", kind, mode, access, &pid, &maj,
                    &min, &ino) == 7 &&
        ino == st.st_ino && maj == major(st.st_dev) && min == minor(st.st_dev) && pid > 0)
      found = static_cast<pid_t>(pid);
  }
  std::fclose(f);
  return found;
}

// The process id written in the lock file, 0 when there is none to read.
pid_t WrittenHolder(int fd) {
  char buf[24] = {};
  ssize_t n = ::pread(fd, buf, sizeof buf - 1, 0);
  if (n <= 0) return 0;
  char* end = nullptr;
  long pid = std::strtol(buf, &end, 10);
  if (pid <= 0 || (*end != '\n' && *end != '\0')) return 0;
  return static_cast<pid_t>(pid);
}

}  // namespace

FolderLock::~FolderLock() {
  Release();
}

void FolderLock::Release() {
  if (fd_ >= 0) ::close(fd_);  // the lock goes with the descriptor
  fd_ = -1;
}

FolderLock::Outcome FolderLock::Take(const std::filesystem::path& dir, std::string& why) {
  Release();
  holder_ = 0;
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  const std::filesystem::path file = dir / kFileName;
  // Never through a link, never blocking on something that is not a file.
  const int flags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
  int fd = ::open(file.c_str(), O_RDWR | O_CREAT | flags, 0600);
  bool canWrite = fd >= 0;
  // A read-only disk: an existing lock file still locks, opened to read.
  int err = errno;
  if (fd < 0 && (err == EROFS || err == EACCES)) {
    fd = ::open(file.c_str(), O_RDONLY | flags);
    if (fd < 0 && errno != ENOENT) err = errno;
  }
  if (fd < 0) {
    why = "cannot lock " + file.string() + ": " + Reason(err);
    return Outcome::Unlocked;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    why = "cannot lock " + file.string() + ": it is not a regular file";
    return Outcome::Unlocked;
  }
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    err = errno;
    if (err == EWOULDBLOCK) {
      holder_ = ListedHolder(st);
      if (holder_ == 0) holder_ = WrittenHolder(fd);
      ::close(fd);
      why = "the progress in " + dir.string() + " is in use by " +
            (holder_ > 0 ? "process " + std::to_string(holder_) : std::string("another process")) +
            "; close that game first";
      return Outcome::Busy;
    }
    ::close(fd);
    why = "cannot lock " + file.string() + ": " + Reason(err);
    return Outcome::Unlocked;
  }
  fd_ = fd;
  if (canWrite) {
    std::string pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd, 0) == 0) {
      ssize_t n = ::pwrite(fd, pid.data(), pid.size(), 0);
      (void)n;  // the id only makes the message to a second game clearer
    }
  }
  return Outcome::Held;
}

}  // namespace platform
