// Checks that an export waits while a frame holds the global mutex: it is called on another
// thread while the mutex is held and must finish only once it is given up.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>

#include "core/kelo_context.h"

namespace kelo::test {

inline void ExpectWaitsForTheFrame(const char* name, const std::function<void()>& call) {
  SCOPED_TRACE(name);
  std::unique_lock<std::mutex> frame(g_context.GetGMutex());
  std::atomic<bool> done{false};
  std::thread host([&] {
    call();
    done = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_FALSE(done.load());
  frame.unlock();
  host.join();
  EXPECT_TRUE(done.load());
}

}  // namespace kelo::test
