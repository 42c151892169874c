// The fixture of the sweeps that hand every native an item's values, each value by one item that
// calls the natives of its shard: the natives as the item's globals reach them at run time, the
// bounds the verdicts read (the host's memory within the item's limits and a little more while it
// lives and back once it goes, every frame within the budget and a second), and the timing of the
// shard's frames. What is made does not depend on the kind of GL context: one is enough. The
// natives are swept in shards, each its own test run, that run side by side.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "script/script_budget.h"
#include "support/gl_test.h"
#include "support/promised_bounds.h"
#include "support/script_natives.h"
#include "support/thread_stack.h"
#include "tests/core/frame/isolation_fixture.h"
#include "utils/count_limits.h"
#include "utils/log.h"

namespace kelo::test::every_native_sweep {

inline constexpr uint64_t kMiB = uint64_t{1} << 20;
// What the process may hold above what it held before the item: the item's script and GL storage,
// and 200 MB.
inline constexpr uint64_t kAllowed = kMaxRealmScriptBytes + kMaxItemGLBytes + 200'000'000;
// A short budget for the sweep: a native that takes long is stopped within a few of its calls.
inline constexpr std::chrono::milliseconds kBudget{250};
inline constexpr TimeBound kCallBound = PromisedBound(kBudget);
// A frame's own work beside its calls, which a busy machine stretches as it does the overrun.
inline constexpr TimeBound kFrameWork{std::chrono::milliseconds(0), std::chrono::milliseconds(500 * kTreeFactor)};
inline constexpr TimeBound kFrameBound = kBudget + kCallBound + kFrameWork;
// What the allocator and the driver may keep once the item is gone.
inline constexpr uint64_t kKeptAfter = 100'000'000;
inline constexpr int kShards = 6;

class Fixture : public GLTestBase, public ::testing::WithParamInterface<int> {
 protected:
  Fixture() : GLTestBase(GLVariant::Compat33) {}
  void SetUp() override {
    GLTestBase::SetUp();
    SetUpLibraryOnThisContext();
    level_ = Log::Instance()->GetLogLevel();
  }
  void TearDown() override {
    Log::Instance()->SetLogLevel(level_);
    ReleaseLibraryGL();
    GLTestBase::TearDown();
  }
  static constexpr int kW = 48, kH = 32;

  // A frame of an item made now that inverts its input is right.
  // Under the untimed budget: the item's first frame builds its program, whatever the sweep's budget.
  ::testing::AssertionResult NextItemIsRight() {
    const ScopedScriptBudget untimed(kRoomyBudget);
    const int item = CreateItem({{"script.js", InvertingScript()}});
    const int worst = MaxDifference(RenderRgba(input_, kW, kH, {item}), Inverted(input_));
    vkDestroyItem(item);
    if (item > 0 && worst <= 1) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "item " << item << ", its frame differs by up to " << worst;
  }

  // This shard's natives, every `stride`-th of those the shards share, as an item finds them
  // (listNatives() as a GetParam answer: set-up, never cut short by the sweep's budget). The
  // natives' own lines are left out from here on: the sweep makes them by the thousand.
  std::vector<std::string> ShardNatives(int stride) {
    std::vector<std::string> all;
    {
      const ScopedScriptBudget roomy(kRoomyBudget);
      const int item = CreateItem(
          {{"script.js", std::string(kListNativesScript) + "({ GetParam: function () { return listNatives(); } })"}});
      all = SplitLines(ItemText(item, "natives"));
      vkDestroyItem(item);
    }
    EXPECT_GT(all.size(), 400u);
    std::vector<std::string> mine;
    for (size_t n = size_t(GetParam() * stride); n < all.size(); n += size_t(kShards * stride)) mine.push_back(all[n]);
    Log::Instance()->SetLogLevel(6);
    return mine;
  }

  // A frame of the item, timed, the shard's slowest kept with `at` (what it swept).
  Interval Frame(int item, const std::string& at) {
    const Interval took = TimeOf([&] { RenderRgba(input_, kW, kH, {item}); });
    if (took.wall > slowest_.wall) {
      slowest_ = took;
      slowest_at_ = at;
    }
    return took;
  }

  // The shard's slowest frame, with its bound: how far within it the sweep ran here.
  void PrintFigures(const std::string& before) const {
    const auto ms = [](std::chrono::nanoseconds d) { return std::chrono::round<std::chrono::milliseconds>(d).count(); };
    std::printf("[ figures  ] %sslowest frame %lld ms (%lld ms of it waiting for a core), bound %s: %s\n",
                before.c_str(), static_cast<long long>(ms(slowest_.wall)), static_cast<long long>(ms(slowest_.waited)),
                ::testing::PrintToString(kFrameBound).c_str(), slowest_at_.c_str());
  }

  const std::vector<uint8_t> input_ = Gradient(kW, kH);

 private:
  int level_ = 0;
  Interval slowest_;
  std::string slowest_at_;
};

}  // namespace kelo::test::every_native_sweep
