// Whatever a native does with a text an item hands it (keeps it, hands it to the driver, parses
// it), the process holds at most the item's limits and a little more while the item lives, each
// call ends within the item's time budget and a second, and once the item goes the process is back
// where it was. The natives are found at run time (every one the item's globals reach), so one
// added later is swept too. Each call gets a text of its own of 16 MiB, the longest the engine
// makes, in every argument position after none or one leading argument a native of the `gl` object
// takes (a program, whose attribute index the text then reads as 0, or a shader), after a file name,
// and under every key of an object; the texts are of two kinds, 'x's and a JSON list of eight million zeros, the cheapest
// costly text for a parser. A call the native takes is made again with a new text until what a
// native kept of them all would take the process past the limits. Its own test program, so that the
// memory it reads is this test's.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "script/script_budget.h"
#include "support/gl_test.h"
#include "support/promised_bounds.h"
#include "support/script_natives.h"
#include "support/solid_png.h"
#include "support/thread_stack.h"
#include "tests/core/frame/isolation_fixture.h"
#include "utils/count_limits.h"
#include "utils/log.h"

namespace kelo::test {
namespace {

constexpr uint64_t kMiB = uint64_t{1} << 20;
constexpr uint64_t kTextBytes = uint64_t{16} << 20;

// What the process may hold above what it held before the item: the item's script and GL storage,
// and 200 MB.
constexpr uint64_t kAllowed = kMaxRealmScriptBytes + kMaxItemGLBytes + 200'000'000;
// Calls a native takes, each with a text of its own: what it kept of them all would be past that.
constexpr int kRepeats = int(kAllowed / kTextBytes) + 4;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizer trees look for faults: every text kind, a native in four.
constexpr int kNativeStride = 4;
#else
constexpr int kNativeStride = 1;
#endif

// A short budget: a native that takes long is stopped within a few of its calls.
constexpr std::chrono::milliseconds kBudget{250};
constexpr TimeBound kCallBound = PromisedBound(kBudget);
// A frame's own work beside its calls, which a busy machine stretches as it does the overrun.
constexpr TimeBound kFrameWork{std::chrono::milliseconds(0), std::chrono::milliseconds(500 * kTreeFactor)};
// What the allocator and the driver may keep once the item is gone.
constexpr uint64_t kKeptAfter = 100'000'000;

// The sweeping item, after `var REPEATS = n;`. probe() calls the native named by `native` with each
// argument list from list `at` on, `r` calls of it made, each with a new text of kind `kind`, until
// REPEATS calls were made or the native refused one; `calling` is 1 while a call runs (the budget
// stopped the frame in it) and `took` counts the calls taken in the frame, `taken` in all.
constexpr char kSweep[] = R"JS(
var text = null, made = 0, last = null, xs = null, zeros = null, prog = 0, shader = 0;
// Text n of the kind, 16 MiB, its first twelve characters its number.
function textOf(kind, n) {
  var head = String(1e11 + n);
  if (kind === 0) return head + (xs || (xs = 'x'.repeat((16 << 20) - 12)));
  return '[' + head + (zeros || (zeros = ',0'.repeat(((16 << 20) - 14) / 2))) + ']';
}
function lists(t) {
  var o = new Proxy({}, { get: function (x, k) { return typeof k === 'string' ? t : undefined; } });
  return [[t, t, t, t, t, t, t, t], [prog, t, t, t, t, t, t, t], [shader, t, t, t, t, t, t, t],
          ['big.png', t, t, t, t, t, t, t], [o, 0, o, o, o, o, o, o]];
}
// A program and a shader of the item's own for the gl object's natives to take.
function names() {
  if (!gl.isProgram(prog)) prog = gl.createProgram();
  if (!gl.isShader(shader)) shader = gl.createShader(gl.VERTEX_SHADER);
}
({
  native: '', kind: 0, at: 0, r: 0, calling: 0, took: 0, taken: 0, started: 0, slowest: 0, slowestAt: -1,
  SetParam: function (n, v) { this[n] = v; },
  GetParam: function (n) { return n === 'lists' ? String(lists(0).length) : String(this[n]); },
  forget: function () { this.started++; last = null; text = null; this.slowest = 0; this.slowestAt = -1; this.taken = 0; },
  probe: function () {
    this.started++;
    this.took = 0;
    this.calling = 0;
    var t = resolveNative(this.native), count = lists(0).length;
    for (; this.at < count; this.at++, this.r = 0) {
      for (; this.r < REPEATS; ) {
        names();
        var mine = text || textOf(this.kind, made++), args = lists(mine)[this.at];
        text = null;
        this.r++;
        this.calling = 1;
        var start = Date.now(), ok = true;
        try { last = callNative(t, args); } catch (e) { ok = false; }
        this.calling = 0;
        var took = Date.now() - start;
        if (took > this.slowest) { this.slowest = took; this.slowestAt = this.at; }
        last = null;
        if (!ok) { text = mine; break; }
        this.took++;
        this.taken++;
      }
    }
  },
  RenderNonFace: function () { if (this.task) this[this.task](); }
})
)JS";
constexpr int kKinds = 2;
constexpr const char* kKindNames[kKinds] = {"16 MiB of 'x'", "a JSON list of 8 million zeros"};

// What is made does not depend on the kind of GL context: one is enough. The natives are swept in
// shards, each its own test program run, that run side by side.
constexpr int kShards = 6;

class EveryNativeText : public GLTestBase, public ::testing::WithParamInterface<int> {
 protected:
  EveryNativeText() : GLTestBase(GLVariant::Compat33) {}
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
  ::testing::AssertionResult NextItemIsRight() {
    const ScopedScriptBudget untimed(kRoomyBudget);
    const int item = CreateItem({{"script.js", InvertingScript()}});
    const int worst = MaxDifference(RenderRgba(input_, kW, kH, {item}), Inverted(input_));
    vkDestroyItem(item);
    if (item > 0 && worst <= 1) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "item " << item << ", its frame differs by up to " << worst;
  }
  // The sweeping item for text kind `kind`, its first frame drawn under the untimed budget.
  int SweepingItem(int kind) {
    const ScopedScriptBudget untimed(kRoomyBudget);
    const int item = CreateItem(entries_);
    if (item <= 0) return item;
    vkItemSetParamd(item, "kind", kind);
    RenderRgba(input_, kW, kH, {item});
    return item;
  }
  static int Number(int item, const char* name) { return std::stoi(ItemText(item, name)); }

  const std::vector<uint8_t> input_ = Gradient(kW, kH);
  const PackageEntries entries_ = {{"script.js", std::string(kListNativesScript) + kCallNativeScript +
                                                     "var REPEATS = " + std::to_string(kRepeats) + ";\n" + kSweep},
                                   {"big.png", SolidPng(64, 64, 0xff2080c0)},
                                   {"loadconfig.json", "{\"preload_image\": 0}"}};
};

TEST_P(EveryNativeText, NoNativeKeepsOrWorksPastTheItemsLimits) {
  ASSERT_TRUE(NextItemIsRight());
  std::vector<std::string> natives;
  {
    const ScopedScriptBudget roomy(kRoomyBudget);
    const int item = CreateItem(
        {{"script.js", std::string(kListNativesScript) + "({ GetParam: function () { return listNatives(); } })"}});
    natives = SplitLines(ItemText(item, "natives"));
    vkDestroyItem(item);
  }
  ASSERT_GT(natives.size(), 400u);
  Interval slowest;
  std::string slowestAt;
  const auto frame = [&](int item, const std::string& at) {
    const Interval took = TimeOf([&] { RenderRgba(input_, kW, kH, {item}); });
    if (took.wall > slowest.wall) std::tie(slowest, slowestAt) = std::pair(took, at);
    return took;
  };
  const uint64_t before = ProcessMemoryInUse();
  const int level = Log::Instance()->GetLogLevel();
  Log::Instance()->SetLogLevel(6);
  int calls = 0;
  for (int kind = 0; kind < kKinds; ++kind) {
    SCOPED_TRACE(kKindNames[kind]);
    int item = SweepingItem(kind);
    ASSERT_GT(item, 0);
    const int lists = Number(item, "lists");
    for (size_t n = size_t(GetParam() * kNativeStride); n < natives.size(); n += kShards * kNativeStride) {
      const std::string& native = natives[n];
      SCOPED_TRACE(native);
      vkItemSetParams(item, "native", native.c_str());
      vkItemSetParamd(item, "at", 0);
      vkItemSetParamd(item, "r", 0);
      vkItemSetParams(item, "task", "probe");
      const ScopedScriptBudget sweep(kBudget);
      const Stopwatch timed;
      // A frame while the native takes its calls; a list whose first call of a frame the budget
      // stopped is left for the next.
      bool drawn = true;
      for (int frames = 0; frames < lists * (kRepeats + 2); ++frames) {
        const int started = Number(item, "started");
        const int at = Number(item, "at");
        EXPECT_TRUE(EndedWithin(frame(item, native + ", " + kKindNames[kind]), kBudget + kCallBound + kFrameWork))
            << "list " << at << ", call " << Number(item, "r");
        const uint64_t now = ProcessMemoryInUse();
        EXPECT_LT(now, before + kAllowed) << (now - before) / kMiB << " MiB more, list " << at << ", call "
                                          << Number(item, "r");
        if (Number(item, "started") == started) {
          drawn = false;  // the native left the item unable to draw
          break;
        }
        const int next = Number(item, "at");
        if (next >= lists) break;
        if (Number(item, "calling") == 1 && Number(item, "took") == 0) {
          vkItemSetParamd(item, "at", next + 1);
          vkItemSetParamd(item, "r", 0);
        }
      }
      EXPECT_TRUE(EndedWithin(timed.Read().Part(std::chrono::milliseconds(Number(item, "slowest"))), kCallBound))
          << "list " << ItemText(item, "slowestAt");
      const int taken = drawn ? Number(item, "taken") : 1;
      calls += taken;
      vkItemSetParams(item, "task", "forget");
      RenderRgba(input_, kW, kH, {item});
      if (taken > 0) {
        // What the native may have kept goes with the item (the next item's making collects it);
        // the next native has a fresh one.
        vkDestroyItem(item);
        EXPECT_TRUE(NextItemIsRight());
        const uint64_t after = ProcessMemoryInUse();
        EXPECT_LT(after, before + kKeptAfter) << (after - before) / kMiB << " MiB more once the item went";
        item = SweepingItem(kind);
        ASSERT_GT(item, 0);
      }
    }
    vkDestroyItem(item);
    EXPECT_TRUE(NextItemIsRight());
    const uint64_t after = ProcessMemoryInUse();
    EXPECT_LT(after, before + kKeptAfter) << (after - before) / kMiB << " MiB more";
  }
  Log::Instance()->SetLogLevel(level);
  const auto ms = [](std::chrono::nanoseconds d) { return std::chrono::round<std::chrono::milliseconds>(d).count(); };
  std::printf("[ figures  ] %d calls taken; slowest frame %lld ms (%lld ms of it waiting for a core), bound %s: %s\n",
              calls, static_cast<long long>(ms(slowest.wall)), static_cast<long long>(ms(slowest.waited)),
              ::testing::PrintToString(kBudget + kCallBound + kFrameWork).c_str(), slowestAt.c_str());
}

INSTANTIATE_TEST_SUITE_P(Shards, EveryNativeText, ::testing::Range(0, kShards));

}  // namespace
}  // namespace kelo::test
