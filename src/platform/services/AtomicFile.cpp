#include "platform/services/AtomicFile.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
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

std::atomic<bool> g_hooked{false};
AtomicFile::StepHook& Hook() {
  static AtomicFile::StepHook hook;
  return hook;
}

// Whether the step is made to fail; sets errno when it is.
bool Injected(AtomicFile::Step step, const std::filesystem::path& file) {
  if (!g_hooked.load(std::memory_order_acquire)) return false;
  int err = Hook()(step, file);
  if (err == 0) return false;
  errno = err;
  return true;
}

// A fresh name next to file, built in storage kept across writes of this
// thread (a save in the middle of play allocates nothing).
const std::string& FreshTempName(const std::filesystem::path& file) {
  static std::atomic<uint64_t> serial{0};
  static const uint64_t salt = std::random_device{}();
  thread_local std::string tmp;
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
  thread_local std::string dir;
  const std::string& f = file.native();
  size_t slash = f.rfind('/');
  if (slash == std::string::npos)
    dir.assign(".");
  else
    dir.assign(f, 0, slash == 0 ? 1 : slash);
  return dir.c_str();
}

bool WriteAll(int fd, std::string_view data, const std::filesystem::path& file) {
  if (Injected(AtomicFile::Step::Write, file)) return false;
  const char* p = data.data();
  size_t left = data.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

void AtomicFile::SetStepHook(StepHook hook) {
  g_hooked.store(false, std::memory_order_release);
  Hook() = std::move(hook);
  if (Hook()) g_hooked.store(true, std::memory_order_release);
}

void AtomicFile::FailStep(Step step, int err) {
  if (err == 0) {
    SetStepHook(nullptr);
    return;
  }
  SetStepHook([step, err](Step at, const std::filesystem::path&) { return at == step ? err : 0; });
}

bool AtomicFile::CheckTarget(const std::filesystem::path& file, std::string& why) {
  struct stat st {};
  if (::lstat(file.c_str(), &st) != 0)
    return true;  // absent (or not reachable: the write says why)
  if (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)) return true;
  why = file.string() + " " + BoundedFile::KindOf(st.st_mode);
  return false;
}

bool AtomicFile::Replace(const std::filesystem::path& file, std::string_view data,
                         std::string& why) {
  int err = 0;
  return Replace(file, data, why, 0600, err);
}

bool AtomicFile::Replace(const std::filesystem::path& file, std::string_view data, std::string& why,
                         unsigned mode, int& err) {
  // A fresh name each time, created exclusively and never through a link: an
  // entry of that name (a link planted there, a directory) cannot redirect the
  // write or block it; the next name is tried instead.
  const std::string* tmpName = nullptr;
  int fd = -1;
  for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
    tmpName = &FreshTempName(file);
    fd = Injected(Step::Create, file)
             ? -1
             : ::open(tmpName->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                      static_cast<mode_t>(mode));
    if (fd < 0 && errno != EEXIST) {
      err = errno;
      why.assign("cannot create ").append(*tmpName).append(": ").append(Reason(errno));
      return false;
    }
  }
  const std::string& tmp = *tmpName;
  if (fd < 0) {
    err = EEXIST;
    why = "cannot create a temporary file next to " + file.string() + ": " + Reason(EEXIST);
    return false;
  }
  const char* failed = "write";
  bool ok = WriteAll(fd, data, file);
  err = ok ? 0 : errno;
  // On the disk before the rename: a crash after it must find the whole text.
  if (ok && (Injected(Step::Flush, file) || ::fsync(fd) != 0)) {
    ok = false;
    err = errno;
    failed = "flush";
  }
  if ((Injected(Step::Close, file) ? (::close(fd), -1) : ::close(fd)) != 0 && ok) {
    ok = false;
    err = errno;
    failed = "close";
  }
  if (!ok) {
    why.assign("cannot ").append(failed).append(" ").append(tmp).append(": ").append(Reason(err));
    ::unlink(tmp.c_str());
    return false;
  }
  if (Injected(Step::Rename, file) || ::rename(tmp.c_str(), file.c_str()) != 0) {
    err = errno;
    why = "cannot replace " + file.string() + ": " + Reason(err);
    ::unlink(tmp.c_str());
    return false;
  }
  // Make the rename itself durable. Folders that cannot be flushed at all
  // (some file systems refuse it) are taken as they are.
  int dfd = ::open(DirectoryOf(file), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    int rc = Injected(Step::FlushFolder, file) ? -1 : ::fsync(dfd);
    int ferr = errno;
    ::close(dfd);
    if (rc != 0 && ferr != EINVAL && ferr != ENOTSUP && ferr != EROFS) {
      err = ferr;
      why = "cannot flush the folder of " + file.string() + " after replacing it: " + Reason(ferr);
      return false;
    }
  }
  return true;
}

int AtomicFile::ProbeFolder(const std::filesystem::path& file) {
  for (int attempt = 0; attempt < 16; ++attempt) {
    const std::string& tmp = FreshTempName(file);
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      ::close(fd);
      ::unlink(tmp.c_str());
      return 0;
    }
    if (errno != EEXIST) return errno;
  }
  return EEXIST;
}

std::string AtomicFile::TempPrefix(const std::filesystem::path& file) {
  return file.filename().string() + ".tmp-";
}

void AtomicFile::RemoveLeftovers(const std::filesystem::path& file) {
  const std::string prefix = TempPrefix(file);
  std::error_code ec;
  for (std::filesystem::directory_iterator it(file.parent_path(), ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.rfind(prefix, 0) != 0) continue;
    // Only the files of writers that are gone: "<prefix><pid>-...".
    char* stop = nullptr;
    long pid = std::strtol(name.c_str() + prefix.size(), &stop, 10);
    if (pid <= 0 || *stop != '-' || pid == ::getpid()) continue;
    if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
    struct stat st {};
    if (::lstat(it->path().c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(it->path().c_str());
  }
}

}  // namespace platform
