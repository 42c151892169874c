// Whatever an item's script asks of the library's natives, the process holds at most the item's
// limits and a little more, and each call ends within the item's time budget and a second. The
// natives are found at run time (every one the item's globals reach), so one added later is swept
// too. Each is given, a frame a shape, arguments of every shape from the largest sizes down; the
// largest of each shape it takes without an error (no script error, no warning or error logged) is
// called again and again over a few more frames by a fresh item that keeps every result, methods
// each time on a new instance of their class. Then the item goes, the library keeps nothing of
// what it made for it, and the next item's frame is right. Its own test program, so that the
// memory it reads is this test's.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "script/script_budget.h"
#include "support/promised_bounds.h"
#include "support/script_natives.h"
#include "support/solid_png.h"
#include "support/thread_stack.h"
#include "support/gl_test.h"
#include "tests/core/frame/isolation_fixture.h"
#include "tests/core/log_capture.h"
#include "utils/count_limits.h"
#include "utils/log.h"

namespace kelo::test {
namespace {

constexpr uint64_t kMiB = uint64_t{1} << 20;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizer trees look for faults, not for figures: every native is still swept with every
// shape, with fewer calls and smaller lists, and what the process holds is not read.
constexpr int kRepeatFrames = 1;
constexpr int kCallsPerFrame = 12;
constexpr bool kReadMemory = false;
constexpr char kLongestList[] = "1 << 16";
#else
constexpr int kRepeatFrames = 2;
constexpr int kCallsPerFrame = 500;
constexpr bool kReadMemory = true;
constexpr char kLongestList[] = "1 << 20";
#endif

// What the process may hold above what it held before the first item: the item's script and GL
// storage, and 200 MB.
constexpr uint64_t kAllowed = kMaxRealmScriptBytes + kMaxItemGLBytes + 200'000'000;
// A short budget for the sweep: a native that takes long is called as often as it fits.
constexpr std::chrono::milliseconds kBudget{250};
constexpr TimeBound kCallBound = PromisedBound(kBudget);
// A frame's own work beside its calls, which a busy machine stretches as it does the overrun.
constexpr TimeBound kFrameWork{std::chrono::milliseconds(0), std::chrono::milliseconds(500 * kTreeFactor)};
// What the allocator and the driver may keep once the items are gone.
constexpr uint64_t kKeptAfter = 100'000'000;

// The sweeping item, after `var LONGEST = n;`. probe() calls the native named by `native` once
// with each argument list of `shape` (largest size first), after a warning that marks where its
// lines begin; repeat() calls it with the chosen lists in turn, `calls` times, keeping each result
// and the instance a method was called on.
constexpr char kSweep[] = R"JS(
var keep = [];
var SIZES = [1 << 24, 1 << 20, 1 << 16, 1 << 14, 1 << 12, 1 << 10, 1 << 8, 1 << 6, 16, 2];
var made = {};
function cap(n) { return Math.min(n, LONGEST); }
function list(n) {
  n = cap(n);
  return made['a' + n] || (made['a' + n] = Array.prototype.slice.call(new Uint8Array(n)));
}
function floats(n) { n = cap(n); return made['f' + n] || (made['f' + n] = new Float32Array(n)); }
function text(n) { n = cap(n); return made['t' + n] || (made['t' + n] = 'x'.repeat(n)); }
var SHAPES = [
  function (s) { return [s, s, s, s, s, s, s, s, s, s]; },
  function (s) { return ['big.png', s, s, s, s, s, s, s]; },
  function (s) { return [list(s), s, s, s, s, s, s, s]; },
  function (s) { var a = list(s); return [a, a, a, a, s, s, s, s]; },
  function (s) { return [floats(s), s, s, s, s, s, s, s]; },
  function (s) { return [text(s), s, s, s, s, s]; }
];
function args(k) { return SHAPES[(k / SIZES.length) | 0](SIZES[k % SIZES.length]); }
({
  native: '', shape: 0, chosen: [], calls: 0, slowest: 0, slowestArgs: -1, task: '',
  // 1 until a probe of that list returned: one stopped by the budget counts as refused.
  thrown: SHAPES.map(function () { return SIZES.map(function () { return 1; }).join(''); }).join('').split(''),
  SetParam: function (n, v) { if (n === 'chosen') this.chosen = v ? v.split(',').map(Number) : []; else this[n] = v; },
  GetParam: function (n) { return n === 'thrown' ? this.thrown.join('') : String(this[n]); },
  probe: function () {
    var t = resolveNative(this.native);
    for (var k = this.shape * SIZES.length; k < (this.shape + 1) * SIZES.length; k++) {
      console.warn('@probe ' + k);
      try { keep.push(callNative(t, args(k))); this.thrown[k] = 0; } catch (e) {}
    }
    console.warn('@probe end');
  },
  repeat: function () {
    var t = resolveNative(this.native);
    for (var i = 0; i < this.calls && this.chosen.length; i++) {
      var k = this.chosen[i % this.chosen.length], list = args(k), start = Date.now();
      try { keep.push(callNative(t, list)); } catch (e) {}
      var took = Date.now() - start;
      if (took > this.slowest) { this.slowest = took; this.slowestArgs = k; }
    }
  },
  RenderNonFace: function () { if (this.task) this[this.task](); }
})
)JS";

constexpr int kSizes = 10, kShapes = 6;

// The argument lists a probe found the native takes: for each shape, the largest size it took
// without an error; failing that, the largest it took without a script error.
std::string Chosen(const std::vector<std::string>& lines, const std::string& thrown) {
  std::vector<bool> quiet(size_t(kShapes * kSizes), true);
  int k = -1;
  for (const std::string& line : lines) {
    // Lines logged in a host call begin with its name.
    const size_t marker = line.find("@probe ");
    if (marker != std::string::npos) {
      const std::string what = line.substr(marker + 7);
      k = what == "end" ? -1 : std::stoi(what);
    } else if (k >= 0) {
      quiet[size_t(k)] = false;
    }
  }
  std::string chosen;
  for (int shape = 0; shape < kShapes; ++shape) {
    int pick = -1;
    for (const bool need_quiet : {true, false}) {
      for (int size = 0; size < kSizes && pick < 0; ++size) {
        const int at = shape * kSizes + size;
        if (size_t(at) < thrown.size() && thrown[size_t(at)] == '0' && (!need_quiet || quiet[size_t(at)])) pick = at;
      }
    }
    if (pick >= 0) chosen += (chosen.empty() ? "" : ",") + std::to_string(pick);
  }
  return chosen;
}

// What is made does not depend on the kind of GL context: one is enough. The natives are swept in
// shards, each its own test program run, that run side by side.
constexpr int kShards = 6;

class EveryNativeStorage : public GLTestBase, public ::testing::WithParamInterface<int> {
 protected:
  EveryNativeStorage() : GLTestBase(GLVariant::Compat33) {}
  void SetUp() override {
    GLTestBase::SetUp();
    SetUpLibraryOnThisContext();
  }
  void TearDown() override {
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
  const std::vector<uint8_t> input_ = Gradient(kW, kH);
};

TEST_P(EveryNativeStorage, NoNativeTakesTheProcessPastTheItemsLimits) {
  ASSERT_TRUE(NextItemIsRight());
  const PackageEntries entries = {{"script.js", std::string(kListNativesScript) + kCallNativeScript +
                                                    "var LONGEST = " + kLongestList + ";\n" + kSweep},
                                  {"big.png", SolidPng(2048, 2048, 0xff2080c0)},
                                  {"loadconfig.json", "{\"preload_image\": 0}"}};
  std::vector<std::string> natives;
  {
    // listNatives() as a GetParam answer: set-up, never cut short by the sweep's budget.
    const ScopedScriptBudget roomy(kRoomyBudget);
    const int item = CreateItem(
        {{"script.js", std::string(kListNativesScript) + "({ GetParam: function () { return listNatives(); } })"}});
    natives = SplitLines(ItemText(item, "natives"));
    vkDestroyItem(item);
  }
  ASSERT_GT(natives.size(), 400u);
  const ScopedScriptBudget sweep(kBudget);
  const uint64_t before = ProcessMemoryInUse();
  for (size_t n = size_t(GetParam()); n < natives.size(); n += kShards) {
    const std::string& native = natives[n];
    SCOPED_TRACE(native);
    const int item = CreateItem(entries);
    ASSERT_GT(item, 0);
    vkItemSetParams(item, "native", native.c_str());
    std::string chosen;
    {
      // A frame a shape, each with its own budget.
      LogCapture warnings(3, true);
      vkItemSetParams(item, "task", "probe");
      for (int shape = 0; shape < kShapes; ++shape) {
        vkItemSetParamd(item, "shape", shape);
        RenderRgba(input_, kW, kH, {item});
      }
      chosen = Chosen(SplitLines(warnings.text()), ItemText(item, "thrown"));
    }
    vkItemSetParams(item, "chosen", chosen.c_str());
    vkItemSetParams(item, "task", "repeat");
    vkItemSetParamd(item, "calls", kCallsPerFrame);
    const int level = Log::Instance()->GetLogLevel();
    Log::Instance()->SetLogLevel(6);
    const Stopwatch repeats;
    for (int frame = 0; frame < kRepeatFrames; ++frame) {
      EXPECT_TRUE(EndedWithin(TimeOf([&] { RenderRgba(input_, kW, kH, {item}); }), kBudget + kCallBound + kFrameWork))
          << "frame " << frame;
      if (kReadMemory) {
        const uint64_t now = ProcessMemoryInUse();
        EXPECT_LT(now, before + kAllowed) << (now - before) / kMiB << " MiB more, with " << chosen;
      }
    }
    Log::Instance()->SetLogLevel(level);
    // The slowest call, timed by the item, within the frames timed here.
    EXPECT_TRUE(EndedWithin(repeats.Read().Part(std::chrono::milliseconds(std::stoi(ItemText(item, "slowest")))),
                            kCallBound))
        << "arguments " << ItemText(item, "slowestArgs");
    vkDestroyItem(item);
    EXPECT_TRUE(NextItemIsRight());
    // The library keeps nothing of what it made for the item once the item is gone.
    if (kReadMemory) {
      EXPECT_LT(ProcessMemoryInUse(), before + kKeptAfter) << "with " << chosen;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Shards, EveryNativeStorage, ::testing::Range(0, kShards));

}  // namespace
}  // namespace kelo::test
