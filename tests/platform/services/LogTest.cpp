// The log sink: a bounded window of the latest lines, oldest first.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/services/Log.h"

using namespace platform;

namespace {

std::vector<std::string> Texts() {
  std::vector<std::string> out;
  for (const LogLine& l : Log::Lines()) out.push_back(l.text);
  return out;
}

// Short and long texts, so entries that held one kind take the other when reused.
std::string Text(int i) {
  return i % 2 ? "line " + std::to_string(i)
               : "a much longer line than fits in place " + std::to_string(i);
}

class LogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::SetEcho(false);
    Log::Clear();
  }
  void TearDown() override {
    Log::SetSinkLimit(20000);
    Log::Clear();
  }
};

TEST_F(LogTest, AFullSinkKeepsTheLatestLinesOldestFirstAcrossManyWraps) {
  Log::SetSinkLimit(4);
  for (int n = 1; n <= 11; ++n) {
    Log::Write(n % 3 ? LogLevel::Info : LogLevel::Error, Text(n));
    std::vector<std::string> expect;
    for (int i = std::max(1, n - 3); i <= n; ++i) expect.push_back(Text(i));
    ASSERT_EQ(Texts(), expect) << "after " << n << " lines";
    EXPECT_EQ(Log::Lines().back().level, n % 3 ? LogLevel::Info : LogLevel::Error);
  }
  // Reading in between must not disturb the order of later lines.
  Log::Write(LogLevel::Warning, "x");
  Log::Write(LogLevel::Warning, "y");
  EXPECT_EQ(Texts(), (std::vector<std::string>{Text(10), Text(11), "x", "y"}));
  EXPECT_EQ(Log::Count("x"), 1);
  EXPECT_FALSE(Log::Contains(Text(9)));
  EXPECT_TRUE(Log::AnyStartsWith("a much longer line"));
}

TEST_F(LogTest, ChangingTheLimitAfterAWrapKeepsOrderAndDropsTheOldest) {
  Log::SetSinkLimit(3);
  for (int i = 1; i <= 5; ++i) Log::Info(Text(i));  // wrapped: 3 4 5
  Log::SetSinkLimit(5);
  Log::Info(Text(6));
  EXPECT_EQ(Texts(), (std::vector<std::string>{Text(3), Text(4), Text(5), Text(6)}));
  Log::Info(Text(7));
  Log::Info(Text(8));  // full again at 5, wraps
  Log::SetSinkLimit(2);
  EXPECT_EQ(Texts(), (std::vector<std::string>{Text(7), Text(8)}));
  Log::Info(Text(9));
  EXPECT_EQ(Texts(), (std::vector<std::string>{Text(8), Text(9)}));
}

TEST_F(LogTest, LimitZeroKeepsNothingAndClearEmptiesAWrappedSink) {
  Log::SetSinkLimit(0);
  Log::Info("dropped");
  EXPECT_TRUE(Log::Lines().empty());
  Log::SetSinkLimit(2);
  for (int i = 1; i <= 3; ++i) Log::Info(Text(i));
  Log::Clear();
  EXPECT_TRUE(Log::Lines().empty());
  Log::Info("after");
  Log::Info("clear");
  Log::Info("again");
  EXPECT_EQ(Texts(), (std::vector<std::string>{"clear", "again"}));
}

TEST_F(LogTest, ALineMadeFromAnOlderLineIsCopiedWhole) {
  Log::SetSinkLimit(2);
  Log::Info(Text(0));
  Log::Info(Text(1));
  // The oldest entry is the one overwritten, and also the text being written.
  Log::Info(Log::Lines().front().text);
  EXPECT_EQ(Texts(), (std::vector<std::string>{Text(1), Text(0)}));
}

// Texts share one block of room: when long lines fill it, the oldest go,
// and those kept are whole and in order.
TEST_F(LogTest, LongLinesThatFillTheTextRoomPushOutTheOldestWhole) {
  Log::SetSinkLimit(4);
  std::vector<std::string> written;
  for (int i = 0; i < 12; ++i) {
    written.push_back(std::string(1500 + static_cast<size_t>(i), static_cast<char>('a' + i)));
    Log::Info(written.back());
    std::vector<std::string> kept = Texts();
    ASSERT_FALSE(kept.empty());
    ASSERT_LE(kept.size(), 4u);
    std::vector<std::string> newest(written.end() - static_cast<long>(kept.size()), written.end());
    EXPECT_EQ(kept, newest) << "after " << i + 1 << " lines";
  }
  for (int i = 0; i < 6; ++i) Log::Info("short " + std::to_string(i));
  EXPECT_EQ(Texts(), (std::vector<std::string>{"short 2", "short 3", "short 4", "short 5"}))
      << "short lines fill the sink to its limit again";
}

}  // namespace
