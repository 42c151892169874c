#include "common/tasks/task_runner.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "tests/support/vkai_test_support.h"
#include "tests/support/promised_bounds.h"

namespace {

using namespace std::chrono_literals;
using kelo::test::Watchdog;

struct Job {
  int id = 0;
  int seen = 0;
};
using Runner = kelo::TaskRunner<Job>;
using JobPtr = std::shared_ptr<Job>;

JobPtr MakeJob(int id) { return std::make_shared<Job>(Job{id, 0}); }

TEST(BlockingQueue, PopWaitsForAPush) {
  Watchdog dog;
  kelo::BlockingQueue<int> q;
  std::thread producer([&] {
    std::this_thread::sleep_for(20ms);
    q.push(5);
  });
  EXPECT_EQ(q.pop(), 5);
  producer.join();
  EXPECT_EQ(q.size(), 0u);
}

TEST(TaskRunner, PushBeyondCapacityDropsTheOldestWaitingJob) {
  Runner r;
  r.SetCapacity(2);
  for (int i = 1; i <= 4; ++i) r.Push(MakeJob(i));
  ASSERT_EQ(r.input_queue().size(), 2u);
  EXPECT_EQ(r.input_queue().pop()->id, 3);
  EXPECT_EQ(r.input_queue().pop()->id, 4);
}

TEST(TaskRunner, SetCapacityKeepsTheNewestOfEachQueue) {
  Runner r;
  for (int i = 1; i <= 3; ++i) {
    r.Push(MakeJob(i));
    r.output_queue().push(MakeJob(10 + i));
  }
  r.SetCapacity(1);
  ASSERT_EQ(r.input_queue().size(), 1u);
  ASSERT_EQ(r.output_queue().size(), 1u);
  EXPECT_EQ(r.input_queue().pop()->id, 3);
  EXPECT_EQ(r.output_queue().pop()->id, 13);
}

TEST(TaskRunner, RunsJobsInOrderOnTheWorker) {
  Watchdog dog;
  Runner r;
  std::thread::id worker;
  r.SetCallback([&](Job& j) {
    worker = std::this_thread::get_id();
    j.seen = j.id * 2;
  });
  r.Start();
  for (int i = 1; i <= 3; ++i) r.Push(MakeJob(i));
  for (int i = 1; i <= 3; ++i) {
    JobPtr j = r.output_queue().pop();
    EXPECT_EQ(j->id, i);
    EXPECT_EQ(j->seen, i * 2);
  }
  r.Stop();
  EXPECT_NE(worker, std::this_thread::get_id());
  EXPECT_FALSE(r.is_started());
}

TEST(TaskRunner, StopReturnsPromptlyWhenBlockedAndAfterTheJobWhenBusy) {
  Watchdog dog;
  Runner idle;
  idle.SetCallback([](Job&) {});
  idle.Start();
  std::this_thread::sleep_for(10ms);
  EXPECT_TRUE(kelo::test::EndedWithin(kelo::test::TimeOf([&] { idle.Stop(); }), kelo::test::kOverrun));

  Runner busy;
  std::atomic<bool> entered{false}, finished{false};
  busy.SetCallback([&](Job&) {
    entered = true;
    std::this_thread::sleep_for(100ms);
    finished = true;
  });
  busy.Start();
  busy.Push(MakeJob(1));
  busy.Push(MakeJob(2));
  while (!entered) std::this_thread::yield();
  busy.Stop();
  EXPECT_TRUE(finished);
  // Nothing of the old run survives a stop.
  EXPECT_EQ(busy.input_queue().size(), 0u);
  EXPECT_EQ(busy.output_queue().size(), 0u);
}

TEST(TaskRunner, StopOnANeverStartedRunnerLeavesNothing) {
  Runner r;
  r.Push(MakeJob(1));
  r.Stop();
  EXPECT_EQ(r.input_queue().size(), 0u);
  EXPECT_FALSE(r.must_stop());
}

TEST(TaskRunner, RestartGivesAFreshWorkerAndKeepsTheCapacity) {
  Watchdog dog;
  Runner r;
  r.SetCapacity(1);
  r.SetCallback([](Job& j) { j.seen = 1; });
  r.Start();
  r.Stop();
  r.Start();
  EXPECT_FALSE(r.must_stop());
  r.Push(MakeJob(7));
  EXPECT_EQ(r.output_queue().pop()->seen, 1);
  EXPECT_EQ(r.capacity(), 1);
}

// A job whose callback throws still comes back, so a caller waiting for it does not hang.
TEST(TaskRunner, FailingJobStillComesBack) {
  Watchdog dog;
  Runner r;
  r.SetCallback([](Job& j) {
    if (j.id == 1) throw std::runtime_error("boom");
    j.seen = 1;
  });
  r.Start();
  r.Push(MakeJob(1));
  r.Push(MakeJob(2));
  EXPECT_EQ(r.output_queue().pop()->id, 1);
  JobPtr second = r.output_queue().pop();
  EXPECT_EQ(second->id, 2);
  EXPECT_EQ(second->seen, 1);
}

}  // namespace
