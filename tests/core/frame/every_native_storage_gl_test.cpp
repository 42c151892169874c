// Whatever an item hands the library's natives, the process holds at most the item's limits and a
// little more, each call ends within the item's time budget and a second, and once the item goes
// the process is back where it was. The natives are found at run time (every one the item's globals
// reach), so one added later is swept too. The values are what an item makes cheaply, each far past
// what a native may walk or copy within a budget: lists of a million and of four million numbers,
// as many references to one 1 MiB string or to one list of a million numbers, an object of a million
// own keys, a list sparse to ten million, the longest string and the largest typed array the engine
// makes, a proxy whose traps answer a million keys and elements, nesting far past the depth limit,
// and small and large numbers. Each is handed in every argument position (all of a call's
// arguments, after a number, after a file name), and a call the native takes is made again, keeping
// its results. One item per shard makes each value once and calls every native of its shard with
// it. Its own test program, so that the memory it reads is this test's.
#include <chrono>
#include <cstdint>
#include <functional>
#include <utility>
#include <string>
#include <vector>

#include "support/solid_png.h"
#include "tests/core/frame/every_native_sweep.h"

namespace kelo::test {
namespace {

using namespace every_native_sweep;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizer trees look for faults: every value, a native in four, each call taken made once more.
constexpr int kNativeStride = 4;
constexpr int kRepeats = 2;
#else
constexpr int kNativeStride = 1;
constexpr int kRepeats = 4;
#endif

// The sweeping item, after `var REPEATS = n;`. make() makes value `kind` (dropping the last), and
// probe() calls the native named by `native` with each argument list of it from list `at` on, each
// call it takes REPEATS times in all, keeping every result; `at` tells how far it came, so a call
// the budget stopped is passed over in the next frame. forget() lets the results go. `started`
// counts the frames it ran in. With `answer` set, its Preprocess answers the frame with the value,
// as its GetParam always does for "value".
constexpr char kSweep[] = R"JS(
var keep = [], made = null, mib = null;
function oneMiB() { return mib || (mib = 'm'.repeat(1 << 20)); }
// n elements, each v, copied by the engine's own concat in doublings.
function filled(n, v) {
  var a = [v];
  while (a.length < n) a = a.concat(a.length * 2 <= n ? a : a.slice(0, n - a.length));
  return a;
}
var KINDS = [
  function () { return 16; },
  function () { return 1 << 24; },
  function () { return filled(1e6, 0); },
  function () { return filled(1 << 22, 0); },
  function () { var a = []; a[1e7 - 1] = 0; return a; },
  function () { return filled(1e6, oneMiB()); },
  function () { return filled(1 << 22, oneMiB()); },
  function () { return filled(1e6, filled(1e6, 0)); },
  function () { var o = {}, s = oneMiB(); for (var i = 0; i < 1e6; i++) o['k' + i] = s; return o; },
  function () { var o = {}, a = filled(16384, 0); for (var i = 0; i < 4096; i++) o['arrfloat_' + i] = a; return o; },
  function () { return 'x'.repeat(16 << 20); },
  function () { return new Float32Array(4 << 20); },
  function () {
    var keys = Object.keys(filled(1e6, 0)), s = oneMiB();
    return new Proxy({}, {
      get: function (t, k) { return k === 'length' ? 1e6 : s; },
      has: function () { return true; },
      ownKeys: function () { return keys; },
      getOwnPropertyDescriptor: function () {
        return { value: s, writable: true, enumerable: true, configurable: true };
      }
    });
  },
  function () { var a = 0; for (var i = 0; i < 1e5; i++) a = [a]; return a; }
];
function lists(v) { return [[v, v, v, v, v, v, v, v], [2, v, v, v, v, v, v, v], ['big.png', v, v, v, v, v, v, v]]; }
({
  native: '', kind: 0, at: 0, task: '', started: 0, answer: 0, slowest: 0, slowestAt: -1,
  SetParam: function (n, v) { this[n] = v; },
  GetParam: function (n) { return n === 'value' ? made : n === 'lists' ? String(lists(0).length) : String(this[n]); },
  Preprocess: function () { if (this.answer) return made; },
  make: function () { made = null; keep = []; made = KINDS[this.kind](); },
  forget: function () { this.started++; keep = []; this.slowest = 0; this.slowestAt = -1; },
  probe: function () {
    this.started++;
    var t = resolveNative(this.native), all = lists(made);
    for (; this.at < all.length; this.at++) {
      for (var r = 0; r < REPEATS; r++) {
        var start = Date.now(), taken = true;
        try { keep.push(callNative(t, all[this.at])); } catch (e) { taken = false; }
        var took = Date.now() - start;
        if (took > this.slowest) { this.slowest = took; this.slowestAt = this.at; }
        if (!taken) break;
      }
    }
  },
  RenderNonFace: function () { if (this.task) this[this.task](); }
})
)JS";
constexpr int kKinds = 14;
constexpr const char* kKindNames[kKinds] = {"16",
                                            "2^24",
                                            "a list of 10^6 numbers",
                                            "a list of 2^22 numbers",
                                            "a list sparse to 10^7",
                                            "10^6 references to a 1 MiB string",
                                            "2^22 references to a 1 MiB string",
                                            "10^6 references to a list of 10^6 numbers",
                                            "an object of 10^6 own keys, each a 1 MiB string",
                                            "4,096 array uniforms, each a list of 16,384 numbers",
                                            "a string of 16 MiB",
                                            "a Float32Array of 16 MiB",
                                            "a proxy of 10^6 keys and elements, each a 1 MiB string",
                                            "lists nested 10^5 deep"};

class EveryNativeStorage : public Fixture {
 protected:
  // The sweeping item with value `kind` made, set up under the untimed budget.
  int SweepingItem(int kind) {
    const ScopedScriptBudget untimed(kRoomyBudget);
    const int item = CreateItem(entries_);
    if (item <= 0) return item;
    Run(item, "kind", kind);
    Run(item, "task", "make");
    RenderRgba(input_, kW, kH, {item});
    return item;
  }
  static void Run(int item, const char* name, const char* value) { vkItemSetParams(item, name, value); }
  static void Run(int item, const char* name, int value) { vkItemSetParamd(item, name, value); }

  const PackageEntries entries_ = {{"script.js", std::string(kListNativesScript) + kCallNativeScript +
                                                     "var REPEATS = " + std::to_string(kRepeats) + ";\n" + kSweep},
                                   {"big.png", SolidPng(2048, 2048, 0xff2080c0)},
                                   {"loadconfig.json", "{\"preload_image\": 0}"}};
};

TEST_P(EveryNativeStorage, NoNativeTakesTheProcessPastTheItemsLimits) {
  ASSERT_TRUE(NextItemIsRight());
  const std::vector<std::string> natives = ShardNatives(kNativeStride);
  const uint64_t before = ProcessMemoryInUse();
  for (int kind = 0; kind < kKinds; ++kind) {
    SCOPED_TRACE(kKindNames[kind]);
    int item = SweepingItem(kind);
    ASSERT_GT(item, 0);
    const int lists = std::stoi(ItemText(item, "lists"));
    for (const std::string& native : natives) {
      SCOPED_TRACE(native);
      Run(item, "native", native.c_str());
      Run(item, "at", 0);
      Run(item, "task", "probe");
      const ScopedScriptBudget sweep(kBudget);
      const Stopwatch calls;
      // A frame for the lists, and one more after each call the budget stopped.
      for (int at = 0; at < lists;) {
        const int started = std::stoi(ItemText(item, "started"));
        EXPECT_TRUE(EndedWithin(Frame(item, native + ", " + kKindNames[kind]), kFrameBound))
            << "list " << at;
        const uint64_t now = ProcessMemoryInUse();
        EXPECT_LT(now, before + kAllowed) << (now - before) / kMiB << " MiB more, list " << at;
        if (std::stoi(ItemText(item, "started")) == started) break;  // the native left the item unable to draw
        at = std::stoi(ItemText(item, "at"));
        if (at < lists) Run(item, "at", ++at);  // the call of list `at` was stopped
      }
      // The slowest call the item timed, within the frames timed here.
      EXPECT_TRUE(EndedWithin(calls.Read().Part(std::chrono::milliseconds(std::stoi(ItemText(item, "slowest")))),
                              kCallBound))
          << "list " << ItemText(item, "slowestAt");
      Run(item, "task", "forget");
      const int started = std::stoi(ItemText(item, "started"));
      RenderRgba(input_, kW, kH, {item});
      if (std::stoi(ItemText(item, "started")) == started) {
        // A fresh item, with the value made again, goes on with the next native.
        vkDestroyItem(item);
        item = SweepingItem(kind);
        ASSERT_GT(item, 0);
      }
    }
    // The library reads the value as the item's answer: the frame's pass keys, and each kind of
    // parameter a host asks for.
    {
      const ScopedScriptBudget sweep(kBudget);
      Run(item, "task", "");
      Run(item, "answer", 1);
      EXPECT_TRUE(EndedWithin(Frame(item, std::string("Preprocess, ") + kKindNames[kind]), kFrameBound))
          << "Preprocess";
      std::vector<float> floats(64);
      std::vector<double> doubles(64);
      std::vector<unsigned char> bytes(64);
      std::string text(64, '\0');
      const std::pair<const char*, std::function<void()>> asks[] = {
          {"vkItemGetParamd", [&] { vkItemGetParamd(item, "value"); }},
          {"vkItemGetParams", [&] { vkItemGetParams(item, "value", text.data(), int(text.size())); }},
          {"vkItemGetParamfv", [&] { vkItemGetParamfv(item, "value", floats.data(), int(floats.size())); }},
          {"vkItemGetParamdv", [&] { vkItemGetParamdv(item, "value", doubles.data(), int(doubles.size())); }},
          {"vkItemGetParamu8v", [&] { vkItemGetParamu8v(item, "value", bytes.data(), int(bytes.size())); }},
      };
      for (const auto& [ask, call] : asks) {
        EXPECT_TRUE(EndedWithin(TimeOf(call), kCallBound)) << ask;
        const uint64_t now = ProcessMemoryInUse();
        EXPECT_LT(now, before + kAllowed) << (now - before) / kMiB << " MiB more, " << ask;
      }
      Run(item, "answer", 0);
    }
    vkDestroyItem(item);
    EXPECT_TRUE(NextItemIsRight());
    // The library keeps nothing of what it made for the item once the item is gone.
    const uint64_t after = ProcessMemoryInUse();
    EXPECT_LT(after, before + kKeptAfter) << (after - before) / kMiB << " MiB more";
  }
  PrintFigures("");
}

INSTANTIATE_TEST_SUITE_P(Shards, EveryNativeStorage, ::testing::Range(0, kShards));

}  // namespace
}  // namespace kelo::test
