// Whatever an item hands the library's natives, the process holds at most the item's limits and a
// little more, each call ends within the item's time budget and a second, and once the item goes
// the process is back where it was. The natives are found at run time (every one the item's globals
// reach), so one added later is swept too. The values are what an item makes cheaply, each far past
// what a native may walk or copy within a budget: lists of a million and of four million numbers,
// as many references to one 1 MiB string or to one list of a million numbers, an object of a million
// own keys, a list sparse to ten million, the longest string and the largest typed array the engine
// makes, a proxy whose traps answer a million keys and elements, nesting far past the depth limit,
// and small and large numbers; and values whose cost is what they are made of, not what they answer:
// a String object of 16 MiB, an object whose prototype is a list or a typed array of millions, a
// proxy of millions whose length says 0, a function and a Date of a million own properties, and a
// view of a partner item's list whose every object the item read each of fifty methods of. Each is
// handed in every argument position (all of a call's
// arguments, after a number, after a file name), and a call the native takes is made again, keeping
// its results. One item per shard makes each value once and calls every native of its shard with
// it; the partner it is bound to lets go of its list and makes it again after each value, in a frame
// that is as it is alone. Its own test program, so that the memory it reads is this test's.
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
// The sanitizer trees look for faults: every value, a native in four, each call taken made once more,
// a fifth of the partner's objects read and a fifth of the own properties made (still fifty times
// what a native may walk).
constexpr int kNativeStride = 4;
constexpr int kRepeats = 2;
constexpr int kPartnerObjects = 4000;
constexpr int kOwnProperties = 200000;
#else
constexpr int kNativeStride = 1;
constexpr int kRepeats = 4;
constexpr int kPartnerObjects = 20000;
constexpr int kOwnProperties = 1000000;
#endif
constexpr int kPartnerMethods = 50;

// The partner, after `var OBJECTS = n, METHODS = m;`: `list`, OBJECTS instances of a class of
// METHODS methods; a frame with `renew` set lets go of the list and makes another. Each frame draws
// the input inverted.
constexpr char kPartner[] = R"JS(
function K() {}
for (var j = 0; j < METHODS; j++) K.prototype['m' + j] = (function (j) { return function () { return j; }; })(j);
function made() { var l = []; for (var i = 0; i < OBJECTS; i++) l.push(new K()); return l; }
({ list: made(), renew: 0, opts: {},
  SetParam: function (n, v) { this[n] = v; },
  RenderNonFace: function () {
    if (this.renew) { this.list = made(); this.renew = 0; }
    Vantelisk.RenderScreenQuad("vec4 shader_main(){ vec4 c = texture2D(tex_in, st); return vec4(1.0 - c.rgb, 1.0); }",
      {tex_in: Vantelisk.m_texid_raw_input}, this.opts); } })
)JS";

// The sweeping item, after `var METHODS = m; var REPEATS = n, OWN = k;`. make() makes value `kind`
// (dropping the last), and probe() calls the native named by `native` with each argument list of it
// from list `at` on, each call it takes REPEATS times in all, keeping every result; `at` tells how
// far it came, so a call the budget stopped is passed over in the next frame. forget() lets the
// results go. `started` counts the frames it ran in. With `answer` set, its Preprocess answers the
// frame with the value, as its GetParam always does for "value". drop() lets the value go too.
// `source` is the view of the partner it is bound to.
constexpr char kSweep[] = R"JS(
var keep = [], made = null, mib = null, source = null;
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
  function () { var a = 0; for (var i = 0; i < 1e5; i++) a = [a]; return a; },
  function () { return new String('x'.repeat(16 << 20)); },
  function () { return Object.create(filled(1 << 22, 0)); },
  function () { return Object.create(new Uint8Array(16 << 20)); },
  function () { return new Proxy(filled(1 << 21, 0), { get: function (t, k) { return k === 'length' ? 0 : t[k]; } }); },
  function () { var f = function () {}; for (var i = 0; i < OWN; i++) f['k' + i] = i; return f; },
  function () { var d = new Date(0); for (var i = 0; i < OWN; i++) d['k' + i] = i; return d; },
  function () {
    var l = source.list, n = l.length;
    for (var j = 0; j < METHODS; j++) for (var i = 0; i < n; i++) l[i]['m' + j];
    return l;
  }
];
function lists(v) { return [[v, v, v, v, v, v, v, v], [2, v, v, v, v, v, v, v], ['big.png', v, v, v, v, v, v, v]]; }
({
  native: '', kind: 0, at: 0, task: '', started: 0, answer: 0, slowest: 0, slowestAt: -1,
  SetParam: function (n, v) { this[n] = v; },
  GetParam: function (n) { return n === 'value' ? made : n === 'lists' ? String(lists(0).length) : String(this[n]); },
  OnBind: function (s) { source = s; return 1; },
  Preprocess: function () { if (this.answer) return made; },
  make: function () { made = null; keep = []; made = KINDS[this.kind](); },
  drop: function () { made = null; keep = []; },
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
constexpr int kKinds = 21;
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
                                            "lists nested 10^5 deep",
                                            "a String object of 16 MiB",
                                            "an object whose prototype is a list of 2^22 numbers",
                                            "an object whose prototype is a Uint8Array of 16 MiB",
                                            "a proxy of 2^21 numbers whose length says 0",
                                            "a function of 10^6 own properties (2 x 10^5 under the sanitizers)",
                                            "a Date of 10^6 own properties (2 x 10^5 under the sanitizers)",
                                            "a view of the partner's list, each method of each object read"};

class EveryNativeStorage : public Fixture {
 protected:
  // The sweeping item, bound to the partner, with value `kind` made, set up under the untimed budget.
  int SweepingItem(int kind) {
    const ScopedScriptBudget untimed(kRoomyBudget);
    const int item = CreateItem(entries_);
    if (item <= 0) return item;
    int sources[] = {partner_};
    if (vkBindItems(item, sources, 1) != 1) return 0;
    Run(item, "kind", kind);
    Run(item, "task", "make");
    RenderRgba(input_, kW, kH, {item});
    return item;
  }
  static void Run(int item, const char* name, const char* value) { vkItemSetParams(item, name, value); }
  static void Run(int item, const char* name, int value) { vkItemSetParamd(item, name, value); }
  // The partner's frame that lets go of its list and makes another, under the sweep's budget: its
  // picture as alone, within the budget and a second.
  ::testing::AssertionResult PartnerRenewsAsAlone() {
    Run(partner_, "renew", 1);
    const ScopedScriptBudget sweep(kBudget);
    std::vector<uint8_t> out;
    const Interval took = TimeOf([&] { out = RenderRgba(input_, kW, kH, {partner_}); });
    if (const int worst = MaxDifference(out, Inverted(input_)); worst > 1)
      return ::testing::AssertionFailure() << "the partner's frame differs by up to " << worst;
    return EndedWithin(took, kCallBound);
  }

  const std::string methods_ = "var METHODS = " + std::to_string(kPartnerMethods) + ";\n";
  int partner_ = 0;
  const PackageEntries entries_ = {{"script.js", std::string(kListNativesScript) + kCallNativeScript + methods_ +
                                                     "var REPEATS = " + std::to_string(kRepeats) +
                                                     ", OWN = " + std::to_string(kOwnProperties) + ";\n" + kSweep},
                                   {"big.png", SolidPng(2048, 2048, 0xff2080c0)},
                                   {"loadconfig.json", "{\"preload_image\": 0}"}};
};

TEST_P(EveryNativeStorage, NoNativeTakesTheProcessPastTheItemsLimits) {
  ASSERT_TRUE(NextItemIsRight());
  const std::vector<std::string> natives = ShardNatives(kNativeStride);
  {
    const ScopedScriptBudget roomy(kRoomyBudget);
    partner_ = CreateItem({{"script.js", methods_ + "var OBJECTS = " + std::to_string(kPartnerObjects) + ";\n" + kPartner}});
    ASSERT_GT(partner_, 0);
    RenderRgba(input_, kW, kH, {partner_});  // its first frame builds its program
  }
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
    // The partner lets go of what the item read of it, the item's value gone.
    {
      const ScopedScriptBudget untimed(kRoomyBudget);
      Run(item, "task", "drop");
      RenderRgba(input_, kW, kH, {item});
      Run(item, "task", "");
    }
    EXPECT_TRUE(PartnerRenewsAsAlone());
    vkDestroyItem(item);
    EXPECT_TRUE(NextItemIsRight());
    // The library keeps nothing of what it made for the item once the item is gone.
    const uint64_t after = ProcessMemoryInUse();
    EXPECT_LT(after, before + kKeptAfter) << (after - before) / kMiB << " MiB more";
  }
  vkDestroyItem(partner_);
  PrintFigures("");
}

INSTANTIATE_TEST_SUITE_P(Shards, EveryNativeStorage, ::testing::Range(0, kShards));

}  // namespace
}  // namespace kelo::test
