// Outputs written whole or not at all: what stands at the target decides
// whether it may be replaced, and a failed write leaves the old file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/services/OutputFile.h"
#include "support/PrivateMount.h"
#include "support/ScratchDir.h"
#include "support/TextFile.h"

using platform::OutputFile;
namespace fs = std::filesystem;

namespace {

using stilts::test::ReadText;

// Names in dir other than the ones expected: temporary files left behind.
std::vector<std::string> Entries(const fs::path& dir) {
  // The whole listing is returned, expected names included, so callers compare it with the full
  // list and a leftover shows as an extra entry.
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
  // A directory iterator gives no particular order, so the names are sorted to make the comparison
  // stable.
  std::sort(out.begin(), out.end());
  return out;
}

TEST(OutputFileTest, WritesANewFileAndReplacesAnOldOneLeavingNothingBeside) {
  stilts::test::ScratchDir dir;
  const fs::path out = dir.Path() / "shot.png";
  std::string why;
  // The length is given because the text holds a NUL: 5 bytes, the NUL and 3 more make 9. Without
  // it the string would end at "first".
  ASSERT_TRUE(OutputFile::Write(out, std::string("first\0one", 9), why)) << why;
  EXPECT_EQ(ReadText(out), std::string("first\0one", 9));
  // The new text is shorter than the old, 6 bytes against 9, so a tail left from the first write
  // would show in the next check.
  ASSERT_TRUE(OutputFile::Write(out, "second", why)) << why;
  EXPECT_EQ(ReadText(out), "second");
  EXPECT_EQ(Entries(dir.Path()), std::vector<std::string>{"shot.png"});
  EXPECT_EQ(OutputFile::Probe(out), "");
  EXPECT_EQ(Entries(dir.Path()), std::vector<std::string>{"shot.png"}) << "the probe cleans up";
}

TEST(OutputFileTest, ALinkIsReplacedAndWhatItPointsAtIsLeftAlone) {
  stilts::test::ScratchDir dir;
  const fs::path precious = dir.Path() / "precious.txt";
  std::ofstream(precious) << "keep me";
  fs::create_symlink(precious, dir.Path() / "out.wav");
  // The same device is refused when named directly, in the table of the next test; here the link
  // standing at the target is what counts, not what it leads to.
  fs::create_symlink("/dev/null", dir.Path() / "null.wav");
  std::string why;
  for (const char* name : {"out.wav", "null.wav"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(OutputFile::CheckTarget(dir.Path() / name), "");
    ASSERT_TRUE(OutputFile::Write(dir.Path() / name, "sound", why)) << why;
    // Reading the text back would follow a link and find "sound" either way, so only this check
    // proves that the link itself was replaced.
    EXPECT_FALSE(fs::is_symlink(dir.Path() / name));
    EXPECT_EQ(ReadText(dir.Path() / name), "sound");
  }
  // A write that went through out.wav would have changed this text.
  EXPECT_EQ(ReadText(precious), "keep me");
}

TEST(OutputFileTest, WhatIsNotAFileIsRefusedWithoutOpeningIt) {
  stilts::test::ScratchDir dir;
  fs::create_directory(dir.Path() / "folder");
  // Opening a FIFO for writing normally blocks until a reader comes, so code that opened it before
  // looking would hang here instead of failing.
  ASSERT_EQ(::mkfifo((dir.Path() / "fifo").c_str(), 0600), 0);
  struct Case {
    fs::path target;
    std::string expected;
  };
  // An empty expected text marks a target that must be accepted: a new name is allowed even with
  // an escape byte in it. The others give the exact reason, the same from Probe and from Write.
  const Case cases[] = {
      {dir.Path() / "folder", (dir.Path() / "folder").string() + " is a folder, not a file"},
      {dir.Path() / "fifo", (dir.Path() / "fifo").string() + " is a FIFO, not a regular file"},
      {"/dev/null", "/dev/null is a device, not a regular file"},
      {dir.Path().string() + "/", dir.Path().string() + "/ names a folder, not a file"},
      {dir.Path() / "none" / "shot.png", "cannot write " +
                                             (dir.Path() / "none" / "shot.png").string() +
                                             ": No such file or directory"},
      {dir.Path() / "new\x1b[2J.png", ""},
      {"", "the file name is empty"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    // The missing folder is only found when a file is made in it.
    if (c.expected.find("No such file") == std::string::npos) {
      EXPECT_EQ(OutputFile::CheckTarget(c.target), c.expected);
    }
    EXPECT_EQ(OutputFile::Probe(c.target), c.expected);
    // A fresh string for each case, so that a reason from the row before cannot pass for this one
    // and a successful write must leave it empty.
    std::string why;
    EXPECT_EQ(OutputFile::Write(c.target, "x", why), c.expected.empty());
    EXPECT_EQ(why, c.expected);
  }
  // A refusal must also leave the target as it was: a rename could put a regular file in the
  // FIFO's place without opening it.
  EXPECT_TRUE(fs::is_directory(dir.Path() / "folder"));
  EXPECT_TRUE(fs::is_fifo(dir.Path() / "fifo"));
  // A name with control bytes is shown escaped.
  EXPECT_EQ(OutputFile::CheckTarget(dir.Path() / "fifo\x1b"), "");
  ASSERT_EQ(::mkfifo((dir.Path() / "fifo\x1b").c_str(), 0600), 0);
  // The single byte 0x1b must appear as the four characters \x1b, hence the doubled backslash in
  // the expected text.
  EXPECT_EQ(OutputFile::CheckTarget(dir.Path() / "fifo\x1b"),
            (dir.Path() / "fifo").string() + "\\x1b is a FIFO, not a regular file");
}

// Replacing a file by a rename needs write permission on its folder, not on the file, so the
// file's own mode has to be respected separately.
TEST(OutputFileTest, AReadOnlyFileIsNotReplaced) {
  if (::geteuid() == 0) GTEST_SKIP() << "root may write any file";
  stilts::test::ScratchDir dir;
  const fs::path out = dir.Path() / "keep.wav";
  std::ofstream(out) << "old";
  // This replaces the whole mode, leaving the owner read permission and nothing else.
  fs::permissions(out, fs::perms::owner_read);
  std::string why;
  EXPECT_FALSE(OutputFile::Write(out, "new", why));
  EXPECT_EQ(why, "cannot write " + out.string() + ": Permission denied");
  EXPECT_EQ(ReadText(out), "old");
}

// A real full disk and a read-only one: the old file stays as it was and
// the reason is the system's.
TEST(OutputFileTest, AFullOrReadOnlyDiskKeepsTheOldFileAndSaysWhy) {
  // Declared before the mount, so it is destroyed after it: the scratch folder must outlast the
  // disk mounted inside it.
  stilts::test::ScratchDir scratch;
  const fs::path dir = scratch.Path() / "disk";
  stilts::test::PrivateMount mount(dir, 64);
  if (!mount.Available()) GTEST_SKIP() << mount.Why();
  const fs::path out = dir / "sound.wav";
  std::string why;
  // This small write must succeed first, as it puts in place the old file that both failures below
  // are checked against.
  ASSERT_TRUE(OutputFile::Write(out, "old sound", why)) << why;

  // 200 * 1024 is 204800 bytes, more than the small disk has room for, so the write fails for want
  // of space and not for want of permission.
  EXPECT_FALSE(OutputFile::Write(out, std::string(200 * 1024, 's'), why));
  EXPECT_EQ(why, "cannot write " + out.string() + ": No space left on device");
  EXPECT_EQ(ReadText(out), "old sound");
  EXPECT_EQ(Entries(dir), std::vector<std::string>{"sound.wav"}) << "the partial file is gone";

  ASSERT_TRUE(mount.SetReadOnly(true));
  // The probe has to report the disk's state even though the target is an ordinary file that was
  // replaceable a moment ago.
  EXPECT_EQ(OutputFile::Probe(out), "cannot write " + out.string() + ": Read-only file system");
  EXPECT_FALSE(OutputFile::Write(out, "new", why));
  EXPECT_EQ(why, "cannot write " + out.string() + ": Read-only file system");
  EXPECT_EQ(ReadText(out), "old sound");
}

}  // namespace
