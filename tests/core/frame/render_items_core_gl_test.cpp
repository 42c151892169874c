// The item-path frame on a 3.3 core-profile context: converted input with no items, and a
// screen-quad item's effect in the output.
#include <gtest/gtest.h>

#include "support/gl_test.h"
#include "tests/core/frame/render_frame.h"

namespace kelo::test {
namespace {

class RenderItemsCore : public GLCoreTest {
 protected:
  void SetUp() override {
    GLCoreTest::SetUp();
    SetUpLibraryOnThisContext();
  }
  void TearDown() override {
    ReleaseLibraryGL();
    GLCoreTest::TearDown();
  }
};

TEST_F(RenderItemsCore, FrameRunsOnTheCoreProfile) {
  constexpr int w = 40, h = 30;
  const std::vector<uint8_t> input = Gradient(w, h);
  int result = 0;
  EXPECT_EQ(RenderRgba(input, w, h, {}, 0x1F0, 1, &result), input);
  EXPECT_NE(result, 0);
  const int invert = CreateItem({{"script.js", InvertingScript()}});
  ASSERT_GT(invert, 0);
  EXPECT_LE(MaxDifference(RenderRgba(input, w, h, {invert}), Inverted(input)), 1);
  EXPECT_EQ(vkCheckGLError(), 0);
}

}  // namespace
}  // namespace kelo::test
