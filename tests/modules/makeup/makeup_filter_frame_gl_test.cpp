// A makeup item through the public render call on the 3.3 compatibility and core contexts: a
// package of UV files, shaders and one face texture, a stand-in 239-point face, and one frame
// whose face shader paints the face in the item's colour while every other pixel stays the input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "makeup_pipeline2_fixture.h"
#include "modules/makeup/makeup.h"
#include "support/gl_test.h"
#include "tests/core/frame/render_frame.h"
#include "tests/modules/modules_heap.h"

namespace kelo::test {
namespace {

constexpr int kSize = kFace2Size;

template <class Base>
class MakeupItemFrame : public Base {
 protected:
  void SetUp() override {
    Base::SetUp();
    SetUpLibraryOnThisContext();
    const std::vector<float> face = SecondGenFace(kSize);
    std::vector<float> first75(face.begin(), face.begin() + 150);
    // The face layer's mesh also reaches two extra points, here on the cheeks.
    const std::vector<float> extra = {0.45f * kSize, 0.55f * kSize, 0.55f * kSize, 0.55f * kSize};
    const nlohmann::json faces = nlohmann::json::array(
        {{{"rect", {40, 40, 180, 200}}, {"score", 0.9}, {"track_id", 1}, {"landmarks", first75},
          {"dense_landmarks", face}, {"landmarks_extra", extra}}});
    std::vector<uint8_t> bytes = Bytes({{"kind", "face"}, {"frames", {{{"faces", faces}}}}});
    ASSERT_TRUE(VkAIWrapper::Instance().AIOnDemandCreateModel(int(VKAITYPE_FACEPROCESSOR), bytes));
  }
  void TearDown() override {
    DropStandInFaces();
    ReleaseLibraryGL();
    Base::TearDown();
  }
};

using Contexts = ::testing::Types<GLTest, GLCoreTest>;
TYPED_TEST_SUITE(MakeupItemFrame, Contexts);

TYPED_TEST(MakeupItemFrame, TheFaceTakesTheItemColourAndTheRestStaysTheInput) {
  const int item = CreateItem(MakeupItemFiles(MakeupItemScript(), false));
  ASSERT_GT(item, 0);
  const std::vector<uint8_t> input = Gradient(kSize, kSize);
  const std::vector<uint8_t> out = RenderRgba(input, kSize, kSize, {item});
  auto at = [&](const std::vector<uint8_t>& p, int x, int y) {
    const size_t i = (size_t(y) * kSize + size_t(x)) * 4;
    return Rgba{p[i], p[i + 1], p[i + 2], p[i + 3]};
  };
  // The face's middle (point 64 at 0.5, 0.66 of the frame) is painted.
  const Rgba painted = at(out, kSize / 2, int(0.6f * kSize));
  EXPECT_NEAR(painted[0], 51, 1);
  EXPECT_NEAR(painted[1], 102, 1);
  EXPECT_NEAR(painted[2], 204, 1);
  // Outside the face every pixel is the input's.
  size_t changedOutside = 0, changedInside = 0;
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      const bool far = x < 8 || x >= kSize - 8 || y < 8;
      if (at(out, x, y) == at(input, x, y)) continue;
      (far ? changedOutside : changedInside) += 1;
    }
  EXPECT_EQ(changedOutside, 0u);
  EXPECT_GT(changedInside, size_t(kSize * kSize / 20));

  // With the makeup off the whole frame is the input.
  EXPECT_EQ(vkItemSetParamd(item, "is_makeup_on", 0), 1);
  EXPECT_EQ(RenderRgba(input, kSize, kSize, {item}, 0x1F0, 2), input);
  vkDestroyItem(item);
}

}  // namespace
}  // namespace kelo::test
