/*
 * Draws identifiers from one counter, first in sequence and then from eight threads at once. The
 * counter outlives a test, so both tests reset it before drawing.
 */
#include "animator/base/uid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

namespace {

TEST(AnimatorUid, CountsFromOneAndStartsAgainAfterReset) {
  animator::UID::Reset();
  EXPECT_EQ(animator::UID::Generate(), 1u);
  EXPECT_EQ(animator::UID::Generate(), 2u);
  animator::UID::Reset();
  EXPECT_EQ(animator::UID::Generate(), 1u);
}

TEST(AnimatorUid, ThreadsNeverReceiveTheSameIdentifier) {
  constexpr int kThreads = 8;
  constexpr int kDraws = 10000;
  animator::UID::Reset();
  // Sized before the threads start, so each thread appends to its own vector and needs no lock.
  std::vector<std::vector<uint32_t>> drawn(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&drawn, t] {
      drawn[t].reserve(kDraws);
      for (int i = 0; i < kDraws; ++i) drawn[t].push_back(animator::UID::Generate());
    });
  }
  for (std::thread& thread : threads) thread.join();
  std::vector<uint32_t> all;
  for (const auto& ids : drawn) all.insert(all.end(), ids.begin(), ids.end());
  std::sort(all.begin(), all.end());
  EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
  EXPECT_EQ(all.front(), 1u);
  // With 80000 draws, no duplicates and a smallest value of 1, a largest of 80000 means that no
  // number was skipped.
  EXPECT_EQ(all.back(), static_cast<uint32_t>(kThreads * kDraws));
}

}  // namespace
