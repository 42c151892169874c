#include "common/tasks/internal_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <algorithm>
#include <stdexcept>
#include <thread>

#include <spdlog/sinks/ringbuffer_sink.h>

#include "utils/log.h"

namespace {

using kelo::InternalThread;

// Counts its runs and loops until told to stop.
class Worker : public InternalThread {
 public:
  ~Worker() override { StopInternalThread(); }
  void WaitRunning() {
    while (!running_.load()) std::this_thread::yield();
  }
  std::atomic<int> runs{0};
  std::atomic<bool> sawStopFalse{false};

 protected:
  void InternalThreadEntry() override {
    ++runs;
    sawStopFalse = !must_stop();
    running_ = true;
    while (!must_stop()) std::this_thread::sleep_for(std::chrono::microseconds(50));
    running_ = false;
  }

 private:
  std::atomic<bool> running_{false};
};

class Thrower : public InternalThread {
 public:
  ~Thrower() override { StopInternalThread(); }
  std::atomic<bool> threw{false};

 protected:
  void InternalThreadEntry() override {
    threw = true;
    throw std::runtime_error("boom in worker");
  }
};

// Captures what the library's logger writes.
class LogCapture {
 public:
  LogCapture() : sink_(std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(64)) {
    kelo::Log::Instance()->Current()->sinks().push_back(sink_);
  }
  ~LogCapture() {
    auto& sinks = kelo::Log::Instance()->Current()->sinks();
    sinks.erase(std::remove(sinks.begin(), sinks.end(), sink_), sinks.end());
  }
  std::string Text() {
    std::string all;
    for (const std::string& line : sink_->last_formatted()) all += line;
    return all;
  }

 private:
  std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> sink_;
};

TEST(InternalThread, StopWithoutStartDoesNothing) {
  Worker w;
  w.StopInternalThread();
  EXPECT_FALSE(w.is_started());
  EXPECT_FALSE(w.must_stop());
}

TEST(InternalThread, StartStopRestart) {
  Worker w;
  w.StartInternalThread();
  w.WaitRunning();
  EXPECT_TRUE(w.is_started());
  EXPECT_FALSE(w.must_stop());
  w.StopInternalThread();
  EXPECT_FALSE(w.is_started());
  EXPECT_TRUE(w.must_stop());
  w.StopInternalThread();  // a second stop does nothing

  w.StartInternalThread();
  w.WaitRunning();
  EXPECT_TRUE(w.sawStopFalse) << "a fresh thread sees must_stop false";
  EXPECT_EQ(w.runs, 2);
  w.StopInternalThread();
}

TEST(InternalThread, StartWhileRunningKeepsTheRunningThread) {
  LogCapture log;
  Worker w;
  w.StartInternalThread();
  w.WaitRunning();
  w.StartInternalThread();
  EXPECT_NE(log.Text().find("Threads is started"), std::string::npos);
  EXPECT_TRUE(w.is_started());
  w.StopInternalThread();
  EXPECT_EQ(w.runs, 1);
}

TEST(InternalThread, DestroyingARunningThreadJoinsIt) {
  auto w = std::make_unique<Worker>();
  w->StartInternalThread();
  w->WaitRunning();
  w.reset();  // must return: the destructor stops and joins
  SUCCEED();
}

TEST(InternalThread, ExceptionInsideTheThreadIsReported) {
  LogCapture log;
  Thrower t;
  t.StartInternalThread();
  t.StopInternalThread();  // joins: the entry has ended by now
  EXPECT_TRUE(t.threw);
  EXPECT_FALSE(t.is_started());
  const std::string text = log.Text();
  EXPECT_NE(text.find("Thread exception: boom in worker"), std::string::npos) << text;
  // The object is still usable.
  t.threw = false;
  t.StartInternalThread();
  t.StopInternalThread();
  EXPECT_TRUE(t.threw);
}

}  // namespace
