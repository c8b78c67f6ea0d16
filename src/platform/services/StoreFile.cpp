/*
 * Reads, replaces and sets aside the store's file through POSIX calls and std::filesystem. A write
 * goes to a uniquely named sibling, is flushed, and only then renamed over the target; a failure
 * before or at the rename removes the sibling and leaves the target as it was. The process id in
 * the sibling's name lets a later cleanup tell a dead writer's file from a live one's.
 */
#include "platform/services/StoreFile.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <system_error>

#include "platform/services/BoundedFile.h"

namespace platform {

namespace {

std::string Reason(int err) {
  return std::system_category().message(err);
}

// "<file>.tmp-<pid>-": the prefix of this process's temporary files.
std::string TempPrefix(const std::filesystem::path& file) {
  return file.filename().string() + ".tmp-";
}

// A fresh name next to file, built in storage kept across writes (a save in
// the middle of play allocates nothing).
const std::string& FreshTempName(const std::filesystem::path& file) {
  // The serial changes on every call, so a retry after a name collision tries a different name.
  static std::atomic<uint64_t> serial{0};
  static const uint64_t salt = std::random_device{}();
  // Callers get a reference to this string, and the next call overwrites it.
  static std::string tmp;
  char tail[96];
  int n = std::snprintf(tail, sizeof tail, ".tmp-%ld-%llu-%llu", static_cast<long>(::getpid()),
                        static_cast<unsigned long long>(++serial),
                        static_cast<unsigned long long>(salt % 1000000007u));
  tmp.assign(file.native());
  tmp.append(tail, n > 0 ? static_cast<size_t>(n) : 0);
  return tmp;
}

// The directory that holds file ("." for a bare name), in kept storage.
const char* DirectoryOf(const std::filesystem::path& file) {
  static std::string dir;
  const std::string& f = file.native();
  size_t slash = f.rfind('/');
  // A slash at index 0 is kept, so "/a" gives "/", while "x/a" gives "x".
  if (slash == std::string::npos)
    dir.assign(".");
  else
    dir.assign(f, 0, slash == 0 ? 1 : slash);
  return dir.c_str();
}

bool WriteAll(int fd, const std::string& text) {
  const char* p = text.data();
  size_t left = text.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A zero return does not set errno, and the caller builds its message from errno.
      if (n == 0) errno = EIO;
      return false;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

StoreFile::ReadResult StoreFile::Read(const std::filesystem::path& file) {
  BoundedFile::Result r = BoundedFile::Read(file, kMaxBytes);
  ReadResult out;
  out.text = std::move(r.text);
  out.problem = std::move(r.problem);
  switch (r.status) {
    case BoundedFile::Status::Ok:
      out.status = Status::Ok;
      break;
    case BoundedFile::Status::Missing:
      out.status = Status::Missing;
      break;
    // Reported as damaged rather than unreadable, so the store moves the file aside instead of
    // leaving it in place.
    case BoundedFile::Status::TooLarge:
      out.status = Status::Damaged;
      break;
    case BoundedFile::Status::NotRegular:
      out.status = Status::NotRegular;
      break;
    case BoundedFile::Status::Unreadable:
      out.status = Status::Unreadable;
      break;
  }
  return out;
}

bool StoreFile::Write(const std::filesystem::path& file, const std::string& text,
                      std::string& why) {
  // A fresh name each time, created exclusively and never through a link: an
  // entry of that name (a link planted there, a directory) cannot redirect the
  // write or block it; the next name is tried instead.
  const std::string* tmpName = nullptr;
  int fd = -1;
  for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
    tmpName = &FreshTempName(file);
    fd = ::open(tmpName->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    // Only a name collision is worth another attempt; other errors end the write with their
    // reason.
    if (fd < 0 && errno != EEXIST) {
      why.assign("cannot create ").append(*tmpName).append(": ").append(Reason(errno));
      return false;
    }
  }
  const std::string& tmp = *tmpName;
  if (fd < 0) {
    why = "cannot create a temporary file next to " + file.string() + ": " + Reason(EEXIST);
    return false;
  }
  bool ok = WriteAll(fd, text);
  // Saved now because the close and unlink below may change errno.
  int err = ok ? 0 : errno;
  // The data must reach the disk before the rename, or a crash could leave the store's name on an
  // incomplete file.
  if (ok && ::fsync(fd) != 0) {
    ok = false;
    err = errno;
  }
  // The descriptor is closed in either case, but an earlier error is the one reported.
  if (::close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (!ok) {
    why.assign("cannot write ").append(tmp).append(": ").append(Reason(err));
    ::unlink(tmp.c_str());
    return false;
  }
  if (::rename(tmp.c_str(), file.c_str()) != 0) {
    why = "cannot replace " + file.string() + ": " + Reason(errno);
    ::unlink(tmp.c_str());
    return false;
  }
  // Make the rename itself durable.
  int dfd = ::open(DirectoryOf(file), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // The file is already replaced here, so failing to open or flush the directory does not fail the
  // write.
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return true;
}

std::filesystem::path StoreFile::MoveAside(const std::filesystem::path& file, std::string& why) {
  auto stamp = std::chrono::duration_cast<std::chrono::seconds>(
                   std::chrono::system_clock::now().time_since_epoch())
                   .count();
  std::error_code ec;
  std::filesystem::path aside = file;
  // Appending with += extends the file name instead of adding a path component, so the rename
  // stays in the same directory.
  aside += ".damaged-" + std::to_string(stamp);
  // Rename would replace an existing file, so a taken name gets -1, -2 and so on. The link itself
  // is examined, so a dangling link also counts as taken.
  for (int i = 1; std::filesystem::exists(std::filesystem::symlink_status(aside, ec)); ++i) {
    aside = file;
    aside += ".damaged-" + std::to_string(stamp) + "-" + std::to_string(i);
  }
  std::filesystem::rename(file, aside, ec);
  if (ec) {
    why = ec.message();
    return {};
  }
  return aside;
}

void StoreFile::RemoveLeftovers(const std::filesystem::path& file) {
  const std::string prefix = TempPrefix(file);
  std::error_code ec;
  for (std::filesystem::directory_iterator it(file.parent_path(), ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.rfind(prefix, 0) != 0) continue;
    // Only the files of writers that are gone: "<prefix><pid>-...".
    char* stop = nullptr;
    // For "progress.json.tmp-4321-7-99" this reads 4321 and stops at the dash.
    long pid = std::strtol(name.c_str() + prefix.size(), &stop, 10);
    if (pid <= 0 || *stop != '-' || pid == ::getpid()) continue;
    // Signal 0 delivers nothing and only tests for the process. ESRCH alone proves it is gone;
    // EPERM means it exists under another user, so its file stays.
    if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
    struct stat st {};
    // lstat does not follow links, so links and directories with a matching name are left in
    // place.
    if (::lstat(it->path().c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(it->path().c_str());
  }
}

}  // namespace platform
