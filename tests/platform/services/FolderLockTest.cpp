// One process at a time holds a data folder: a second one is told who holds
// it, and the folder is free again when the holder ends, however it ends.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/services/FolderLock.h"
#include "support/PrivateMount.h"
#include "support/ScratchDir.h"

using platform::FolderLock;
namespace fs = std::filesystem;

namespace {

// A child process that takes the lock, says so through the pipe and waits to be killed.
pid_t HoldInChild(const fs::path& dir) {
  int fds[2];
  if (::pipe(fds) != 0) return -1;
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    FolderLock lock;
    std::string why;
    char held = lock.Take(dir, why) == FolderLock::Outcome::Held ? 'y' : 'n';
    if (::write(fds[1], &held, 1) != 1) ::_exit(2);
    while (true) ::pause();
  }
  ::close(fds[1]);
  char held = 'n';
  if (::read(fds[0], &held, 1) != 1 || held != 'y') {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    pid = -1;
  }
  ::close(fds[0]);
  return pid;
}

TEST(FolderLockTest, ASecondProcessIsToldWhichProcessHoldsTheFolder) {
  stilts::test::ScratchDir scratch("stilts-lock");
  const fs::path dir = scratch.Path() / "data" / "fresh";  // made by the first taker
  pid_t holder = HoldInChild(dir);
  ASSERT_GT(holder, 0);
  FolderLock lock;
  std::string why;
  EXPECT_EQ(lock.Take(dir, why), FolderLock::Outcome::Busy);
  EXPECT_EQ(lock.Holder(), holder);
  EXPECT_EQ(why, "the progress in " + dir.string() + " is in use by process " +
                     std::to_string(holder) + "; close that game first");
  // Another folder is free all the while.
  FolderLock other;
  EXPECT_EQ(other.Take(scratch.Path() / "other", why), FolderLock::Outcome::Held) << why;

  // Killed, the holder lets go; the lock file it leaves is taken over.
  ::kill(holder, SIGKILL);
  ::waitpid(holder, nullptr, 0);
  EXPECT_EQ(lock.Take(dir, why), FolderLock::Outcome::Held) << why;
  pid_t second = HoldInChild(dir);
  EXPECT_EQ(second, -1) << "held by this process now";
  lock.Release();
  second = HoldInChild(dir);
  EXPECT_GT(second, 0) << "released";
  if (second > 0) {
    ::kill(second, SIGKILL);
    ::waitpid(second, nullptr, 0);
  }
}

// A read-only disk keeps no new lock file, and nothing can be saved there
// either: the game goes on (and says it cannot save). A lock file already
// there still locks.
TEST(FolderLockTest, AReadOnlyDiskLocksWithTheFileItHasOrGoesOnUnlocked) {
  stilts::test::ScratchDir scratch("stilts-lock");
  const fs::path dir = scratch.Path() / "ro";
  stilts::test::PrivateMount mount(dir, 64);
  if (!mount.Available()) GTEST_SKIP() << mount.Why();
  ASSERT_TRUE(mount.SetReadOnly(true));
  FolderLock lock;
  std::string why;
  EXPECT_EQ(lock.Take(dir, why), FolderLock::Outcome::Unlocked);
  EXPECT_NE(why.find("Read-only file system"), std::string::npos) << why;
  EXPECT_EQ(lock.Take(dir / "missing", why), FolderLock::Outcome::Unlocked);

  ASSERT_TRUE(mount.SetReadOnly(false));
  {
    FolderLock once;
    ASSERT_EQ(once.Take(dir, why), FolderLock::Outcome::Held) << why;
  }
  ASSERT_TRUE(mount.SetReadOnly(true));
  pid_t holder = HoldInChild(dir);
  ASSERT_GT(holder, 0) << "the lock file left there locks on a read-only disk";
  EXPECT_EQ(lock.Take(dir, why), FolderLock::Outcome::Busy) << why;
  EXPECT_EQ(lock.Holder(), holder) << "not the id an earlier holder wrote there";
  ::kill(holder, SIGKILL);
  ::waitpid(holder, nullptr, 0);
  ASSERT_TRUE(mount.SetReadOnly(false));
}

}  // namespace
