// Counts a script gives that size an allocation (blendshape weights, the length of an array a
// library function reads, the store of a buffer made without data) are checked before anything is
// allocated: the limit itself is taken, anything beyond it (and -1, and 0x7fffffff) is refused
// with a log line, the process's peak memory stays near where it was, and later frames are right.
#include <cstdio>
#include <fstream>
#include <string>

#include "tests/core/frame/isolation_fixture.h"
#include "tests/core/log_capture.h"
#include "utils/count_limits.h"

namespace kelo::test {
namespace {

// The peak resident memory since the last reset, in bytes; the kernel keeps it per process.
size_t PeakResident() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return size_t(std::stoull(line.substr(6))) * 1024;
  return 0;
}

bool ResetPeakResident() {
  std::ofstream refs("/proc/self/clear_refs");
  refs << "5";
  return bool(refs.flush());
}

// A sizing call in an item's frame callback: its script, with the count as `n`, returns what the
// call gave.
struct SizingCall {
  const char* name;
  const char* script;
  long long limit;
};

constexpr SizingCall kCreate{"CreateBlendShape",
                             "var h = Vantelisk.CreateBlendShape(n); return h > 0 ? Vantelisk.GetBlendShapeSize(h) : h;",
                             kMaxBlendShapeWeights};
constexpr SizingCall kResize{"ResizeBlendShape",
                             "var h = Vantelisk.CreateBlendShape(3); var r = Vantelisk.ResizeBlendShape(h, n);"
                             " return r + ' ' + Vantelisk.GetBlendShapeSize(h);",
                             kMaxBlendShapeWeights};
constexpr SizingCall kPreprocess{
    "PreprocessBlendshape", "var o = {}; Vantelisk.PreprocessBlendshape(o, [], [], [], n); return 'mesh_ext_data' in o;",
    kMaxBlendShapeWeights};
// A sparse array costs its script nothing; reading it would walk every element (its holes are no
// floats, so a read that starts stops at the first with an error).
constexpr SizingCall kArray{"an array a library function reads",
                            "var a = [2]; a.length = n >>> 0;"
                            " return Vantelisk.MatrixMul(a, [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1])[0];",
                            kMaxScriptArrayLength};
constexpr SizingCall kStore{"a buffer store made without data", "return ngl.CheckAndCreateVBO('store_' + n, null, n) > 0;",
                            kMaxScriptBufferBytes};

struct Case {
  const SizingCall* call;
  long long n;
  const char* result;  // what the call gives (a prefix of it)
  const char* logged;  // the refusal's log line (a part of it), or null when nothing is refused
};

std::string Number(long long n) { return std::to_string(n); }

using ScriptCounts = IsolationTest;

TEST_P(ScriptCounts, BeyondTheLimitNothingIsAllocated) {
  const Case cases[] = {
      {&kCreate, 0x7fffffff, "0", "weight count=2147483647 is refused"},
      {&kCreate, -1, "0", "weight count=-1 is refused"},
      {&kCreate, kMaxBlendShapeWeights, "65536", nullptr},
      {&kCreate, kMaxBlendShapeWeights + 1, "0", "weight count=65537 is refused"},
      {&kResize, 0x7fffffff, "0 3", "weight count=2147483647 is refused"},
      {&kResize, -1, "0 3", "weight count=-1 is refused"},
      {&kResize, kMaxBlendShapeWeights, "1 65536", nullptr},
      {&kResize, kMaxBlendShapeWeights + 1, "0 3", "weight count=65537 is refused"},
      {&kPreprocess, 0x7fffffff, "false", "2147483647 expression weights is above the limit"},
      {&kPreprocess, -1, "true", nullptr},  // no weights
      {&kPreprocess, kMaxBlendShapeWeights, "true", nullptr},
      {&kPreprocess, kMaxBlendShapeWeights + 1, "false", "65537 expression weights is above the limit"},
      {&kArray, 0x7fffffff, "NaN", "2147483647 elements is above the limit"},
      {&kArray, -1, "NaN", "4294967295 elements is above the limit"},
      {&kArray, kMaxScriptArrayLength, "error: Argument", nullptr},
      {&kArray, kMaxScriptArrayLength + 1, "NaN", "4194305 elements is above the limit"},
      {&kStore, 0x7fffffff, "error: ngl.CheckAndCreateVBO", "2147483647 bytes is above the limit"},
      {&kStore, -1, "error: ngl.CheckAndCreateVBO", "4294967295 bytes is above the limit"},
      {&kStore, kMaxScriptBufferBytes, "true", nullptr},
      {&kStore, kMaxScriptBufferBytes + 1, "error: ngl.CheckAndCreateVBO", "67108865 bytes is above the limit"},
  };
  ASSERT_TRUE(ResetPeakResident()) << "the kernel does not reset the peak resident memory";
  // Warm: the first frames build the library's programs and targets.
  const int warm = CreateItem({{"script.js", AttemptingScript("RenderNonFace", "attempt('r', function () {});")}});
  ASSERT_TRUE(FrameGives({warm}, input_));
  vkDestroyItem(warm);
  ASSERT_TRUE(InvertingItemIsRight());
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.call->name) + " of " + Number(c.n));
    const int item = CreateItem({{"script.js", AttemptingScript("RenderNonFace", "var n = " + Number(c.n) +
                                                                                  "; attempt('r', function () {" +
                                                                                  c.call->script + "});")}});
    ASSERT_GT(item, 0);
    LogCapture log;
    ResetPeakResident();
    const size_t before = PeakResident();
    EXPECT_TRUE(FrameGives({item}, input_));
    const size_t after = PeakResident();
    const size_t grown = after > before ? after - before : 0;  // the peak can read lower once freed pages go
    const std::string result = ItemText(item, "r");
    EXPECT_EQ(result.rfind(c.result, 0), 0u) << result;
    if (c.logged) {
      EXPECT_TRUE(log.Has(c.logged)) << log.text().substr(0, 600);
      EXPECT_LT(grown, size_t(16) << 20) << "the peak resident memory grew by " << grown << " bytes";
    }
    vkDestroyItem(item);
    EXPECT_TRUE(InvertingItemIsRight());
  }
  EXPECT_TRUE(NoItemFrameIsRight());
}

KELO_ISOLATION_CONTEXTS(ScriptCounts);

}  // namespace
}  // namespace kelo::test
