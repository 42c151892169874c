// Helpers for tests that drive the stand-in AI library: its call trace, tagged frames, bundles
// and a watchdog for tests that block.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>
#include <vivazur_test.h>

namespace kelo::test {

// The stand-in records calls only when asked: every test that reads the trace includes this header,
// so its process turns recording on as it starts.
inline const bool kCallTraceOn = [] {
  VKAITEST_SetTraceEnabled(1);
  return true;
}();

struct Call {
  std::string name;
  std::string args;
  uint64_t thread = 0;
};

inline std::vector<Call> ReadTrace() {
  std::vector<Call> out;
  int n = VKAITEST_TraceCount();
  char name[256], args[4096];
  for (int i = 0; i < n; ++i) {
    Call c;
    if (!VKAITEST_TraceGet(i, name, sizeof name, args, sizeof args, &c.thread)) break;
    c.name = name;
    c.args = args;
    out.push_back(std::move(c));
  }
  return out;
}

// "Name(args)" with a leading handle argument dropped, for the calls whose name starts with
// one of the prefixes.
inline std::vector<std::string> CallsLike(const std::vector<std::string>& prefixes,
                                          const std::vector<Call>& trace = ReadTrace()) {
  std::vector<std::string> out;
  for (const Call& c : trace) {
    bool match = false;
    for (const auto& p : prefixes) match = match || c.name.rfind(p, 0) == 0;
    if (!match) continue;
    std::string args = c.args;
    if (!args.empty() && args[0] == 'h') {
      size_t comma = args.find(',');
      args = comma == std::string::npos ? "" : args.substr(comma + 1);
    }
    out.push_back(c.name + "(" + args + ")");
  }
  return out;
}

inline int CountCalls(const std::string& name, const std::vector<Call>& trace = ReadTrace()) {
  int n = 0;
  for (const Call& c : trace) n += c.name == name;
  return n;
}

// Aborts the test process when a test blocks longer than its limit.
class Watchdog {
 public:
  explicit Watchdog(std::chrono::milliseconds limit = std::chrono::seconds(20))
      : thread_([this, limit] {
          std::unique_lock<std::mutex> lock(mutex_);
          if (!cond_.wait_for(lock, limit, [this] { return done_; })) {
            std::fprintf(stderr, "watchdog: test blocked for more than %lld ms\n",
                         static_cast<long long>(limit.count()));
            std::abort();
          }
        }) {}
  ~Watchdog() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    cond_.notify_all();
    thread_.join();
  }

 private:
  std::mutex mutex_;
  std::condition_variable cond_;
  bool done_ = false;
  std::thread thread_;
};

// An RGBA frame whose first four bytes carry its tag, little-endian.
struct TaggedImage {
  int width = 8, height = 4;
  std::vector<uint8_t> pixels;
  explicit TaggedImage(uint32_t tag = 0) : pixels(size_t(width) * height * 4, 0) { SetTag(tag); }
  void SetTag(uint32_t tag) {
    for (int i = 0; i < 4; ++i) pixels[size_t(i)] = uint8_t(tag >> (8 * i));
  }
};

inline std::vector<uint8_t> Bytes(const nlohmann::json& j) {
  std::string s = j.dump();
  return std::vector<uint8_t>(s.begin(), s.end());
}

// A bundle of `count` frames tagged 0..count-1 whose first face, hand and human have the tag in
// rect[0]; `skin` adds a 1x1 skin mask holding the tag.
inline nlohmann::json TaggedBundle(const char* kind, int count, bool skin = false) {
  nlohmann::json frames = nlohmann::json::array();
  for (int t = 0; t < count; ++t) {
    nlohmann::json rect = {float(t), 1.0f, 2.0f, 3.0f};
    nlohmann::json f = {{"tag", t},
                        {"faces", {{{"rect", rect}, {"score", 0.5}, {"track_id", t}}}},
                        {"hands", {{{"rect", rect}, {"score", 0.5}, {"gesture", 2}}}},
                        {"humans", {{{"rect", rect}, {"track_id", t}}}}};
    if (skin) f["skin"] = {{"width", 1}, {"height", 1}, {"data", {float(t)}}};
    frames.push_back(f);
  }
  return {{"kind", kind}, {"frames", frames}};
}

}  // namespace kelo::test
