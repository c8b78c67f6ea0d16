// The persistent store: defaults, atomic files, damaged files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/services/Log.h"
#include "platform/services/Store.h"
#include "support/Harness.h"

using namespace platform;
using stilts::test::Harness;

namespace {

std::string ReadAll(const std::filesystem::path& p) {
  std::ifstream in(p);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(StoreTest, ValuesSurviveReopeningAndDefaultsApplyToAbsentKeys) {
  Harness h;
  auto dir = h.UseStoreDir();
  EXPECT_EQ(Store::GetInt("Level", 1), 1);
  EXPECT_FALSE(Store::HasKey("Level"));
  Store::SetInt("Level", 7);
  Store::SetInt("0Coin", -3);
  Store::Open(dir);
  EXPECT_EQ(Store::GetInt("Level", 1), 7);
  EXPECT_EQ(Store::GetInt("0Coin", 0), -3);
  EXPECT_TRUE(Store::HasKey("0Coin"));
  EXPECT_FALSE(std::filesystem::exists(dir / "progress.json.tmp")) << "no temporary file is left";
}

TEST(StoreTest, DamagedFileIsMovedAsideWithAWarningNamingBothPaths) {
  struct Case {
    const char* name;
    const char* content;
  };
  for (Case c : {Case{"truncated", "{\"Level\": 4, \"0Co"}, Case{"not an object", "[1, 2]"},
                 Case{"text value", "{\"Level\": \"four\"}"},
                 Case{"too large", "{\"0Coin\": 99999999999}"}, Case{"binary", "\x01\x02\xff"}}) {
    SCOPED_TRACE(c.name);
    Harness h;
    auto dir = h.TempDir() / "data";
    std::filesystem::create_directories(dir);
    { std::ofstream(dir / "progress.json") << c.content; }
    Store::Open(dir);
    EXPECT_EQ(Store::GetInt("Level", 1), 1) << "starts from defaults";
    auto aside = Store::MovedAsidePath();
    ASSERT_FALSE(aside.empty());
    EXPECT_EQ(ReadAll(aside), c.content) << "the damaged data is kept as it was";
    ASSERT_FALSE(Log::Lines().empty());
    const std::string& w = Log::Lines().back().text;
    EXPECT_EQ(Log::Lines().back().level, LogLevel::Warning);
    EXPECT_NE(w.find((dir / "progress.json").string()), std::string::npos);
    EXPECT_NE(w.find(aside.string()), std::string::npos);
    Store::SetInt("Level", 2);
    EXPECT_EQ(ReadAll(aside), c.content) << "new writes do not touch the moved file";
  }
}

TEST(StoreTest, ParseAndSerializeRoundTrip) {
  std::map<std::string, int32_t> v{
      {"Level", 3}, {"buySkin12", 1}, {"0Coin", 2147483647}, {"x", -2147483647 - 1}};
  std::map<std::string, int32_t> back;
  std::string why;
  ASSERT_TRUE(Store::Parse(Store::Serialize(v), back, why)) << why;
  EXPECT_EQ(back, v);
}

}  // namespace
