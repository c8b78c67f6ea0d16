// The program and its data folder: one game at a time on one player's
// progress, and runs that cannot save their progress at all say so in their
// exit status, after their result lines.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "HeadlessOptions.h"
#include "app/BuiltProgram.h"
#include "app/GameSession.h"
#include "app/HeadlessRunner.h"
#include "platform/services/AtomicFile.h"
#include "platform/services/Store.h"
#include "support/PrivateMount.h"
#include "support/ScratchDir.h"
#include "support/TextFile.h"

extern char** environ;

namespace {

using stilts::app::test::Program;
using stilts::test::LinesOf;
using stilts::test::ReadText;

namespace fs = std::filesystem;

struct Exit {
  int code = -1;
  std::string out, err;
};

class Running {
 public:
  Running(const std::vector<std::string>& args, const fs::path& dir, const std::string& name)
      : out_(dir / (name + ".out")), err_(dir / (name + ".err")) {
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&fa, 2, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::string prog = Program().string();
    std::vector<std::string> copy = args;
    std::vector<char*> argv{prog.data()};
    for (std::string& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, prog.c_str(), &fa, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&fa);
  }
  ~Running() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      Wait();
    }
  }
  pid_t Pid() const { return pid_; }
  Exit Wait() {
    Exit r;
    int status = 0;
    while (pid_ > 0 && waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = ReadText(out_);
    r.err = ReadText(err_);
    return r;
  }

 private:
  pid_t pid_ = -1;
  fs::path out_, err_;
};

Exit RunProgram(const std::vector<std::string>& args, const fs::path& dir) {
  return Running(args, dir, "run").Wait();
}

class DataFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(Program())) GTEST_SKIP() << "the program is not built: " << Program();
    ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
  }
  stilts::test::ScratchDir scratch_{"stilts-data-folder"};
};

// Two games on one folder: the second is told which process holds it and
// stops before playing, headless or in the window; once the first has ended
// (killed here), the folder is free.
TEST_F(DataFolderTest, ASecondGameOnOneFolderSaysWhoHoldsItAndStopsBeforePlaying) {
  const fs::path data = scratch_.Path() / "data";
  Running first({"--headless", "--frames", "100000000", "--data-dir", data.string()},
                scratch_.Path(), "first");
  ASSERT_GT(first.Pid(), 0);
  const std::string held = std::to_string(first.Pid()) + "\n";
  for (int i = 0; i < 2000 && ReadText(data / "progress.lock") != held; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(ReadText(data / "progress.lock"), held) << "the first game holds the folder";

  const std::string says = "stilts: the progress in " + data.string() + " is in use by process " +
                           std::to_string(first.Pid()) + "; close that game first";
  struct Case {
    const char* what;
    std::vector<std::string> args;
  };
  const Case cases[] = {
      {"headless", {"--headless", "--autoplay", "--level", "5", "--data-dir", data.string()}},
      {"window", {"--level", "5", "--frames", "5", "--data-dir", data.string()}},
      {"headless screenshot",
       {"--headless", "--level", "5", "--frames", "5", "--data-dir", data.string(), "--screenshot",
        (scratch_.Path() / "shot.png").string(), "--at-frame", "2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Exit second = RunProgram(c.args, scratch_.Path());
    EXPECT_EQ(second.code, 1) << second.err;
    EXPECT_EQ(LinesOf(second.err), std::vector<std::string>{says}) << second.err;
    EXPECT_EQ(second.out, "") << "nothing was played";
    EXPECT_EQ(ReadText(data / "progress.json").find("\"Level\": 5"), std::string::npos)
        << "the second game's --level never reached the store";
  }
  EXPECT_FALSE(fs::exists(scratch_.Path() / "shot.png"));

  ::kill(first.Pid(), SIGKILL);
  first.Wait();
  Exit after = RunProgram(
      {"--headless", "--autoplay", "--level", "5", "--frames", "30", "--data-dir", data.string()},
      scratch_.Path());
  EXPECT_EQ(after.code, 0) << after.err;
  EXPECT_EQ(LinesOf(after.out).size(), 1u) << after.out;
  EXPECT_NE(ReadText(data / "progress.json").find("\"Level\": 5"), std::string::npos);
}

// A store the run can never save to: the game plays from what it could read,
// prints its result line, says why nothing is saved, and exits 3.
TEST_F(DataFolderTest, ARunThatCannotSaveAtAllExitsThreeAfterItsResults) {
  const fs::path ro = scratch_.Path() / "ro";
  stilts::test::PrivateMount mount(ro, 64);
  const bool mounted = mount.Available();
  if (mounted) {
    fs::create_directories(ro / "damaged");
    std::ofstream(ro / "damaged" / "progress.json") << "{\"Level\": 2, \"0Co";
    ASSERT_TRUE(mount.SetReadOnly(true));
  }
  struct Case {
    const char* what;
    std::function<fs::path()> make;  // the data folder
    bool needsMount;
    std::string reason;  // in the last line of stderr, after the fixed start
    const char* notSaid;
  };
  const fs::path base = scratch_.Path();
  const Case cases[] = {
      {"a FIFO",
       [&] {
         fs::create_directories(base / "fifo");
         ::mkfifo((base / "fifo" / "progress.json").c_str(), 0600);
         return base / "fifo";
       },
       false, (base / "fifo" / "progress.json").string() + " is a FIFO, not a regular file",
       nullptr},
      {"a folder",
       [&] {
         fs::create_directories(base / "folder" / "progress.json" / "x");
         return base / "folder";
       },
       false, (base / "folder" / "progress.json").string() + " is a directory, not a file",
       nullptr},
      {"damaged on a read-only disk", [&] { return ro / "damaged"; }, true,
       (ro / "damaged" / "progress.json").string() +
           " is damaged (not valid JSON: [json.exception.parse_error.101]",
       nullptr},
      {"a missing folder on a read-only disk", [&] { return ro / "sub" / "dir"; }, true,
       "cannot create the folder " + (ro / "sub" / "dir").string() + ": Read-only file system",
       ".tmp-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.needsMount && !mounted) {
      ADD_FAILURE() << "no private mount: " << mount.Why();
      continue;
    }
    fs::path data = c.make();
    Exit r = RunProgram(
        {"--headless", "--autoplay", "--level", "1", "--frames", "60", "--data-dir", data.string()},
        scratch_.Path());
    EXPECT_EQ(r.code, 3) << r.err;
    std::vector<std::string> out = LinesOf(r.out);
    ASSERT_EQ(out.size(), 1u) << r.out;
    EXPECT_EQ(out[0].rfind("result: none level=1 ", 0), 0u) << out[0];
    std::vector<std::string> err = LinesOf(r.err);
    ASSERT_FALSE(err.empty());
    const std::string start = "stilts: the progress of this run is not saved: ";
    EXPECT_EQ(err.back().rfind(start + c.reason, 0), 0u) << err.back();
    if (c.notSaid) {
      EXPECT_EQ(r.err.find(c.notSaid), std::string::npos) << r.err;
    }
  }
  if (mounted) {
    EXPECT_EQ(ReadText(ro / "damaged" / "progress.json"), "{\"Level\": 2, \"0Co")
        << "the damaged file is left as it was";
  }
}

// Saving in the background, as the programs do, switched off again after.
struct InBackground {
  InBackground() { platform::Store::SaveInBackground(true); }
  ~InBackground() {
    // The writer is idle before its hook goes.
    platform::Store::Flush();
    platform::AtomicFile::SetStepHook(nullptr);
    platform::Store::SaveInBackground(false);
  }
};

// A whole run saving in the background: at most one write a frame (the frame
// a level is won changes four values), the last state on disk when the result
// lines are out, and the same file as a run that saves at once.
TEST(DataFolderRun, SavesInTheBackgroundAtMostOnceAFrameAndEndWithTheLastStateOnDisk) {
  stilts::test::ScratchDir scratch("stilts-writer");
  stilts::app::Options o = stilts::app::test::HeadlessOptions(scratch.Path() / "bg");
  o.autoplay = true;
  o.level = 1;
  o.attempts = 2;
  int writes = 0;
  int64_t changedFrames = 0;
  std::string atEnd;
  {
    InBackground background;
    platform::AtomicFile::SetStepHook([&](platform::AtomicFile::Step step, const fs::path&) {
      if (step == platform::AtomicFile::Step::Rename) ++writes;  // read after a flush
      return 0;
    });
    std::map<std::string, int32_t> last;
    std::ostringstream out, err;
    ASSERT_EQ(stilts::app::HeadlessRunner::Run(o, out, err,
                                               [&](stilts::app::GameSession&) {
                                                 if (platform::Store::All() != last)
                                                   ++changedFrames;
                                                 last = platform::Store::All();
                                               }),
              0)
        << err.str();
    atEnd = ReadText(scratch.Path() / "bg" / "progress.json");
    EXPECT_EQ(atEnd, platform::Store::Serialize(platform::Store::All()))
        << "the last state is on disk as the run returns";
    EXPECT_EQ(LinesOf(out.str()).size(), 2u) << out.str();
  }
  EXPECT_GT(writes, 0);
  // One more for the changes made before the first frame (the --level).
  EXPECT_LE(writes, changedFrames + 1);

  o.dataDir = (scratch.Path() / "now").string();
  std::ostringstream out, err;
  ASSERT_EQ(stilts::app::HeadlessRunner::Run(o, out, err), 0) << err.str();
  EXPECT_EQ(ReadText(scratch.Path() / "now" / "progress.json"), atEnd);
}

// A save that fails on the writer thread still ends the run with status 3,
// after its result lines, with the reason.
TEST(DataFolderRun, AFailedBackgroundSaveEndsTheRunWithStatusThree) {
  stilts::test::ScratchDir scratch("stilts-writer");
  stilts::app::Options o = stilts::app::test::HeadlessOptions(scratch.Path() / "data");
  o.autoplay = true;
  o.level = 1;
  InBackground background;
  platform::AtomicFile::FailStep(platform::AtomicFile::Step::Flush, ENOSPC);
  std::ostringstream out, err;
  EXPECT_EQ(stilts::app::HeadlessRunner::Run(o, out, err),
            stilts::app::HeadlessRunner::kSaveFailedStatus);
  std::vector<std::string> lines = LinesOf(out.str());
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind("result: win level=1 ", 0), 0u) << lines[0];
  const std::string file = (scratch.Path() / "data" / "progress.json").string();
  EXPECT_EQ(LinesOf(err.str()).back().rfind(
                "stilts: the last save of " + file + " failed: cannot flush ", 0),
            0u)
      << err.str();
  EXPECT_NE(err.str().find("No space left on device"), std::string::npos) << err.str();
  EXPECT_FALSE(fs::exists(file)) << "nothing half-written is left in its place";
}

}  // namespace
