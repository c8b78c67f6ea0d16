// Content files kept for the process: read and parsed once, and never taken
// as read once they have changed, however the change was made.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "platform/services/ContentFile.h"
#include "support/ScratchDir.h"

using namespace platform;

namespace {

void Write(const std::filesystem::path& p, const std::string& text) {
  std::ofstream(p, std::ios::binary | std::ios::trunc) << text;
}

// The file's modification time put back to what it was before an edit.
void KeepTimes(const std::filesystem::path& p, const struct stat& before) {
  const timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, 0), 0);
}

int ValueOf(const ContentFile::Parsed& p) {
  return p.json ? p.json->at("v").get<int>() : -1;
}

// Each edit leaves the size (and where it can, the modification time) as it
// was, the case a check of the file's times and size alone would miss.
TEST(ContentFileTest, AnEditAfterAReadIsSeenHoweverItIsMade) {
  stilts::test::ScratchDir dir;
  struct Case {
    const char* name;
    std::function<void(const std::filesystem::path&)> edit;
  };
  const Case cases[] = {
      {"in place, the same size and times",
       [](const std::filesystem::path& p) {
         struct stat before {};
         ::stat(p.c_str(), &before);
         Write(p, R"({"v": 2})");
         KeepTimes(p, before);
       }},
      {"replaced by a rename, the same size and times",
       [](const std::filesystem::path& p) {
         struct stat before {};
         ::stat(p.c_str(), &before);
         const auto next = p.string() + ".next";
         Write(next, R"({"v": 2})");
         KeepTimes(next, before);
         std::filesystem::rename(next, p);
       }},
      {"removed and written again",
       [](const std::filesystem::path& p) {
         std::filesystem::remove(p);
         Write(p, R"({"v": 2})");
       }},
  };
  // Once read long after they were written (reads of files changed just
  // before are never trusted), then edited.
  for (const Case& c : cases) Write(dir.Path() / c.name, R"({"v": 1})");
  std::this_thread::sleep_for(std::chrono::milliseconds(2100));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto path = dir.Path() / c.name;
    const ContentFile::Parsed first = ContentFile::ReadJson(path, 100);
    ASSERT_EQ(ValueOf(first), 1);
    const ContentFile::Parsed again = ContentFile::ReadJson(path, 100);
    EXPECT_EQ(again.file, first.file) << "an unchanged file is kept";
    EXPECT_EQ(again.json, first.json) << "and parsed once";
    c.edit(path);
    EXPECT_EQ(ContentFile::Read(path, 100)->text, R"({"v": 2})");
    EXPECT_EQ(ValueOf(ContentFile::ReadJson(path, 100)), 2);
  }
}

// Files written just now (tests, a content copy made for a run, an edit
// while the game runs): edited again at once, in place, to the same size.
TEST(ContentFileTest, AFileEditedRightAfterItsReadIsReadAgain) {
  stilts::test::ScratchDir dir;
  const auto path = dir.Path() / "level.json";
  Write(path, R"({"v": 1})");
  const ContentFile::Parsed one = ContentFile::ReadJson(path, 100);
  EXPECT_EQ(ValueOf(one), 1);
  Write(path, R"({"v": 3})");
  const ContentFile::Parsed three = ContentFile::ReadJson(path, 100);
  EXPECT_EQ(ValueOf(three), 3);
  Write(path, R"({"v": 3})");
  EXPECT_EQ(ContentFile::ReadJson(path, 100).json, three.json) << "the same text keeps its parse";
  Write(path, R"({"v": 3)");
  const ContentFile::Parsed broken = ContentFile::ReadJson(path, 100);
  EXPECT_EQ(broken.json, nullptr);
  EXPECT_FALSE(broken.invalid.empty());
  EXPECT_EQ(broken.file->text, R"({"v": 3)");
  Write(path, std::string(300, '['));
  EXPECT_FALSE(ContentFile::ReadJson(path, 1000).limits.empty()) << "too deep to parse";
  std::filesystem::remove(path);
  EXPECT_EQ(ContentFile::ReadJson(path, 100).file->status, BoundedFile::Status::Missing);
  Write(path, R"({"v": 4})");
  EXPECT_EQ(ContentFile::Read(path, 5)->status, BoundedFile::Status::TooLarge)
      << "kept by its limit too";
  EXPECT_EQ(ValueOf(ContentFile::ReadJson(path, 100)), 4);
}

}  // namespace
