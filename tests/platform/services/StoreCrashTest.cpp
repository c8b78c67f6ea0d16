// A writer killed at any moment leaves a store that opens and holds either the
// last value it finished writing or the one after it (written but not yet
// reported), never a damaged file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <random>

#include "platform/services/Log.h"
#include "platform/services/Store.h"
#include "support/Harness.h"

using namespace platform;
using stilts::test::Harness;

namespace {

// Child: writes "0Coin" = i and "Level" = i for i = 1, 2, ... and reports each
// finished pair through the pipe.
[[noreturn]] void Writer(const std::filesystem::path& dir, int fd) {
  Store::Open(dir);
  for (int32_t i = 1;; ++i) {
    Store::SetInt("0Coin", i);
    Store::SetInt("Level", i);
    if (::write(fd, &i, sizeof i) != static_cast<ssize_t>(sizeof i)) ::_exit(2);
  }
}

struct Killed {
  int32_t last = 0;  // the last value the child reported
  int status = 0;    // how it ended, as waitpid tells
};

// Runs `writer` in a child process, given a pipe to report on, and kills it
// after `delayUs` microseconds.
void KillMidWrite(void (*writer)(const std::filesystem::path&, int),
                  const std::filesystem::path& dir, int delayUs, Killed& killed) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::close(fds[0]);
    writer(dir, fds[1]);
  }
  ::close(fds[1]);
  ::usleep(static_cast<useconds_t>(delayUs));
  ::kill(pid, SIGKILL);
  ::waitpid(pid, &killed.status, 0);
  int32_t v = 0;
  while (::read(fds[0], &v, sizeof v) == static_cast<ssize_t>(sizeof v)) killed.last = v;
  ::close(fds[0]);
}

TEST(StoreCrashTest, KilledWritersNeverLeaveADamagedFile) {
  Harness h;
  Log::SetEcho(false);
  std::mt19937 rng(20261222);
  std::uniform_int_distribution<int> delayUs(200, 30000);
  constexpr int kRounds = 100;
  long total = 0;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    auto dir = h.TempDir() / ("crash" + std::to_string(round));
    Killed killed;
    ASSERT_NO_FATAL_FAILURE(KillMidWrite(Writer, dir, delayUs(rng), killed));
    const int32_t last = killed.last;

    total += last;
    Log::Clear();
    Store::Open(dir);
    EXPECT_TRUE(Store::MovedAsidePath().empty()) << "the file was damaged";
    int32_t coin = Store::GetInt("0Coin", 0);
    int32_t level = Store::GetInt("Level", 0);
    // The reported pair is on disk; the next one may have got there too.
    EXPECT_TRUE(coin == last || coin == last + 1) << coin << " vs " << last;
    EXPECT_TRUE(level == coin || level == coin - 1) << level << " vs " << coin;
  }
  RecordProperty("completedWrites", static_cast<int>(total * 2));
}

// Child: the same pairs saved by the writer thread, one commit a "frame" with
// both values changed in it; every eighth frame waits for the disk and
// reports the pair then on it.
[[noreturn]] void BackgroundWriter(const std::filesystem::path& dir, int fd) {
  Store::Open(dir);
  Store::SaveInBackground(true);
  for (int32_t i = 1;; ++i) {
    Store::SetInt("0Coin", i);
    Store::SetInt("Level", i);
    Store::Commit();
    if (i % 8 == 0) {
      if (!Store::Flush()) ::_exit(3);
      if (::write(fd, &i, sizeof i) != static_cast<ssize_t>(sizeof i)) ::_exit(2);
    }
  }
}

// Killed while its writer thread is at any point of a write, the store opens
// whole, holds a pair committed together and nothing older than the last
// pair known to be on disk.
TEST(StoreCrashTest, KilledBackgroundWritersNeverLeaveADamagedFileOrATornState) {
  Harness h;
  Log::SetEcho(false);
  std::mt19937 rng(20261231);
  std::uniform_int_distribution<int> delayUs(200, 30000);
  constexpr int kRounds = 40;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    auto dir = h.TempDir() / ("bg" + std::to_string(round));
    Killed killed;
    ASSERT_NO_FATAL_FAILURE(KillMidWrite(BackgroundWriter, dir, delayUs(rng), killed));
    EXPECT_TRUE(WIFSIGNALED(killed.status)) << "the child stopped by itself: " << killed.status;
    const int32_t last = killed.last;

    Log::Clear();
    Store::Open(dir);
    EXPECT_TRUE(Store::MovedAsidePath().empty()) << "the file was damaged";
    int32_t coin = Store::GetInt("0Coin", 0);
    EXPECT_EQ(Store::GetInt("Level", 0), coin) << "both values of one commit, or neither";
    EXPECT_GE(coin, last) << "a state known to be on disk was lost";
  }
}

}  // namespace
