// What an item reads and calls through a view of another item's object keeps nothing of the maker's
// once the reader drops it: a getter that gives a new function at each read, read and called a
// hundred thousand times, and a function the maker makes again in each frame, called by its reader
// in each of ten thousand frames after the process's first two thousand, leave the maker's memory
// and the process's flat, and the maker's
// own allocations succeed throughout. The sanitizer tree runs a fifth of each, which still shows
// growth several times the bounds: a read that keeps what it read keeps half a KiB of the maker's.
#include <cstdint>
#include <string>

#include "core/kelo_context.h"
#include "script/script_realm.h"
#include "tests/core/frame/isolation_fixture.h"
#include "tests/support/item_packages.h"
#include "tests/support/resident_bytes.h"

namespace kelo::test {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr int kShare = 5;
#else
constexpr int kShare = 1;
#endif
constexpr int kReads = 100000 / kShare;
constexpr int kFrames = 10000 / kShare;
// Reads in one call of the reader; the reader's calls, or the frames, between two of the maker's
// allocations.
constexpr int kReadsPerCall = 2000;
constexpr int kCallsBetweenAllocations = 10;
constexpr int kFramesBetweenAllocations = 500 / kShare;
// The frames before the first look: the process takes more memory over its first fifteen hundred
// frames or so, with items bound or not.
constexpr int kFirstFrames = 2000;

constexpr uint64_t kMiB = uint64_t{1} << 20;
// What the maker's memory and the process's may differ by between two looks after a collection.
constexpr uint64_t kMakerSlack = kMiB / 4;
constexpr uint64_t kProcessSlack = 4 * kMiB;

// The maker: its script object, which its reader holds a view of from its bind on, gives a new
// function at each read of `fresh`, makes its own `cb` again in each frame, and allocates 8 MiB of
// its own when asked.
constexpr char kMaker[] = R"JS(
({ get fresh() { return function () { return 1; }; },
  cb: null,
  OnUpdate: function () { this.cb = function () { return 1; }; },
  GetParam: function (n) { if (n === 'allocate') return String(new ArrayBuffer(8 << 20).byteLength); return ''; } })
)JS";

// The reader keeps its view of the source alone; "read" reads and calls `fresh` kReadsPerCall
// times, and each of its frames calls the maker's own `cb`.
const std::string kReader = R"JS(
({ s: null, calls: 0,
  OnBind: function (s) { this.s = s; return 1; },
  RenderNonFace: function () { if (this.s && this.s.cb) this.calls += this.s.cb(); },
  GetParam: function (n) {
    if (n === 'gc') { Duktape.gc(); Duktape.gc(); return 'collected'; }
    if (n === 'calls') return String(this.calls);
    var s = this.s, sum = 0;
    for (var i = 0; i < )JS" + std::to_string(kReadsPerCall) + R"JS(; i++) sum += s.fresh();
    return String(sum); } })
)JS";

class ViewKeepsNothing : public UntimedTest {
 protected:
  void SetUp() override {
    UntimedTest::SetUp();
    maker_ = CreateItem({{"script.js", kMaker}});
    reader_ = CreateItem({{"script.js", kReader}});
    ASSERT_GT(maker_, 0);
    ASSERT_GT(reader_, 0);
    int sources[] = {maker_};
    ASSERT_EQ(vkBindItems(reader_, sources, 1), 1);
    maker_realm_ = g_context.ItemAt(maker_)->m_realm->id();
  }

  // After a collection: what the maker's realm holds, and what the process allocated.
  struct Memory {
    uint64_t maker, process;
  };
  Memory Look() {
    EXPECT_EQ(ItemText(reader_, "gc"), "collected");
    return {HeapStateOf(g_context.m_jscontext.get())->memory().RealmBytes(maker_realm_), AllocatedBytes()};
  }
  void ExpectFlat(const Memory& before) {
    const Memory after = Look();
    EXPECT_LT(after.maker, before.maker + kMakerSlack) << "the maker's realm grew from " << before.maker;
    EXPECT_LT(after.process, before.process + kProcessSlack) << "the process grew from " << before.process;
  }
  void ExpectMakerAllocates() { EXPECT_EQ(ItemText(maker_, "allocate"), std::to_string(8 << 20)); }

  int maker_ = 0, reader_ = 0;
  uint32_t maker_realm_ = 0;
};

TEST_P(ViewKeepsNothing, ReadsOfANewFunctionEachTimeKeepNothingOfIt) {
  const std::string whole = std::to_string(kReadsPerCall);
  ASSERT_EQ(ItemText(reader_, "read"), whole);  // the first views and marks made
  const Memory before = Look();
  for (int call = 1; call * kReadsPerCall <= kReads; ++call) {
    ASSERT_EQ(ItemText(reader_, "read"), whole) << "after " << call * kReadsPerCall << " reads";
    if (call % kCallsBetweenAllocations == 0) ExpectMakerAllocates();
  }
  ExpectMakerAllocates();
  ExpectFlat(before);
}

TEST_P(ViewKeepsNothing, AFunctionTheMakerMakesInEachFrameKeepsNothingOfTheLastOnes) {
  int frame = 0;
  const auto frames = [&](int n) {
    for (int i = 0; i < n; ++i) RenderRgba(input_, kW, kH, {maker_, reader_}, 0x1F0, ++frame);
  };
  frames(kFirstFrames);
  ASSERT_EQ(ItemText(reader_, "calls"), std::to_string(kFirstFrames)) << "the reader calls what its maker made";
  const Memory before = Look();
  for (int done = 0; done < kFrames; done += kFramesBetweenAllocations) {
    frames(kFramesBetweenAllocations);
    ExpectMakerAllocates();
  }
  EXPECT_EQ(ItemText(reader_, "calls"), std::to_string(kFirstFrames + kFrames));
  ExpectFlat(before);
}

INSTANTIATE_TEST_SUITE_P(Contexts, ViewKeepsNothing, ::testing::Values(GLVariant::Compat33), VariantLabel);

}  // namespace
}  // namespace kelo::test
