#include "platform/services/OutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <system_error>

#include "platform/services/QuotedText.h"

namespace platform {

namespace {

std::string Reason(int err) {
  return std::system_category().message(err);
}

std::string Shown(const std::filesystem::path& path) {
  return QuotedText::Escaped(path.native(), 400);
}

std::string DirectoryOf(const std::filesystem::path& path) {
  const std::string& f = path.native();
  size_t slash = f.rfind('/');
  if (slash == std::string::npos) return ".";
  return f.substr(0, slash == 0 ? 1 : slash);
}

// Creates a fresh temporary file beside path (never through a link or over an
// entry left behind). The descriptor, or -1 with errno set.
int CreateTemp(const std::filesystem::path& path, std::string& tmp) {
  static std::atomic<unsigned long long> serial{0};
  for (int attempt = 0; attempt < 16; ++attempt) {
    char tail[64];
    int n =
        std::snprintf(tail, sizeof tail, ".tmp-%ld-%llu", static_cast<long>(::getpid()), ++serial);
    tmp = path.native() + std::string(tail, n > 0 ? static_cast<size_t>(n) : 0);
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

bool WriteAll(int fd, std::string_view bytes) {
  const char* p = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = ENOSPC;
      return false;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

std::string OutputFile::CheckTarget(const std::filesystem::path& path) {
  return CheckTarget(path, Shown(path));
}

std::string OutputFile::CheckTarget(const std::filesystem::path& path, const std::string& shown) {
  if (path.empty()) return "the file name is empty";
  if (path.native().back() == '/') return shown + " names a folder, not a file";
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return {};
    return "cannot write " + shown + ": " + Reason(errno);
  }
  // A link is replaced by the new file, whatever it points at.
  if (S_ISLNK(st.st_mode)) return {};
  if (S_ISDIR(st.st_mode)) return shown + " is a folder, not a file";
  if (S_ISFIFO(st.st_mode)) return shown + " is a FIFO, not a regular file";
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return shown + " is a device, not a regular file";
  if (!S_ISREG(st.st_mode)) return shown + " is not a regular file";
  // A file its owner made read-only is not replaced behind their back.
  if (::access(path.c_str(), W_OK) != 0) return "cannot write " + shown + ": " + Reason(errno);
  return {};
}

std::string OutputFile::Probe(const std::filesystem::path& path) {
  std::string problem = CheckTarget(path);
  if (!problem.empty()) return problem;
  std::string tmp;
  int fd = CreateTemp(path, tmp);
  if (fd < 0) return "cannot write " + Shown(path) + ": " + Reason(errno);
  ::close(fd);
  ::unlink(tmp.c_str());
  return {};
}

bool OutputFile::Write(const std::filesystem::path& path, std::string_view bytes,
                       std::string& why) {
  why = CheckTarget(path);
  if (!why.empty()) return false;
  const std::string shown = Shown(path);
  std::string tmp;
  int fd = CreateTemp(path, tmp);
  if (fd < 0) {
    why = "cannot write " + shown + ": " + Reason(errno);
    return false;
  }
  bool ok = WriteAll(fd, bytes);
  int err = ok ? 0 : errno;
  if (ok && ::fsync(fd) != 0) {
    ok = false;
    err = errno;
  }
  if (::close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (ok && ::rename(tmp.c_str(), path.c_str()) != 0) {
    ok = false;
    err = errno;
  }
  if (!ok) {
    ::unlink(tmp.c_str());
    why = "cannot write " + shown + ": " + Reason(err);
    return false;
  }
  int dfd = ::open(DirectoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return true;
}

}  // namespace platform
