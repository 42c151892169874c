// The script heap's memory: blocks count what the system allocator holds for them, each realm
// (the library's own too) is held to its limit, a request refused at a limit is retried after one
// ordinary collection at most and reaches the script as the engine's own error, the natives made
// for a realm are counted with it and deleted when it closes, and what a closed realm made counts
// against the realm that still holds it.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "script/engine_access.h"
#include "script/realm_natives.h"
#include "script/script_memory.h"

namespace kelo {
namespace {

constexpr uint64_t kMiB = uint64_t{1} << 20;
constexpr uint64_t kRealmLimit = 8 * kMiB;
constexpr uint64_t kLibraryLimit = 16 * kMiB;
constexpr uint64_t kTotalLimit = 20 * kMiB;

// Requests refused by the heap's memory, by size.
std::map<duk_size_t, int> g_refusals;

// A heap on a ScriptMemory of small limits whose every refused request is counted.
class LimitedHeap {
 public:
  LimitedHeap() : memory_(kRealmLimit, kTotalLimit, kLibraryLimit) {
    g_refusals.clear();
    ctx_ = duk_create_heap(Alloc, Realloc, &ScriptMemory::Free, &memory_, nullptr);
    memory_.AttachHeap(engine::HeapOf(ctx_));
  }
  ~LimitedHeap() { duk_destroy_heap(ctx_); }

  // A thread of a new realm, kept on the heap's stack.
  duk_context* RealmThread() {
    const uint32_t realm = memory_.OpenRealm();
    duk_push_thread_new_globalenv(ctx_);
    duk_context* thread = duk_get_context(ctx_, -1);
    engine::SetThreadRealm(thread, realm);
    return thread;
  }
  // Drops the realm whose thread is at idx on the heap's stack: it closes and its thread goes.
  void DropRealm(duk_idx_t idx) {
    memory_.CloseRealm(engine::ThreadRealm(duk_get_context(ctx_, idx)));
    duk_remove(ctx_, idx);
  }
  duk_context* context() { return ctx_; }
  // Runs text on the thread; its value as a string, or "error: <what it threw>".
  static std::string Run(duk_context* thread, const std::string& text) {
    const bool ok = duk_peval_string(thread, text.c_str()) == 0;
    std::string out = (ok ? "" : "error: ") + std::string(duk_safe_to_string(thread, -1));
    duk_pop(thread);
    return out;
  }
  // How often requests of at least this size were refused.
  static int RefusalsFrom(duk_size_t size) {
    int n = 0;
    for (auto it = g_refusals.lower_bound(size); it != g_refusals.end(); ++it) n += it->second;
    return n;
  }

  ScriptMemory& memory() { return memory_; }

 private:
  static void* Alloc(void* udata, duk_size_t size) {
    void* block = ScriptMemory::Alloc(udata, size);
    if (!block) ++g_refusals[size];
    return block;
  }
  static void* Realloc(void* udata, void* ptr, duk_size_t size) {
    void* block = ScriptMemory::Realloc(udata, ptr, size);
    if (!block && size > 0) ++g_refusals[size];
    return block;
  }

  ScriptMemory memory_;
  duk_context* ctx_ = nullptr;
};

TEST(ScriptMemory, BlocksCountWhatTheAllocatorHolds) {
  ScriptMemory memory(kRealmLimit, kTotalLimit, kLibraryLimit);
  void* blocks[1000];
  for (void*& block : blocks) block = ScriptMemory::Alloc(&memory, 1);
  // Each one-byte block takes a header and the allocator's least chunk.
  EXPECT_GE(memory.TotalBytes(), 1000u * 32u);
  EXPECT_EQ(memory.RealmBytes(0), memory.TotalBytes());
  void* grown = ScriptMemory::Realloc(&memory, blocks[0], 4096);
  ASSERT_NE(grown, nullptr);
  EXPECT_GE(memory.TotalBytes(), 999u * 32u + 4096u);
  blocks[0] = grown;
  for (void* block : blocks) ScriptMemory::Free(&memory, block);
  EXPECT_EQ(memory.TotalBytes(), 0u);
}

TEST(ScriptMemory, EachRealmAndTheLibrarysOwnAreHeldToTheirLimits) {
  ScriptMemory memory(kRealmLimit, kTotalLimit, kLibraryLimit);
  const struct {
    const char* name;
    uint32_t realm;
    uint64_t limit;
  } cases[] = {{"the library's own realm", 0, kLibraryLimit}, {"an item's realm", memory.OpenRealm(), kRealmLimit}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const uint64_t before = memory.TotalBytes();
    EXPECT_TRUE(memory.CountNative(c.realm, c.limit - kMiB));
    EXPECT_FALSE(memory.CountNative(c.realm, 2 * kMiB)) << "past the realm's limit";
    EXPECT_TRUE(memory.CountNative(c.realm, kMiB / 2));
    memory.UncountNative(c.realm, c.limit - kMiB / 2);
    EXPECT_EQ(memory.TotalBytes(), before);
  }
  const uint32_t a = memory.OpenRealm(), b = memory.OpenRealm(), c = memory.OpenRealm();
  EXPECT_TRUE(memory.CountNative(a, 7 * kMiB));
  EXPECT_TRUE(memory.CountNative(b, 7 * kMiB));
  EXPECT_FALSE(memory.CountNative(c, 7 * kMiB)) << "past the heap's limit, within the realm's";
  EXPECT_TRUE(memory.CountNative(c, 5 * kMiB));
  EXPECT_FALSE(memory.CountNative(c, 2 * kMiB)) << "the items fill the heap";
  EXPECT_TRUE(memory.CountNative(0, kLibraryLimit - kMiB)) << "the library's own work is not refused for them";
  EXPECT_FALSE(memory.CountNative(0, 2 * kMiB)) << "past the library's own limit";
}

// Each case fills a realm to its limit and is refused again and again in a caught loop.
TEST(ScriptMemory, ARefusedRequestFailsAfterOneCollectionWithTheEnginesError) {
  const struct {
    const char* name;
    const char* ask;
    duk_size_t least;  // the request's size, 0 when it is small
  } cases[] = {
      {"a large buffer", "new ArrayBuffer(4 << 20)", 4 << 20},
      {"small objects", "({ a: 1, b: 2 })", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LimitedHeap heap;
    duk_context* realm = heap.RealmThread();
    EXPECT_EQ(LimitedHeap::Run(realm, "var keep = []; try { for (;;) keep.push(new ArrayBuffer(1 << 16)); }"
                                      " catch (e) { String(e) }"),
              "Error: alloc failed");
    // Small objects fill what the buffers left.
    LimitedHeap::Run(realm, "try { for (;;) keep.push({ a: 1, b: 2 }); } catch (e) {}");
    EXPECT_EQ(LimitedHeap::Run(realm, std::string("var refused = 0, other = '';"
                                                  " for (var i = 0; i < 20; i++) { try { keep.push(") +
                                          c.ask +
                                          "); } catch (e) { if (String(e) === 'Error: alloc failed')"
                                          " refused++; else other = String(e); } } refused + ' ' + other"),
              "20 ");
    EXPECT_LE(heap.memory().RealmBytes(1), kRealmLimit + (256 << 10)) << "the realm keeps no more than its limit";
    if (c.least) {
      // The first attempt, one after a collection and the last: never the engine's ten rounds.
      EXPECT_GE(LimitedHeap::RefusalsFrom(c.least), 20);
      EXPECT_LE(LimitedHeap::RefusalsFrom(c.least), 20 * 3);
    }
  }
}

// Once a realm closes, what another realm still holds of it counts against that realm from the
// next collection on, so the holder is stopped at its own limit; what only the library holds stays
// with the closed realm, and what nobody holds is freed. Each case hands on (or has the other
// realm make) 4 MiB of the realm that goes; the other realm keeps it in its own objects.
TEST(ScriptMemory, WhatAGoneRealmMadeCountsAgainstTheRealmThatHoldsIt) {
  constexpr uint64_t kHeld = 4 * kMiB;
  const struct {
    const char* name;
    const char* made;   // in the realm that goes: its value is handed on
    uint64_t natives;   // bytes of natives counted with that value's object
    const char* other;  // in the other realm, with the value as `v`: what it keeps
    bool library_keeps; // the library keeps the value (on its stack), not the other realm
  } cases[] = {
      {"strings handed to the other realm", "['a'.repeat(2 << 20), 'b'.repeat(2 << 20)]", 0,
       "keep = { x: v[0], y: v[1] }; v = null;", false},
      {"an object of the realm that goes, with its strings",
       "({ x: 'c'.repeat(2 << 20), y: { z: 'd'.repeat(2 << 20) } })", 0, "keep = [v]; v = null;", false},
      {"natives counted with an object of the realm that goes", "({})", kHeld, "keep = [v]; v = null;", false},
      {"equal strings the other realm makes itself", "['e'.repeat(2 << 20), 'f'.repeat(2 << 20)]", 0,
       "keep = ['e'.repeat(2 << 20), 'f'.repeat(2 << 20)]; v = null;", false},
      {"strings only the library keeps", "['g'.repeat(2 << 20), 'h'.repeat(2 << 20)]", 0, "v = null;", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LimitedHeap heap;
    ScriptMemory& memory = heap.memory();
    duk_context* ctx = heap.context();
    duk_context* holder = heap.RealmThread();
    duk_context* maker = heap.RealmThread();
    const uint32_t holder_realm = engine::ThreadRealm(holder), maker_realm = engine::ThreadRealm(maker);
    LimitedHeap::Run(holder, "var keep = null, v = null;");
    const uint64_t holder_before = memory.RealmBytes(holder_realm);
    ASSERT_EQ(duk_peval_string(maker, c.made), 0);
    if (c.natives) {
      ASSERT_TRUE(memory.CountWithBlock(duk_get_heapptr(maker, -1), c.natives));
    }
    if (c.library_keeps) {
      duk_xmove_top(ctx, maker, 1);
    } else {
      duk_push_global_object(holder);
      duk_xmove_top(holder, maker, 1);
      duk_put_prop_string(holder, -2, "v");
      duk_pop(holder);
    }
    LimitedHeap::Run(holder, c.other);
    duk_gc(ctx, 0);
    EXPECT_GE(memory.RealmBytes(maker_realm), kHeld) << "an open realm keeps what it made";
    EXPECT_LT(memory.RealmBytes(holder_realm), holder_before + kMiB);
    heap.DropRealm(c.library_keeps ? -2 : -1);
    duk_gc(ctx, 0);
    if (c.library_keeps) {
      EXPECT_GE(memory.RealmBytes(maker_realm), kHeld) << "what only the library holds stays where it was";
      EXPECT_LT(memory.RealmBytes(holder_realm), holder_before + kMiB);
      duk_pop(ctx);
      duk_gc(ctx, 0);
      EXPECT_LT(memory.RealmBytes(maker_realm), kMiB) << "and goes when the library lets go";
      continue;
    }
    EXPECT_LT(memory.RealmBytes(maker_realm), kMiB) << "the gone realm's strings moved to their holder";
    EXPECT_GE(memory.RealmBytes(holder_realm), holder_before + kHeld);
    EXPECT_LT(memory.OrphanBytes(), kMiB);
    EXPECT_EQ(LimitedHeap::Run(holder, "try { new ArrayBuffer(4 << 20); 'made' } catch (e) { String(e) }"),
              "Error: alloc failed")
        << "what the holder inherited counts against its limit";
    LimitedHeap::Run(holder, "keep = null;");
    duk_gc(ctx, 0);
    EXPECT_LT(memory.RealmBytes(holder_realm), holder_before + kMiB) << "and is freed when it lets go";
  }
}

// A native of a test kind, deleted by its handle.
std::map<unsigned int, std::shared_ptr<int>> g_objects;
std::shared_ptr<void> FindObject(unsigned int handle) {
  const auto it = g_objects.find(handle);
  return it == g_objects.end() ? nullptr : std::shared_ptr<void>(it->second);
}
void DestroyObject(unsigned int handle) { g_objects.erase(handle); }
const NativeKind kTestKind{"test object", &FindObject, &DestroyObject};

class RealmNativesTest : public ::testing::Test {
 protected:
  void TearDown() override { g_objects.clear(); }
  LimitedHeap heap;
};

TEST_F(RealmNativesTest, NativesCountAgainstTheirRealmAndGoWithIt) {
  ScriptMemory& memory = heap.memory();
  const uint32_t realm = memory.OpenRealm();
  const uint64_t before = memory.RealmBytes(realm);
  for (unsigned int handle = 1; handle <= 3; ++handle) {
    g_objects[handle] = std::make_shared<int>(int(handle));
    ASSERT_TRUE(memory.CountNative(realm, kMiB));
    memory.NativesOf(realm)->Keep(kTestKind, handle, kMiB);
  }
  EXPECT_EQ(memory.RealmBytes(realm), before + 3 * kMiB);
  // One deleted by someone else, one replaced under its handle: neither is deleted again.
  g_objects.erase(2);
  g_objects[3] = std::make_shared<int>(33);
  memory.CloseRealm(realm);
  EXPECT_EQ(g_objects.count(1), 0u) << "the realm's native goes with it";
  ASSERT_EQ(g_objects.count(3), 1u) << "what the handle names now is another's";
  EXPECT_EQ(*g_objects[3], 33);
  EXPECT_EQ(memory.RealmBytes(realm), before);
}

TEST_F(RealmNativesTest, WhatIsGoneIsForgottenAndWhatIsNotTheRealmsIsNotItsToGrow) {
  ScriptMemory& memory = heap.memory();
  const uint32_t realm = memory.OpenRealm();
  RealmNatives& natives = *memory.NativesOf(realm);
  g_objects[7] = std::make_shared<int>(7);
  ASSERT_TRUE(memory.CountNative(realm, 6 * kMiB));
  natives.Keep(kTestKind, 7, 6 * kMiB);
  ASSERT_NE(natives.BytesOf(kTestKind, 7), nullptr);
  EXPECT_EQ(natives.BytesOf(kTestKind, 8), nullptr);
  EXPECT_EQ(natives.ForgetIfGone(kTestKind, 7), 0u) << "still there";
  g_objects.erase(7);
  EXPECT_EQ(natives.BytesOf(kTestKind, 7), nullptr);
  EXPECT_EQ(natives.ForgetIfGone(kTestKind, 7), 6 * kMiB);
  EXPECT_TRUE(natives.empty());
}

}  // namespace
}  // namespace kelo
