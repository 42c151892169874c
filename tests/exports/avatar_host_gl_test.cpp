// An avatar host that links only libkelo.so: it sets the library up on its EGL context, makes a
// controller item (whose non-face pass draws the avatar scene), a mesh bundle and a data bundle,
// and then does everything else through the exported API: a scene with two instances, the bundles
// bound, the instances placed and coloured, the scene's projection, three item-path frames, and
// the placement, boxes, clip planes and skin colour index read back.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "core/api/kelo.h"
#include "support/egl_context.h"
#include "tests/exports/avatar_host.h"
#include "tests/support/promised_bounds.h"

namespace kelo::test {
namespace {

using namespace avatar_host;

class AvatarHost : public ::testing::Test {
 protected:
  // Not about time: a first frame on a slow or busy machine fits this budget.
  const ScopedItemBudget untimed_{kRoomyBudget};
  void SetUp() override {
    ASSERT_TRUE(context_.Create(GLVariant::Compat33)) << context_.error();
    ASSERT_EQ(vkSetup(nullptr, 0, nullptr), 1);
  }
  void TearDown() override { vkDestroyLibData(); }

  EglContext context_;
};

TEST_F(AvatarHost, ASceneOfTwoPlacedInstancesRendersAndAnswersThroughTheExportedAPI) {
  const int controller = Create(FixturePackage("controller"));
  const int body = Create(BoxBody());
  const int palette = Create(FixturePackage("palette"));
  ASSERT_GE(controller, 1);
  ASSERT_GE(body, 1);
  ASSERT_GE(palette, 1);

  const int scene = vkCreateScene();
  ASSERT_GT(scene, 0);
  ASSERT_EQ(vkSetCurrentScene(scene), 1);
  const int left = vkCreateInstance(scene), right = vkCreateInstance(scene);
  ASSERT_GT(left, 0);
  ASSERT_GT(right, 0);
  ASSERT_NE(left, right);
  const int bundles[] = {body, palette};
  EXPECT_EQ(vkBindItemsToInstance(left, bundles, 2), 2);
  EXPECT_EQ(vkBindItemsToInstance(right, &body, 1), 1);

  FrontCamera(scene);
  EXPECT_EQ(vkSetInstanceTargetPosition(left, -15.0f, 0.0f, 0.0f), 1);
  EXPECT_EQ(vkSetInstanceTargetPosition(right, 15.0f, 5.0f, 0.0f), 1);

  Frame({controller}, 1);
  // The palette reaches the scene once its instance has been drawn; then a colour picks an entry.
  EXPECT_EQ(vkSetInstanceColor(left, "skin_color", 178, 128, 98), 1);
  Frame({controller}, 2);
  const std::vector<uint8_t> out = Frame({controller}, 3);

  EXPECT_EQ(vkGetInstanceSkinColorIndex(left), 1);
  EXPECT_FLOAT_EQ(vkGetProjectionMatrixZnear(scene), 10.0f);
  EXPECT_EQ(vkGetProjectionMatrixZfar(scene), 500);

  struct Case {
    int instance;
    std::array<float, 3> position;
  } cases[] = {{left, {-15.0f, 0.0f, 0.0f}}, {right, {15.0f, 5.0f, 0.0f}}};
  std::array<float, 4> boxes[2];
  for (size_t i = 0; i < 2; ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.instance);
    std::array<float, 3> position{};
    ASSERT_EQ(vkGetInstancePosition(c.instance, position.data(), 3), 1);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(position[k], c.position[k], 1e-3f);
    std::array<float, 6> local{};
    ASSERT_EQ(vkGetInstanceLocalBoundingBox(c.instance, local.data(), 6), 1);
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(local[k], -5.0f, 1e-3f);
      EXPECT_NEAR(local[k + 3], 5.0f, 1e-3f);
    }
    std::array<float, 4>& box = boxes[i];
    ASSERT_EQ(vkGetInstanceBoundingBoxScreenCoordinate(c.instance, box.data(), 4), 1);
    std::array<float, 4> offset{};
    ASSERT_EQ(vkGetInstanceBoundingBoxScreenCoordinateWithOffset(c.instance, offset.data(), 4, 0, 0, 0, 0, 0, 0), 1);
    EXPECT_EQ(offset, box);
    ASSERT_LT(box[0], box[2]);
    ASSERT_LT(box[1], box[3]);
    // Inside its box (origin bottom-left) the frame shows the box's colour, the input beside it.
    const int x = static_cast<int>((box[0] + box[2]) / 2), y = kH - 1 - static_cast<int>((box[1] + box[3]) / 2);
    const uint8_t* centre = PixelAt(out, x, y);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(centre[k], kBoxColour[static_cast<size_t>(k)], 2) << k;
  }
  // The right instance stands further right and higher on the frame; between them the input shows.
  EXPECT_GT(boxes[1][0], boxes[0][2]);
  EXPECT_GT(boxes[1][1], boxes[0][1]);
  const int between = static_cast<int>((boxes[0][2] + boxes[1][0]) / 2);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(out[(static_cast<size_t>(kH / 2) * kW + between) * 4 + k], kInput[k]);

  vkDestroyItem(palette);
  vkDestroyItem(body);
  vkDestroyItem(controller);
}

}  // namespace
}  // namespace kelo::test
