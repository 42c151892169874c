// What the physics tests share: the two standard streams captured at the file descriptors, a
// clock the test moves by hand, and the fixture texts.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "modules/physics/engine/mmd_physics.h"
#include "modules/physics/engine/physics_clock.h"

namespace kelo::test {

// Everything written to fds 1 and 2 while in scope (printf, puts and streams alike).
class StdCapture {
 public:
  StdCapture() {
    std::fflush(nullptr);
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
  }
  ~StdCapture() {
    if (!taken_) Take();
  }
  StdCapture(const StdCapture&) = delete;
  StdCapture& operator=(const StdCapture&) = delete;

  // Ends the capture; out() and err() then hold what was written.
  void Take() {
    std::cout.flush();
    std::fflush(nullptr);
    out_ = ::testing::internal::GetCapturedStdout();
    err_ = ::testing::internal::GetCapturedStderr();
    taken_ = true;
  }
  const std::string& out() {
    if (!taken_) Take();
    return out_;
  }
  const std::string& err() {
    if (!taken_) Take();
    return err_;
  }

 private:
  bool taken_ = false;
  std::string out_, err_;
};

// The physics clock while a test runs: it stands still until the test moves it.
class ManualClock {
 public:
  ManualClock() {
    now_ = 1000000;
    physics::SetClockSource(&Now);
  }
  ~ManualClock() { physics::SetClockSource(nullptr); }
  ManualClock(const ManualClock&) = delete;
  ManualClock& operator=(const ManualClock&) = delete;

  void Advance(uint64_t microseconds) { now_ += microseconds; }

 private:
  static uint64_t Now() { return now_; }
  static inline uint64_t now_ = 0;
};

// A text of tests/fixtures/physics/.
inline std::string Fixture(const std::string& name) {
  std::ifstream in(std::string(KELO_FIXTURES_DIR) + "/physics/" + name);
  EXPECT_TRUE(in) << name;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A text as a script string literal.
inline std::string JsString(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '\n') {
      out += "\\n";
    } else {
      if (c == '"' || c == '\\') out += '\\';
      out += c;
    }
  }
  return out + "\"";
}

// A world and a rigid-body manager of the test's own, made without a word on the console.
class ManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StdCapture quiet;
    world = std::make_shared<BulletPhysics>();
    manager = std::make_unique<MMDPhysics>(world);
  }

  std::shared_ptr<BulletPhysics> world;
  std::unique_ptr<MMDPhysics> manager;
};

}  // namespace kelo::test
