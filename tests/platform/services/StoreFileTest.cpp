// Damaged store files set aside: each one keeps a copy of its own.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "platform/services/StoreFile.h"
#include "support/ScratchDir.h"
#include "support/TextFile.h"

using platform::StoreFile;
namespace fs = std::filesystem;

namespace {

using stilts::test::ReadText;

// Three damaged files in a row, well within one second: three names (the
// second-stamp of each is the same), three contents, the store's name free.
TEST(StoreFileTest, DamagedFilesMovedAsideInOneSecondKeepEveryCopy) {
  stilts::test::ScratchDir dir;
  const fs::path file = dir.Path() / "progress.json";
  std::set<fs::path> asides;
  for (int i = 0; i < 3; ++i) {
    std::ofstream(file) << "damaged " << i;
    std::string why;
    const fs::path aside = StoreFile::MoveAside(file, why);
    ASSERT_FALSE(aside.empty()) << why;
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(aside.parent_path(), dir.Path());
    EXPECT_EQ(aside.filename().string().rfind("progress.json.damaged-", 0), 0u) << aside;
    asides.insert(aside);
  }
  ASSERT_EQ(asides.size(), 3u);
  std::set<std::string> contents;
  for (const fs::path& a : asides) contents.insert(ReadText(a));
  EXPECT_EQ(contents, (std::set<std::string>{"damaged 0", "damaged 1", "damaged 2"}));
}

}  // namespace
