// What one item's script keeps is bounded: a package of a few hundred bytes that keeps buffers at
// evaluation is refused, one that keeps more on every frame fails its calls once at the limit, the
// process never holds much more than the limit, every other item goes on, and what the item kept
// is freed when it goes. A request refused at a limit ends its call quickly whatever the heap
// holds, and what the library's natives make for an item counts against its limit and goes with
// it. Its own test program, so that the peak it reads is this test's.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/api/kelo_animator_api.h"
#include "modules/physics/physics_item_bodies.h"
#include "script/script_budget.h"
#include "script/script_realm.h"
#include "support/promised_bounds.h"
#include "support/resident_bytes.h"
#include "tests/core/frame/isolation_fixture.h"
#include "tests/core/log_capture.h"
#include "utils/count_limits.h"

namespace kelo::test {
namespace {

uint64_t PeakResidentBytes() {
  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  return uint64_t(usage.ru_maxrss) * 1024;
}

uint64_t ScriptHeapBytes() { return HeapStateOf(g_context.m_jscontext.get())->memory().TotalBytes(); }
// What counts against an item's realm.
uint64_t ItemScriptBytes(int item) {
  return HeapStateOf(g_context.m_jscontext.get())->memory().RealmBytes(g_context.ItemAt(item)->m_realm->id());
}

constexpr uint64_t kMiB = uint64_t{1} << 20;
// AddressSanitizer keeps freed blocks aside for a while and shadows every byte; the sanitizer
// trees run every step several times slower.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr uint64_t kResidentSlack = 800 * kMiB;
constexpr bool kFastTree = false;
#else
constexpr uint64_t kResidentSlack = 200 * kMiB;
constexpr bool kFastTree = true;
#endif
// What the process may still hold once the items are gone: the allocator's and the GL driver's
// caches.
constexpr uint64_t kResidentKept = kResidentSlack / 2;

constexpr std::chrono::milliseconds kBudget{1000};
constexpr auto kCallBound = PromisedBound(kBudget);

// Script text that keeps 1 MiB buffers in `keep` until the realm is full (the last refused).
constexpr const char kFillWithBuffers[] =
    "var keep = []; try { for (;;) keep.push(new ArrayBuffer(1 << 20)); } catch (e) {}\n";

// The one timed frame sets its own budget.
using ScriptMemoryLimit = StorageCountTest;

// An item made now keeps 64 MiB, and another 100 MiB.
void ExpectAnotherItemKeeps64And100MiB() {
  for (const char* keeps : {"64 << 20", "100 << 20"}) {
    const int b = CreateItem({{"script.js", std::string("var keep = [];"
                                                        " for (var i = 0; i < (") + keeps + ") >> 20; i++)"
                                                " keep.push(new ArrayBuffer(1 << 20));\n({})"}});
    EXPECT_GT(b, 0) << "an item made now keeps " << keeps;
    vkDestroyItem(b);
  }
}

TEST_P(ScriptMemoryLimit, AnItemThatKeepsTooMuchIsStoppedAtItsLimit) {
  ASSERT_TRUE(InvertingItemIsRight());
  const uint64_t heap_before = ScriptHeapBytes();
  // The GL driver and the sanitizers' shadow are held before the items come.
  const uint64_t resident_before = ResidentBytes();
  {
    LogCapture log;
    EXPECT_EQ(CreateItem({{"script.js",
                           "var keep = []; for (var i = 0; i < 1536; i++) keep.push(new ArrayBuffer(1 << 20));\n({})"}}),
              0);
    EXPECT_TRUE(log.Has("alloc failed")) << log.text();
  }
  EXPECT_TRUE(InvertingItemIsRight());
  EXPECT_LT(ScriptHeapBytes(), heap_before + 16 * kMiB) << "the refused item's buffers are still kept";

  const int grower = CreateItem(
      {{"script.js", "({ keep: [], RenderNonFace: function () {"
                     " for (var i = 0; i < 96; i++) this.keep.push(new ArrayBuffer(1 << 20)); } })"}});
  ASSERT_GT(grower, 0);
  {
    LogCapture log;
    for (int frame = 0; frame < 6; ++frame) EXPECT_TRUE(FrameGives({grower, invert_}, Inverted(input_)));
    EXPECT_TRUE(log.Has("alloc failed")) << log.text();
  }
  EXPECT_LE(ScriptHeapBytes(), heap_before + kMaxRealmScriptBytes + 16 * kMiB);
  vkDestroyItem(grower);
  EXPECT_TRUE(InvertingItemIsRight());
  EXPECT_LT(ScriptHeapBytes(), heap_before + 16 * kMiB) << "what the item kept is freed when it goes";
  EXPECT_LT(PeakResidentBytes(), resident_before + kMaxRealmScriptBytes + kResidentSlack);
}

// Each row leaves items at a limit of theirs, then runs a frame in which one asks for more.
TEST_P(ScriptMemoryLimit, ARefusedRequestEndsItsFrameWithinTheBudget) {
  ASSERT_TRUE(InvertingItemIsRight());
  const std::string fill_and_ask_once = std::string(kFillWithBuffers) +
                                        "({ RenderNonFace: function () {"
                                        " try { keep.push(new ArrayBuffer(8 << 20)); } catch (e) {} } })";
  const struct Row {
    const char* name;
    std::vector<std::string> scripts;  // the items of the frame, each made in turn
  } rows[] = {
      {"one more 8 MiB buffer beside an item of 200,000 objects",
       {"var keep = []; for (var i = 0; i < 200000; i++) keep.push({ i: i });\n({})", fill_and_ask_once}},
      {"small objects refused in a caught loop, alone",
       {std::string(kFillWithBuffers) +
        "var few = 0; try { for (;;) { keep.push({ n: few }); few++; } } catch (e) {}\n"
        "({ RenderNonFace: function () { for (;;) { try { keep.push({ n: 1 }); } catch (e) {} } } })"}},
      {"four items at their limits", {fill_and_ask_once, fill_and_ask_once, fill_and_ask_once, fill_and_ask_once}},
  };
  const uint64_t resident_before = ResidentBytes();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<int> items;
    for (const std::string& script : row.scripts) {
      const int item = CreateItem({{"script.js", script}});
      ASSERT_GT(item, 0);
      items.push_back(item);
    }
    items.push_back(invert_);
    {
      // Only the frame is timed.
      const ScopedScriptBudget timed(kBudget);
      EXPECT_TRUE(EndedWithin(
          TimeOf([&] { EXPECT_TRUE(FrameGives(items, Inverted(input_))) << "the good item draws in the same frame"; }),
          kCallBound));
    }
    EXPECT_LT(PeakResidentBytes(), resident_before + kMaxScriptHeapBytes + kResidentSlack);
    for (size_t i = 0; i + 1 < items.size(); ++i) vkDestroyItem(items[i]);
    EXPECT_TRUE(InvertingItemIsRight());
    EXPECT_LT(ResidentBytes(), resident_before + kResidentKept) << "what the items kept is given back";
    ExpectAnotherItemKeeps64And100MiB();
  }
}

// Each row makes natives without end in a frame (2,000 blendshape sets of 65536 weights take 500
// MiB); the item is stopped at its bound with a script error, the other item draws, and the
// natives go with the item.
TEST_P(ScriptMemoryLimit, WhatNativesMakeForAnItemIsBoundedByItsLimitAndGoesWithIt) {
  ASSERT_TRUE(InvertingItemIsRight());
  constexpr char kOverLimit[] = "refused: the item's memory limit is reached";
  const std::string bodies = std::string("'{\"version\": 2, \"body0\": {\"name\": \"b\", \"size\": [1, 1, 1], \"mass\": 1,") +
                             " \"body_mode\": 2, \"box_type\": 1, \"group\": 1, \"mask\": 0}}'";
  const struct Row {
    const char* name;
    std::string setup;  // script run at evaluation
    std::string make;   // an expression making one native, or a part of one
    // What GetParam('first') gives `exists`: the first native, or what holds the parts.
    const char* first;
    int (*exists)(unsigned int);  // null: only the script's objects hold the natives
    const char* refusal;
    // Small natives may leave the item's own array of them the first thing refused.
    bool engine_refusal_too;
    PackageEntries entries;
  } rows[] = {
      {"blendshape sets of 65536 weights", "", "Vantelisk.CreateBlendShape(65536)", "this.keep[0]",
       [](unsigned int h) { return GetBlendShapeSize(h) > 0 ? 1 : 0; }, kOverLimit, false, {}},
      {"cameras", "", "Vantelisk.CreateCamera(new Float32Array([0, 0, 1, 0, 0, 0, 0, 1, 0, 45]))", "this.keep[0]",
       [](unsigned int h) { return ResetCamera(h); }, kOverLimit, true, {}},
      {"animator controllers", "", "Vantelisk.CreateAnimatorController()", "this.keep[0]",
       [](unsigned int h) { return ResetAnimatorController(h); }, kOverLimit, true, {}},
      {"parameters of 64 KiB names on one controller",
       "var c = Vantelisk.CreateAnimatorController(), n = 0, long = 'x'.repeat(1 << 16);",
       "Vantelisk.CreateParam(c, 0, long.slice(n++), 0)", "c", [](unsigned int h) { return ResetAnimatorController(h); },
       kOverLimit, false, {}},
      {"float vectors of a 1 MiB entry", "", "Vantelisk.LoadFloatArrayFrom('f.bin')", "0", nullptr, kOverLimit, false,
       {{"f.bin", std::string(1 << 20, '\1')}}},
      {"textures made with new GLTexture()", "", "new GLTexture()", "0", nullptr,
       "new GLTexture(): refused: the item's memory limit is reached", true, {}},
      {"physics bodies", "var n = 0;", "Vantelisk.InitPhysics(" + bodies + ", '', n++, [0, 0, 0])", "0",
       [](unsigned int) { return physics::BodiesOfItems() > 0 ? 1 : 0; },
       "at most 2048 are allowed", false, {}},
  };
  const uint64_t resident_before = ResidentBytes();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const uint64_t heap_before = ScriptHeapBytes();
    PackageEntries entries = row.entries;
    entries["script.js"] = row.setup + "\n({ keep: [], error: '', RenderNonFace: function () {" +
                           " try { for (;;) this.keep.push(" + row.make + "); } catch (e) { this.error = e.message; } }," +
                           " GetParam: function (n) { return n === 'error' ? this.error : String(" + row.first + "); } })";
    const int item = CreateItem(entries);
    ASSERT_GT(item, 0);
    // A slow tree may need more than one budget to reach the limit.
    std::string error;
    const auto stopped = [&] {
      return error.find(row.refusal) != std::string::npos || (row.engine_refusal_too && error == "alloc failed");
    };
    for (int frame = 0; frame < 20 && !stopped(); ++frame) {
      EXPECT_TRUE(FrameGives({item, invert_}, Inverted(input_)));
      error = ItemText(item, "error");
    }
    EXPECT_TRUE(stopped()) << error;
    EXPECT_LE(ScriptHeapBytes(), heap_before + kMaxRealmScriptBytes + 16 * kMiB);
    EXPECT_LT(ResidentBytes(), resident_before + kMaxRealmScriptBytes + kResidentSlack);
    const unsigned int first = static_cast<unsigned int>(std::stoul(ItemText(item, "first")));
    if (row.exists) {
      EXPECT_EQ(row.exists(first), 1);
    }
    vkDestroyItem(item);
    EXPECT_TRUE(InvertingItemIsRight());
    if (row.exists) {
      EXPECT_EQ(row.exists(first), 0) << "the item's natives go with it";
    }
    EXPECT_LT(ScriptHeapBytes(), heap_before + 16 * kMiB);
    EXPECT_LT(ResidentBytes(), resident_before + kResidentKept);
  }
}

// The library's own realm is bounded too; what the library keeps there for its items stays far
// inside that bound however many items there are, and a creation beside them is quick.
TEST_P(ScriptMemoryLimit, TheLibrarysOwnRealmStaysWellInsideItsLimit) {
  ASSERT_TRUE(InvertingItemIsRight());
  const uint64_t library_before = HeapStateOf(g_context.m_jscontext.get())->memory().RealmBytes(0);
  EXPECT_LT(library_before, kMaxLibraryScriptBytes / 4);
  std::vector<int> items;
  for (int i = 0; i < 300; ++i) {
    items.push_back(CreateItem({{"script.js", "({ RenderNonFace: function () {} })"}}));
    ASSERT_GT(items.back(), 0);
  }
  int one_more = 0;
  EXPECT_TRUE(EndedWithin(TimeOf([&] { one_more = CreateItem({{"script.js", "({})"}}); }),
                          PromisedBound(kDefaultScriptTimeBudget)));
  EXPECT_GT(one_more, 0);
  items.push_back(one_more);
  items.push_back(invert_);
  EXPECT_TRUE(FrameGives(items, Inverted(input_)));
  const uint64_t library_after = HeapStateOf(g_context.m_jscontext.get())->memory().RealmBytes(0);
  EXPECT_LT(library_after, kMaxLibraryScriptBytes / 4) << "the library's realm holds " << library_after;
  vkDestroyAllItems();
}

// What an item's code keeps counts against that item wherever the code runs: called by the library
// through a proxy, as a finalizer of a value the library handed it run by the library's collection,
// as a getter another item reads, and hung on what the library handed it. Each row's item stays
// within its limit, an item made after keeps 64 MiB and then 100 MiB, and what it kept goes with it.
TEST_P(ScriptMemoryLimit, WhatAnItemsCodeKeepsAnywhereCountsAgainstIt) {
  ASSERT_TRUE(InvertingItemIsRight());
  const char* keep300 = "for (var i = 0; i < 300; i++) keep.push(new ArrayBuffer(1 << 20));";
  const double values[] = {1, 2};
  const struct Row {
    const char* name;
    std::string script;
    void (*run)(int item, const double* values);
  } rows[] = {
      {"a callable proxy the library calls",
       std::string("var keep = [];\n({ GetParam: new Proxy(function () {}, { apply: function () { try { ") + keep300 +
           " } catch (e) {} return 1; } }) })",
       [](int item, const double*) {
         for (int i = 0; i < 4; ++i) vkItemGetParamd(item, "x");
       }},
      {"a finalizer on a handed array, run by the library's collection",
       std::string("var keep = [];\n({ SetParam: function (n, v) { Duktape.fin(v, function () { try { ") + keep300 +
           " } catch (e) {} }); return 1; } })",
       [](int item, const double* v) {
         for (int i = 0; i < 4; ++i) {
           vkItemSetParamdv(item, "p", const_cast<double*>(v), 2);
           EXPECT_EQ(CreateItem({{"script.js", "throw new Error('refused');"}}), 0);  // the library collects
         }
       }},
      {"a getter another item reads",
       std::string("var keep = [];\n({ get trap() { try { ") + keep300 + " } catch (e) {} return 1; } })",
       [](int item, const double*) {
         for (int i = 0; i < 4; ++i) {
           const int reader = CreateItem(
               {{"script.js", "var keep = [];\n({ OnBind: function (s) { s.trap;"
                              " for (var i = 0; i < 100; i++) keep.push(new ArrayBuffer(1 << 20)); return 1; } })"}});
           int sources[] = {item};
           EXPECT_EQ(vkBindItems(reader, sources, 1), 1) << "the reader keeps its own 100 MiB";
           vkDestroyItem(reader);
           RenderRgba(Gradient(kW, kH), kW, kH, {});  // carries the destruction out
         }
       }},
      {"hung on the prototype of the frame object it is handed",
       "({ RenderNonFace: function (f) { var p = Object.getPrototypeOf(f); p.hung = p.hung || [];"
       " try { for (var i = 0; i < 13; i++) p.hung.push(new ArrayBuffer(16 << 20)); } catch (e) {} } })",
       [](int item, const double*) {
         for (int i = 0; i < 2; ++i) RenderRgba(Gradient(kW, kH), kW, kH, {item});
       }},
  };
  const uint64_t heap_before = ScriptHeapBytes();
  const uint64_t resident_before = ResidentBytes();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const int item = CreateItem({{"script.js", row.script}});
    ASSERT_GT(item, 0);
    row.run(item, values);
    EXPECT_LE(ScriptHeapBytes(), heap_before + kMaxRealmScriptBytes + 16 * kMiB) << "the item kept past its limit";
    ExpectAnotherItemKeeps64And100MiB();
    vkDestroyItem(item);
    EXPECT_TRUE(InvertingItemIsRight());
    EXPECT_LT(ScriptHeapBytes(), heap_before + 16 * kMiB) << "what the item kept is freed when it goes";
    EXPECT_LT(ResidentBytes(), resident_before + kResidentKept) << "what the item kept is given back";
  }
}

// Every class a script can make with `new` (each global native constructor of the library: a
// native function whose prototype is sealed) counts what it makes against the making item: an
// item left a few MiB below its limit is stopped by a refusal that names the call and says why,
// not by the engine's own error, and what it made goes with it.
TEST_P(ScriptMemoryLimit, EveryConstructorCountsWhatItMakesAgainstItsItem) {
  ASSERT_TRUE(InvertingItemIsRight());
  const int lister = CreateItem(
      {{"script.js",
        "var g = this, names = Object.getOwnPropertyNames(g).filter(function (n) {"
        " var f = Object.getOwnPropertyDescriptor(g, n).value;"
        " return typeof f === 'function' && /\\[native code\\]/.test(Function.prototype.toString.call(f)) &&"
        " typeof f.prototype === 'object' && f.prototype !== null && Object.isSealed(f.prototype); });\n"
        "({ GetParam: function () { return names.join(' '); } })"}});
  ASSERT_GT(lister, 0);
  std::vector<std::string> names;
  for (std::string rest = ItemText(lister, "names"); !rest.empty();) {
    const size_t space = rest.find(' ');
    names.push_back(rest.substr(0, space));
    rest = space == std::string::npos ? "" : rest.substr(space + 1);
  }
  vkDestroyItem(lister);
  EXPECT_GE(names.size(), 10u) << "the library's constructors";
  EXPECT_NE(std::find(names.begin(), names.end(), "GLTexture"), names.end());
  const uint64_t heap_before = ScriptHeapBytes();
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const int item = CreateItem(
        {{"script.js", std::string(kFillWithBuffers) +
                           "keep.length -= 4; Duktape.gc();\n"
                           "var made = 0, error = '', last = null;\n"
                           "try { for (;;) { last = { native: new " + name + "(), before: last }; made++; } }"
                           " catch (e) { error = e.message; }\n"
                           "({ GetParam: function (n) { return n === 'made' ? String(made) : error; } })"}});
    ASSERT_GT(item, 0);
    EXPECT_EQ(ItemText(item, "error"), "new " + name + "(): refused: the item's memory limit is reached");
    EXPECT_GT(std::stoi(ItemText(item, "made")), 0);
    vkDestroyItem(item);
    EXPECT_TRUE(InvertingItemIsRight());
    EXPECT_LT(ScriptHeapBytes(), heap_before + 16 * kMiB) << "what the item made goes with it";
  }
}

// The strings an item keeps of items that went count against it, so it is stopped at its own limit
// however many items hand it 16 MiB strings and go, and the heap keeps room for others. Each row
// hands the keeping item the strings of 24 items in turn, each item going after. The keeper holds
// at most one string past its limit, and then makes nothing more: each of its calls fails with the
// engine's out-of-memory error. What it keeps of a bound item's object is a view, which keeps
// nothing of the item once it went.
TEST_P(ScriptMemoryLimit, WhatAnItemKeepsOfItemsThatWentCountsAgainstIt) {
  ASSERT_TRUE(InvertingItemIsRight());
  const char* keeper_script =
      "({ keep: [], hold: function (v) { this.keep.push({ v: v }); },\n"
      "  OnBind: function (s) { this.hold(this.whole ? s : s.big); return 1; },\n"
      "  SetParam: function (n, v) { if (n === 'whole') this.whole = true; else this.hold('x'.repeat(v)); return 1; } })";
  const struct Row {
    const char* name;
    bool bound;  // handed by binding: else the keeper makes the same text itself
    bool whole;  // the keeper keeps the bound item's object, not its string
    bool keeps;  // what it keeps holds the strings of the items that went
  } rows[] = {
      {"strings read from the items it is bound to", true, false, true},
      {"the objects of the items it is bound to", true, true, false},
      {"strings it makes equal to those of items that went", false, false, true},
  };
  constexpr int kGivers = 24;
  const uint64_t heap_before = ScriptHeapBytes();
  const uint64_t resident_before = ResidentBytes();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const int keeper = CreateItem({{"script.js", keeper_script}});
    ASSERT_GT(keeper, 0);
    if (row.whole) vkItemSetParamd(keeper, "whole", 1);
    LogCapture log;
    for (int i = 0; i < kGivers; ++i) {
      // Each text its own: 16 MiB less i bytes.
      const std::string length = std::to_string((16 << 20) - i);
      const int giver = CreateItem({{"script.js", "var big = 'x'.repeat(" + length + ");\n({ big: big })"}});
      ASSERT_GT(giver, 0);
      if (row.bound) {
        int sources[] = {giver};
        vkBindItems(keeper, sources, 1);
      } else {
        vkItemSetParamd(keeper, "x", std::stod(length));
      }
      vkDestroyItem(giver);
      EXPECT_TRUE(FrameGives({invert_}, Inverted(input_)));  // carries the destruction out
    }
    EXPECT_EQ(log.Has("item " + std::to_string(keeper) + ": duk error:Error: alloc failed"), row.keeps)
        << log.text();
    EXPECT_LE(ItemScriptBytes(keeper), row.keeps ? kMaxRealmScriptBytes + 17 * kMiB : 16 * kMiB)
        << "the keeper kept past its limit";
    EXPECT_LE(ScriptHeapBytes(), heap_before + kMaxRealmScriptBytes + 32 * kMiB);
    EXPECT_LT(ResidentBytes(), resident_before + kMaxRealmScriptBytes + kResidentSlack);
    ExpectAnotherItemKeeps64And100MiB();
    vkDestroyItem(keeper);
    EXPECT_TRUE(InvertingItemIsRight());
    EXPECT_LT(ScriptHeapBytes(), heap_before + 16 * kMiB) << "what the keeper kept is freed when it goes";
  }
}

// A creation that cannot fit in the heap's total is refused at once, with one line, before any of
// it runs: beside items that fill the heap (a few large ones, then plain ones while they fit) each
// refusal comes within a second.
TEST_P(ScriptMemoryLimit, ACreationThatCannotFitIsRefusedAtOnce) {
  ASSERT_TRUE(InvertingItemIsRight());
  kelo::ScriptMemory& memory = HeapStateOf(g_context.m_jscontext.get())->memory();
  // About `mib` MiB. A heap full of small objects, as of plain items, takes seconds to collect,
  // where one of large buffers takes a moment; the slower trees, whose bound is looser, fill it
  // with buffers, which they make in time.
  const auto keeping = [](uint64_t mib) {
    const std::string one = kFastTree ? "{ var a = []; for (var j = 0; j < 8192; j++) a.push({}); keep.push(a); }"
                                      : "keep.push(new ArrayBuffer(1 << 20));";
    return "var keep = []; for (var i = 0; i < " + std::to_string(mib) + "; i++) " + one + "\n({})";
  };
  std::vector<int> items;
  // Large items up to a few MiB below the heap's limit.
  for (;;) {
    const uint64_t room = (memory.TotalLimit() - memory.TotalBytes()) / kMiB;
    if (room < 12) break;
    const int item = CreateItem({{"script.js", keeping(std::min<uint64_t>(room - 8, 200))}});
    ASSERT_GT(item, 0);
    items.push_back(item);
  }
  const char* plain = "({ RenderNonFace: function () {} })";
  for (int made = 1; made > 0;) {
    // The creation that ends the filling may be the one whose script finds the heap full, after
    // a collection of it: only the refusals below, before any script runs, are at once.
    made = CreateItem({{"script.js", plain}});
    if (made > 0) items.push_back(made);
  }
  EXPECT_GT(items.size(), 5u);
  for (const char* script : {plain, "var keep = new ArrayBuffer(1 << 20);\n({})"}) {
    SCOPED_TRACE(script);
    LogCapture log;
    EXPECT_TRUE(EndedWithin(TimeOf([&] { EXPECT_EQ(CreateItem({{"script.js", script}}), 0); }), kAtOnce));
    EXPECT_EQ(log.Count("no room for another item"), 1u) << log.text();
  }
  items.push_back(invert_);
  EXPECT_TRUE(FrameGives(items, Inverted(input_))) << "the items that fit go on";
  items.pop_back();
  for (int item : items) vkDestroyItem(item);
  EXPECT_TRUE(InvertingItemIsRight());
  EXPECT_GT(CreateItem({{"script.js", plain}}), 0) << "room again once they went";
  vkDestroyAllItems();
}

INSTANTIATE_TEST_SUITE_P(Contexts, ScriptMemoryLimit, ::testing::Values(GLVariant::Compat33), VariantLabel);

}  // namespace
}  // namespace kelo::test
