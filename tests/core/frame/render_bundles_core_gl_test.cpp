// The bundle path on a 3.3 core-profile context: the camera image under an item's pass, the
// avatar on its scene's clear colour or over the camera image, and split view beside a second
// image.
#include <gtest/gtest.h>

#include "support/gl_test.h"
#include "tests/core/frame/avatar_frame.h"
#include "tests/core/frame/split_view_record.h"

namespace kelo::test {
namespace {

// Runs whole frames through the bundle calls and compares the pixels read back with images
// computed on the CPU, within one or two levels. The fixture joins a core-profile context to the
// shared avatar helpers, so each test builds its items after SetUp and leaves their removal to
// TearDown. One test changes the scene's settings between frames of the same controller; the other
// cuts a double-width output into halves.
class BundlesCore : public GLCoreTest, public AvatarBundles {
 protected:
  void SetUp() override {
    GLCoreTest::SetUp();
    SetUpLibraryOnThisContext();
  }
  void TearDown() override {
    // GL objects can be deleted only while their context is current, so the base fixture's
    // TearDown comes last.
    ReleaseLibraryGL();
    g_context.DestroyAllItems();
    Manager().Destroy();
    GLCoreTest::TearDown();
  }
};

TEST_F(BundlesCore, ItemPassesAndTheAvatarDraw) {
  constexpr int w = 40, h = 30;
  const std::vector<uint8_t> input = Gradient(w, h);
  const int invert = MakeItem(InvertingScript());
  ASSERT_GT(invert, 0);
  int result = 0;
  EXPECT_LE(MaxDifference(RenderBundles(input, w, h, {invert}, kFrameDefaultFlags, 1, &result), Inverted(input)), 1);
  EXPECT_NE(result, 0);

  const int controller = MakeAvatar();
  ASSERT_GT(controller, 0);
  Scene()->gl_clear = true;
  // As bytes this is 0.2 * 255 = 51, 102 and 153, the solid background expected below.
  Scene()->gl_clear_color = {0.2f, 0.4f, 0.6f, 1.f};
  Scene()->enable_render_camera = false;
  EXPECT_LE(MaxDifference(RenderBundles(input, w, h, {controller}, kFrameDefaultFlags, 2),
                          WithAvatar(Solid(w, h, {51, 102, 153, 255}), w, h)),
            2);
  Scene()->enable_render_camera = true;
  EXPECT_LE(MaxDifference(RenderBundles(input, w, h, {controller}, kFrameDefaultFlags, 3), WithAvatar(input, w, h)), 2);
  // One entry for each of the two controller frames; the inverting frame ran without this item.
  EXPECT_EQ(ItemLog(controller), "RenderNonFace,RenderNonFace");
  EXPECT_EQ(vkCheckGLError(), 0);
}

TEST_F(BundlesCore, SplitViewPutsTheAvatarFrameBesideTheImage) {
  constexpr int w = 16, h = 12;
  const int controller = MakeAvatar();
  ASSERT_GT(controller, 0);
  // Inverting the main image makes the halves differ, so swapped sides would fail.
  std::vector<uint8_t> main = Gradient(w, h), second = Inverted(main);
  VKSplitViewInfo info = SplitRecord(2 * w, h, 0.5f, 0, 0, 0, 0);
  info.image = second.data();
  std::vector<uint8_t> out(size_t(2 * w) * h * 4);
  int items[] = {controller};
  EXPECT_NE(vkRenderBundlesSplitView(FRAME_FORMAT_RGBA_BUFFER, out.data(), FRAME_FORMAT_RGBA_BUFFER, main.data(), w,
                                     h, 1, items, 1, kFrameDefaultFlags, nullptr, &info),
            0);
  std::vector<uint8_t> left, right;
  for (int y = 0; y < h; ++y) {
    // A row is 2 * 16 * 4 = 128 bytes: the first 64 belong to the left half, the rest to the
    // right.
    const auto row = out.begin() + ptrdiff_t(y) * 2 * w * 4;
    left.insert(left.end(), row, row + w * 4);
    right.insert(right.end(), row + w * 4, row + 2 * w * 4);
  }
  // The scene wants the camera, so the avatar stands over the main input.
  EXPECT_LE(MaxDifference(left, WithAvatar(main, w, h)), 2);
  EXPECT_LE(MaxDifference(right, second), 1);
  EXPECT_EQ(vkCheckGLError(), 0);
}

}  // namespace
}  // namespace kelo::test
