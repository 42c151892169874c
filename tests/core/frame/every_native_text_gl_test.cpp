// Whatever a native does with a text an item hands it (keeps it, hands it to the driver, parses
// it, quotes it in an error), the process holds at most the item's limits and a little more while
// the item lives, each call ends within the item's time budget and a second, and once the item goes
// the process is back where it was. The natives are found at run time (every one the item's globals
// reach), so one added later is swept too. Each call gets a text of its own of 16 MiB, the longest
// the engine makes, in every argument position after none, a number, a program of the item's (and
// an attribute index), a shader or a file name, and under every key of an object; the texts are of
// two kinds, 'x's and a JSON list of eight million zeros, the cheapest costly text for a parser,
// each made from one the item makes once. Each (native, argument list, kind) is called once, and
// what the process kept of the call is read from its allocator: a call that kept a sixteenth of its
// text or more is made again, each time with a new text, as many times as what it kept would take
// the process past the limits, the process's memory read after each frame. Its own test program, so
// that the memory it reads is this test's.
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "support/resident_bytes.h"
#include "support/solid_png.h"
#include "tests/core/frame/every_native_sweep.h"

namespace kelo::test {
namespace {

using namespace every_native_sweep;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizer trees look for faults: every text kind and list, a native in four.
constexpr int kNativeStride = 4;
#else
constexpr int kNativeStride = 1;
#endif

constexpr uint64_t kTextBytes = uint64_t{16} << 20;
// A call that kept at least this much of its text is one the text made keep something: made again.
constexpr int64_t kKeptPerCall = int64_t(kTextBytes / 16);
// Calls of a native that keeps something: as many as what it kept of one would take the process past
// the limits, and a few more (a keep of a sixteenth of the text each is past them in 740 calls).
inline int RepeatsFor(int64_t kept) { return int(std::min<uint64_t>(kAllowed / uint64_t(kept) + 4, 1024)); }
// What the item may have grown by over its natives before a fresh one is made for the next.
constexpr int64_t kItemDrift = int64_t(32 * kMiB);

// The sweeping item. make() makes the text of kind `kind` the calls' texts are made from; probe()
// calls the native named by `native` with argument list `at`, `left` times, each with a new text
// (the result and the text let go after each); `calling` is 1 while a call runs (the budget stopped
// the frame in it); forget() lets go of all, `collect` with the engine's collection. `started`
// counts the frames it ran in.
constexpr char kSweep[] = R"JS(
var made = 0, xs = null, zeros = null, prog = 0, shader = 0, last = null, current = null;
// Text n of the kind, 16 MiB, its first twelve characters its number.
function textOf(kind, n) {
  var head = String(1e11 + n);
  if (kind === 0) return head + xs;
  return '[' + head + zeros + ']';
}
// Every key of it answers the text of the call now: no closure holds a text beyond its call.
var answering = new Proxy({}, { get: function (x, k) { return typeof k === 'string' ? current : undefined; } });
function lists(t) {
  return [[t, t, t, t, t, t, t, t], [0, t, t, t, t, t, t, t], [prog, t, t, t, t, t, t, t],
          [prog, 0, t, t, t, t, t, t], [shader, t, t, t, t, t, t, t], ['big.png', t, t, t, t, t, t, t],
          [answering, 0, answering, answering, answering, answering, answering, answering]];
}
// A program and a shader of the item's own for the gl object's natives to take.
function names() {
  if (!gl.isProgram(prog)) prog = gl.createProgram();
  if (!gl.isShader(shader)) shader = gl.createShader(gl.VERTEX_SHADER);
}
({
  native: '', kind: 0, at: 0, left: 0, calling: 0, started: 0, slowest: 0, task: '',
  SetParam: function (n, v) { this[n] = v; },
  GetParam: function (n) { return n === 'lists' ? String(lists(0).length) : String(this[n]); },
  make: function () {
    if (this.kind === 0) xs = 'x'.repeat((16 << 20) - 12);
    else zeros = ',0'.repeat(((16 << 20) - 14) / 2);
    names();
  },
  forget: function () { last = null; current = null; },
  collect: function () { last = null; current = null; Duktape.gc(); Duktape.gc(); },
  probe: function () {
    this.calling = 0;
    var t = resolveNative(this.native);
    while (this.left > 0) {
      names();
      var args = lists(current = textOf(this.kind, made++))[this.at];
      this.calling = 1;
      var start = Date.now();
      try { last = callNative(t, args); } catch (e) {}
      this.calling = 0;
      this.left--;
      this.slowest = Math.max(this.slowest, Date.now() - start);
      last = null;
      current = null;
      args = null;
    }
  },
  RenderNonFace: function () {
    this.started++;
    var task = this.task;
    this.task = '';
    if (task) this[task]();
  }
})
)JS";
constexpr int kKinds = 2;
constexpr const char* kKindNames[kKinds] = {"16 MiB of 'x'", "a JSON list of 8 million zeros"};

class EveryNativeText : public Fixture {
 protected:
  // A text's blocks, once let go, are the next text's, not given back and faulted in again: the
  // sweep's time is then the natives', not the kernel's.
  void SetUp() override {
    Fixture::SetUp();
    mallopt(M_MMAP_THRESHOLD, int(2 * kTextBytes));
    mallopt(M_TRIM_THRESHOLD, int(kAllowed));
  }
  // The sweeping item for text kind `kind`, its text made under the untimed budget.
  int SweepingItem(int kind) {
    const ScopedScriptBudget untimed(kRoomyBudget);
    const int item = CreateItem(entries_);
    if (item <= 0) return item;
    vkItemSetParamd(item, "kind", kind);
    Task(item, "make");
    item_start_ = AllocatedBytes();
    return item;
  }
  // A frame running task `task` of the item; false where the item no longer draws.
  bool Task(int item, const char* task) {
    const int started = Number(item, "started");
    vkItemSetParams(item, "task", task);
    RenderRgba(input_, kW, kH, {item});
    return Number(item, "started") != started;
  }
  static int Number(int item, const char* name) { return std::stoi(ItemText(item, name)); }

  struct Calls {
    int64_t kept = 0;    // what the process holds more once they are made and let go
    bool drawn = true;   // the item still draws
  };
  // `n` calls of the native with list `at`, in as many frames as they take, each frame within its
  // bound and the process within the limits after it; the slowest call within the call's bound.
  Calls Call(int item, const std::string& native, int at, int n, const std::string& label) {
    const int64_t before = int64_t(AllocatedBytes());
    vkItemSetParams(item, "native", native.c_str());
    vkItemSetParamd(item, "at", at);
    vkItemSetParamd(item, "left", n);
    vkItemSetParamd(item, "slowest", 0);
    const ScopedScriptBudget sweep(kBudget);
    const Stopwatch timed;
    Calls calls;
    for (int frames = 0; frames < n + 2 && calls.drawn; ++frames) {
      const int started = Number(item, "started");
      vkItemSetParams(item, "task", "probe");
      EXPECT_TRUE(EndedWithin(Frame(item, label), kFrameBound)) << Number(item, "left") << " calls left";
      // What one call kept is read below; the process itself while a call that keeps is made again.
      if (n > 1) {
        const uint64_t now = ProcessMemoryInUse();
        EXPECT_LT(now, before_ + kAllowed) << (now - before_) / kMiB << " MiB more, " << Number(item, "left")
                                           << " calls left";
      }
      calls.drawn = Number(item, "started") != started;
      const int left = Number(item, "left");
      if (left == 0) break;
      // The budget stopped the frame in a call: that call is made.
      if (Number(item, "calling") == 1) vkItemSetParamd(item, "left", left - 1);
      if (left == 1 && Number(item, "calling") == 1) break;
    }
    EXPECT_TRUE(EndedWithin(timed.Read().Part(std::chrono::milliseconds(Number(item, "slowest"))), kCallBound))
        << "the slowest call";
    if (calls.drawn) calls.drawn = Task(item, "forget");
    calls.kept = int64_t(AllocatedBytes()) - before;
    // What garbage still holds is no keep.
    if (calls.drawn && calls.kept >= kKeptPerCall) {
      const ScopedScriptBudget roomy(kRoomyBudget);
      calls.drawn = Task(item, "collect");
      calls.kept = int64_t(AllocatedBytes()) - before;
    }
    return calls;
  }

  const PackageEntries entries_ = {{"script.js", std::string(kListNativesScript) + kCallNativeScript + kSweep},
                                   {"big.png", SolidPng(64, 64, 0xff2080c0)},
                                   {"loadconfig.json", "{\"preload_image\": 0}"}};
  uint64_t before_ = 0;
  uint64_t item_start_ = 0;
};

TEST_P(EveryNativeText, NoNativeKeepsOrWorksPastTheItemsLimits) {
  ASSERT_TRUE(NextItemIsRight());
  const std::vector<std::string> natives = ShardNatives(kNativeStride);
  before_ = ProcessMemoryInUse();
  int calls = 0, repeated = 0;
  for (int kind = 0; kind < kKinds; ++kind) {
    SCOPED_TRACE(kKindNames[kind]);
    int item = SweepingItem(kind);
    ASSERT_GT(item, 0);
    const int lists = Number(item, "lists");
    for (const std::string& native : natives) {
      SCOPED_TRACE(native);
      bool fresh = false;  // what the item holds now is gone with it, and a fresh one goes on
      for (int at = 0; at < lists; ++at) {
        SCOPED_TRACE("list " + std::to_string(at));
        const std::string label = native + ", list " + std::to_string(at) + ", " + kKindNames[kind];
        Calls once = Call(item, native, at, 1, label);
        ++calls;
        if (once.drawn && once.kept >= kKeptPerCall) {
          const int n = RepeatsFor(once.kept);
          std::printf("[ kept     ] %s: %lld KiB, made again %d times\n", label.c_str(),
                      static_cast<long long>(once.kept >> 10), n);
          once = Call(item, native, at, n, label + ", again");
          calls += n;
          ++repeated;
          fresh = true;
        }
        if (!once.drawn) {
          fresh = true;  // the native left the item unable to draw
          break;
        }
      }
      if (!fresh && int64_t(AllocatedBytes()) - int64_t(item_start_) < kItemDrift) continue;
      vkDestroyItem(item);
      EXPECT_TRUE(NextItemIsRight());
      const uint64_t after = ProcessMemoryInUse();
      EXPECT_LT(after, before_ + kKeptAfter) << (after - before_) / kMiB << " MiB more once the item went";
      item = SweepingItem(kind);
      ASSERT_GT(item, 0);
    }
    vkDestroyItem(item);
    EXPECT_TRUE(NextItemIsRight());
    const uint64_t after = ProcessMemoryInUse();
    EXPECT_LT(after, before_ + kKeptAfter) << (after - before_) / kMiB << " MiB more";
  }
  PrintFigures(std::to_string(calls) + " calls, " + std::to_string(repeated) + " made again; ");
}

INSTANTIATE_TEST_SUITE_P(Shards, EveryNativeText, ::testing::Range(0, kShards));

}  // namespace
}  // namespace kelo::test
