// What one item's script keeps is bounded: a package of a few hundred bytes that keeps buffers at
// evaluation is refused, one that keeps more on every frame fails its calls once at the limit, the
// process never holds much more than the limit, every other item goes on, and what the item kept
// is freed when it goes. Its own test program, so that the peak it reads is this test's.
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>

#include "script/script_realm.h"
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

// What the process holds in memory now.
uint64_t ResidentBytes() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return uint64_t(resident) * uint64_t(sysconf(_SC_PAGESIZE));
}

uint64_t ScriptHeapBytes() { return HeapStateOf(g_context.m_jscontext.get())->memory().TotalBytes(); }

constexpr uint64_t kMiB = uint64_t{1} << 20;
// AddressSanitizer keeps freed blocks aside for a while and shadows every byte.
#if defined(__SANITIZE_ADDRESS__)
constexpr uint64_t kResidentSlack = 800 * kMiB;
#else
constexpr uint64_t kResidentSlack = 200 * kMiB;
#endif

using ScriptMemoryLimit = IsolationTest;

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

INSTANTIATE_TEST_SUITE_P(Contexts, ScriptMemoryLimit, ::testing::Values(GLVariant::Compat33), VariantLabel);

}  // namespace
}  // namespace kelo::test
