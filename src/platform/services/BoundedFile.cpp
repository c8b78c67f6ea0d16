/*
 * Reads a whole file into memory, but only a regular file and only up to a byte limit. Read checks
 * the name with stat, opens it, checks the open descriptor again, then still counts bytes while
 * reading, since the size seen earlier may no longer hold. Failures come back as a status with a
 * problem text, which ReadOrThrow turns into an exception.
 */
#include "platform/services/BoundedFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "platform/services/Error.h"

namespace platform {

namespace {

std::string Reason(int err) {
  return std::system_category().message(err);
}

std::string TooLarge(size_t limit) {
  return "is larger than the limit of " + std::to_string(limit) + " bytes";
}

}  // namespace

BoundedFile::Result BoundedFile::Read(const std::filesystem::path& path, size_t limit) {
  Result r;
  // Look before opening, so a device is never opened at all; the open file is
  // checked again in case the name changed in between.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    int err = errno;
    // ENOTDIR means a parent in the path is not a folder, so the file cannot exist there and
    // counts as missing too.
    r.status = err == ENOENT || err == ENOTDIR ? Status::Missing : Status::Unreadable;
    r.problem = "cannot open the file: " + Reason(err);
    return r;
  }
  if (!S_ISREG(st.st_mode)) {
    r.status = Status::NotRegular;
    r.problem = KindOf(st.st_mode);
    return r;
  }
  // O_NONBLOCK keeps the open from waiting for a writer if a FIFO took the name after the stat.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    int err = errno;
    r.status = err == ENOENT ? Status::Missing : Status::Unreadable;
    r.problem = "cannot open the file: " + Reason(err);
    return r;
  }
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    r.status = Status::NotRegular;
    r.problem = KindOf(st.st_mode);
    return r;
  }
  if (static_cast<unsigned long long>(st.st_size) > limit) {
    ::close(fd);
    r.status = Status::TooLarge;
    r.problem = TooLarge(limit);
    return r;
  }
  // The file may grow while it is read: never take more than the limit.
  r.text.resize(static_cast<size_t>(st.st_size) + 1);
  // The buffer's one byte beyond the size lets an unchanged file end with a zero read, without
  // growing the buffer.
  size_t got = 0;
  while (true) {
    if (got == r.text.size()) {
      if (r.text.size() > limit) break;
      // One byte past the limit is enough to prove the file too large: with a limit of 100 and 60
      // bytes expected, the buffer goes from 61 to 101, and 101 bytes read give TooLarge.
      r.text.resize(std::min(limit + 1, r.text.size() * 2));
    }
    ssize_t n = ::read(fd, r.text.data() + got, r.text.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int err = errno;
      ::close(fd);
      r.text.clear();
      r.status = Status::Unreadable;
      r.problem = "cannot read the file: " + Reason(err);
      return r;
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  ::close(fd);
  if (got > limit) {
    r.text.clear();
    r.status = Status::TooLarge;
    r.problem = TooLarge(limit);
    return r;
  }
  r.text.resize(got);
  return r;
}

std::string BoundedFile::ReadOrThrow(const std::filesystem::path& path, const std::string& shownAs,
                                     size_t limit) {
  Result r = Read(path, limit);
  if (r.status != Status::Ok) throw Error(shownAs + ": " + r.problem);
  return std::move(r.text);
}

const char* BoundedFile::KindOf(unsigned mode) {
  if (S_ISDIR(mode)) return "is a directory, not a file";
  if (S_ISFIFO(mode)) return "is a FIFO, not a regular file";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "is a device, not a regular file";
  if (S_ISSOCK(mode)) return "is a socket, not a regular file";
  return "is not a regular file";
}

}  // namespace platform
