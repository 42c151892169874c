// The keyed avatar exports, called again and again as a host calls them each frame: once warm, a
// call reaches its handler and allocates nothing, whichever way its values come (single values,
// a matrix, a weight array, a list of integers) and whether it names a scene or an instance.
#include <gtest/gtest.h>

#include <functional>

#include "support/alloc_counter.h"
#include "tests/modules/avt_components/controller/controller_fixture.h"
#include "utils/log.h"

namespace kelo::test {
namespace {

constexpr int kCalls = 20;

class KeyedExportAlloc : public SceneInstanceTest {
 protected:
  void SetUp() override {
    level_ = Log::Instance()->GetLogLevel();
    Log::Instance()->SetLogLevel(3);  // warn: the "called" lines are not formatted
    SceneInstanceTest::SetUp();
  }
  void TearDown() override {
    SceneInstanceTest::TearDown();
    Log::Instance()->SetLogLevel(level_);
  }
  int level_ = 0;
};

struct KeyedCase {
  const char* name;
  bool on_instance;
  std::function<int(int)> call;
};

const float kMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -2, 1};
const float kWeights[4] = {0.1f, 0.2f, 0.3f, 0.4f};
const int kOrder[2] = {1, 3};

const KeyedCase kCases[] = {
    {"vkEnableInstanceHideNeck", true, [](int h) { return vkEnableInstanceHideNeck(h, 1); }},
    {"vkSetCurrentTime", false, [](int h) { return vkSetCurrentTime(h, 2.0f); }},
    {"vkSetOuterViewMatrix", false, [](int h) { return vkSetOuterViewMatrix(h, kMatrix); }},
    {"vkSetInstanceExpressionWeight0", true, [](int h) { return vkSetInstanceExpressionWeight0(h, kWeights, 4); }},
    {"vkSetInstanceFaceBeautyOrder", true, [](int h) { return vkSetInstanceFaceBeautyOrder(h, kOrder, 2); }},
};

TEST_F(KeyedExportAlloc, AWarmCallAllocatesNothing) {
  for (const KeyedCase& c : kCases) {
    SCOPED_TRACE(c.name);
    const int target = c.on_instance ? handle : scene_handle;
    ASSERT_EQ(c.call(target), 1);
    const long before = bench::CppAllocations();
    int done = 0;
    for (int i = 0; i < kCalls; ++i) done += c.call(target);
    EXPECT_EQ(bench::CppAllocations() - before, 0);
    EXPECT_EQ(done, kCalls);
  }
}

}  // namespace
}  // namespace kelo::test
