// Scratch vectors lent out and given back with their storage.
#include <gtest/gtest.h>

#include <vector>

#include "util/ScratchPool.h"

using stilts::ScratchPool;

namespace {

// A handler that gathers a list and, part way through its walk, calls itself.
void Gather(ScratchPool<int>& pool, int depth, std::vector<std::vector<int>>& seen) {
  auto lease = pool.Take();
  std::vector<int>& mine = *lease;
  EXPECT_TRUE(mine.empty()) << "a lease starts empty";
  for (int i = 0; i < 40; ++i) mine.push_back(depth * 100 + i);
  for (size_t i = 0; i < mine.size(); ++i)
    if (i == 10 && depth < 3) Gather(pool, depth + 1, seen);
  seen.push_back(mine);
}

TEST(ScratchPoolTest, NestedLeasesGetTheirOwnVectorsAndTheOuterListSurvives) {
  ScratchPool<int> pool(8, 1);
  std::vector<std::vector<int>> seen;
  Gather(pool, 0, seen);
  ASSERT_EQ(seen.size(), 4u);
  // Innermost finishes first; each list still holds exactly what its own call put in.
  for (int depth = 0; depth <= 3; ++depth) {
    const std::vector<int>& list = seen[static_cast<size_t>(3 - depth)];
    ASSERT_EQ(list.size(), 40u) << "depth " << depth;
    for (int i = 0; i < 40; ++i) EXPECT_EQ(list[static_cast<size_t>(i)], depth * 100 + i);
  }
  EXPECT_EQ(pool.SpareCount(), 4u) << "every lease came back";
}

TEST(ScratchPoolTest, AReturnedVectorKeepsItsStorageForTheNextLease) {
  ScratchPool<int> pool(4);
  const int* storage = nullptr;
  size_t capacity = 0;
  {
    auto lease = pool.Take();
    for (int i = 0; i < 100; ++i) lease->push_back(i);
    storage = lease->data();
    capacity = lease->capacity();
  }
  auto again = pool.Take();
  EXPECT_TRUE(again->empty());
  EXPECT_EQ(again->capacity(), capacity);
  EXPECT_EQ(again->data(), storage);
}

}  // namespace
