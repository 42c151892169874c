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

// An item's own filter pass over a triangle in the face stage: its mesh given as objects of
// [x, y] and [i, j, k] values (the form that needs the built-in Map2Array) draws the pixels the
// flat arrays draw.
TYPED_TEST(MakeupItemFrame, AnItemsFilterPassDrawsAlikeFromObjectsAndFlatArrays) {
  const std::string script = R"JS(({
    aitype: 256, form: 0,
    SetParam: function (k, v) { this[k] = v; return 1; },
    MakeupFilter: function (face) {
      var vs = 'void main(){ stf = Ps; uv = UV; gl_Position = vec4(Ps * 2.0 - 1.0, 0.0, 1.0); }';
      var fs = 'void main(){ gl_FragColor = vec4(mix(texture2D(tex, stf).rgb, vec3(uv, 0.5), 0.7), 1.0); }';
      if (this.form == 0)
        Vantelisk.MakeupFilterPass('vec2 uv;', vs, {}, fs, {}, {a: [0.2, 0.2], b: [0.8, 0.3], c: [0.5, 0.9]},
                                   {a: [0, 0], b: [1, 0], c: [0.5, 1]}, {t: [0, 1, 2]}, 0, 0);
      else
        Vantelisk.MakeupFilterPass('vec2 uv;', vs, {}, fs, {}, [0.2, 0.2, 0.8, 0.3, 0.5, 0.9], [0, 0, 1, 0, 0.5, 1],
                                   [0, 1, 2], 1, 0);
      return 1;
    }
  }))JS";
  const int item = CreateItem({{"script.js", script}});
  ASSERT_GT(item, 0);
  const std::vector<uint8_t> input = Gradient(kSize, kSize);
  const std::vector<uint8_t> objects = RenderRgba(input, kSize, kSize, {item});
  EXPECT_EQ(vkItemSetParamd(item, "form", 1), 1);
  const std::vector<uint8_t> arrays = RenderRgba(input, kSize, kSize, {item}, 0x1F0, 2);
  EXPECT_EQ(objects, arrays);
  size_t changed = 0;
  for (size_t i = 0; i < input.size(); ++i) changed += objects[i] != input[i];
  EXPECT_GT(changed, input.size() / 10) << "the triangle covers about a fifth of the frame";
  vkDestroyItem(item);
}

}  // namespace
}  // namespace kelo::test
