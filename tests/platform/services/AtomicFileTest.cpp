// Replacing a file whole: whatever step fails, the old file stays as it was
// and nothing is left beside it; links are replaced, never followed.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/services/AtomicFile.h"
#include "support/ScratchDir.h"
#include "support/TextFile.h"

using platform::AtomicFile;
namespace fs = std::filesystem;

namespace {

using stilts::test::ReadText;

// Runs AtomicFile's Replace and CheckTarget on real files in scratch folders, covering failed
// steps, links and targets that are not files. EntriesIn counts what lies directly in a folder, so
// a count of 1 shows that only the target remains and no temporary file. FailStep is called on the
// class, not on an object, so a fault that is set has to be cleared again with error 0 before a
// normal replacement can be expected.
size_t EntriesIn(const fs::path& dir) {
  size_t n = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++n;
  return n;
}

// Clears the fault when the scope ends, even if an exception leaves the loop between setting and
// clearing it.
struct NoFault {
  ~NoFault() { AtomicFile::FailStep(AtomicFile::Step::Create, 0); }
};

// Each step made to fail in turn: a failure up to the rename keeps the old
// text (so the flush is checked, and comes before the rename); the folder's
// flush comes after the rename and is still reported.
TEST(AtomicFileTest, AFailedStepKeepsTheOldFileAndSaysWhichStepAndWhy) {
  using Step = AtomicFile::Step;
  struct Case {
    Step step;
    const char* says;
    bool oldKept;
  };
  const Case cases[] = {
      {Step::Create, "cannot create ", true},
      {Step::Write, "cannot write ", true},
      {Step::Flush, "cannot flush ", true},
      {Step::Close, "cannot close ", true},
      {Step::Rename, "cannot replace ", true},
      {Step::FlushFolder, "cannot flush the folder", false},
  };
  NoFault reset;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    stilts::test::ScratchDir dir("stilts-atomic");
    fs::path file = dir.Path() / "out.bin";
    // The unnamed stream closes at the end of this statement, so the old text is in the file
    // before Replace runs.
    std::ofstream(file, std::ios::binary) << "old";
    AtomicFile::FailStep(c.step, EIO);
    std::string why;
    // The explicit length of 8 keeps the zero byte and what follows it; a plain literal would end
    // after "new".
    EXPECT_FALSE(AtomicFile::Replace(file, std::string("new\0text", 8), why));
    AtomicFile::FailStep(c.step, 0);
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(why.rfind(c.says, 0), 0u) << why;
    EXPECT_NE(why.find("Input/output error"), std::string::npos) << why;
    EXPECT_NE(why.find(dir.Path().string()), std::string::npos) << why;
    EXPECT_EQ(ReadText(file), c.oldKept ? std::string("old") : std::string("new\0text", 8));
    EXPECT_EQ(EntriesIn(dir.Path()), 1u) << "no temporary file is left";
    EXPECT_TRUE(AtomicFile::Replace(file, "again", why)) << why;
    EXPECT_EQ(ReadText(file), "again") << "the next replacement goes through";
  }
}

TEST(AtomicFileTest, ALinkIsReplacedAndWhatItPointsAtIsLeftAlone) {
  stilts::test::ScratchDir dir("stilts-atomic");
  fs::path victim = dir.Path() / "victim";
  std::ofstream(victim) << "keep me";
  fs::path file = dir.Path() / "out.png";
  fs::create_symlink(victim, file);
  std::string why;
  ASSERT_TRUE(AtomicFile::CheckTarget(file, why)) << why;
  ASSERT_TRUE(AtomicFile::Replace(file, "picture", why)) << why;
  EXPECT_FALSE(fs::is_symlink(file));
  EXPECT_EQ(ReadText(file), "picture");
  EXPECT_EQ(ReadText(victim), "keep me");
  // The file put in the link's place is readable and writable by its owner alone.
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
}

TEST(AtomicFileTest, TargetsThatAreNotFilesAreRefusedWithoutOpeningThem) {
  stilts::test::ScratchDir dir("stilts-atomic");
  fs::path fifo = dir.Path() / "fifo", folder = dir.Path() / "folder";
  // Opening a FIFO for reading normally waits for a writer, so a check that opened it could hang
  // here.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  fs::create_directories(folder / "inside");
  struct Case {
    fs::path target;
    const char* problem;  // empty: accepted
  };
  const Case cases[] = {
      {fifo, "is a FIFO, not a regular file"},          {folder, "is a directory, not a file"},
      {"/dev/null", "is a device, not a regular file"}, {dir.Path() / "absent", ""},
      {dir.Path() / "missing" / "sub" / "file", ""},  // the write says why
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target.string());
    std::string why;
    bool ok = AtomicFile::CheckTarget(c.target, why);
    // The check must succeed exactly when the row names no problem.
    EXPECT_EQ(ok, *c.problem == '\0');
    if (!ok) {
      EXPECT_EQ(why, c.target.string() + " " + c.problem);
    }
  }
  std::string why;
  // Replace is called without CheckTarget first, so it has to fail on a folder by itself and leave
  // the contents in place.
  EXPECT_FALSE(AtomicFile::Replace(folder, "x", why));
  EXPECT_TRUE(fs::is_directory(folder / "inside")) << "a folder is never replaced";
}

}  // namespace
