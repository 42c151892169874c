// A beauty item's whole-image work in the output of the public render call, on a ramp without
// faces, on the 3.3 compatibility and core contexts: nothing on gives the plain frame, a lookup
// table filters the frame, and the smoothing mix draws the blurred frame into it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/gl/gl_api.h"
#include "core/gl/gl_render_target.h"
#include "core/kelo_context.h"
#include "support/gl_test.h"
#include "tests/core/frame/render_frame.h"
#include "tests/modules/beautify/beauty_package.h"

namespace kelo::test {
namespace {

constexpr int kSide = 64;

// A mix that takes half the frame and half the blurred frame, whatever the strength.
constexpr char kHalfMix[] =
    "vec4 shader_main_s_clear_blur_mix(vec2 st, vec4 C) {\n"
    "  vec3 blurred = texture2D(tex_beautified_s_clear_blur_mix, st).rgb;\n"
    "  return vec4(mix(C.rgb, blurred, 0.5 + 0.0 * blur_amount_s_clear_blur_mix), C.a);\n"
    "}\n";

template <class Base>
class BeautyPixels : public Base {
 protected:
  void SetUp() override {
    Base::SetUp();
    SetUpLibraryOnThisContext();
    DropStandInFaces();
    input = Gradient(kSide, kSide);
    plain = RenderRgba(input, kSide, kSide, {});
  }
  void TearDown() override {
    ReleaseLibraryGL();
    Base::TearDown();
  }

  static int Item(const ScenePackage& package, std::initializer_list<std::pair<const char*, double>> params) {
    const int item = MakeBeautyItem(package);
    for (const auto& [name, value] : params) EXPECT_EQ(vkItemSetParamd(item, name, value), 1) << name;
    return item;
  }
  static std::vector<uint8_t> TargetPixels(const std::string& name) {
    GLRenderTarget* t = g_context.m_rtts.at(name).get();
    glBindFramebuffer(GL_FRAMEBUFFER, t->getFBO());
    std::vector<uint8_t> px = ReadPixels(0, 0, t->width, t->height);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return px;
  }

  std::vector<uint8_t> input, plain;
};

using Contexts = ::testing::Types<GLTest, GLCoreTest>;
TYPED_TEST_SUITE(BeautyPixels, Contexts);

TYPED_TEST(BeautyPixels, NoSmoothingGivesThePlainFrame) {
  const int item = this->Item(BeautyPackage(), {{"blur_level", 0.0}});
  ASSERT_GT(item, 0);
  EXPECT_EQ(RenderRgba(this->input, kSide, kSide, {item}), this->plain);
  EXPECT_EQ(vkCheckGLError(), 0);
}

TYPED_TEST(BeautyPixels, AnInvertingLookupTableInvertsTheFrame) {
  const int item = this->Item(BeautyTablesPackage(), {{"filter_level", 1.0}});
  ASSERT_GT(item, 0);
  ASSERT_EQ(vkItemSetParams(item, "filter_name", "invert"), 1);
  EXPECT_LE(MaxDifference(RenderRgba(this->input, kSide, kSide, {item}), Inverted(this->plain)), 1);
  EXPECT_EQ(vkCheckGLError(), 0);
}

TYPED_TEST(BeautyPixels, TheMixTakesHalfTheBlurredFrame) {
  ScenePackage package = BeautyPackage();
  package.Set("face_blur_mix.glsl", kHalfMix);
  const int item = this->Item(package, {{"blur_level", 3.0}, {"blur_type", 0.0}, {"lower_quality", 0.0}});
  ASSERT_GT(item, 0);
  // The ramp with a bright red column every eighth, which the blur visibly spreads.
  std::vector<uint8_t> striped = this->input;
  for (size_t i = 0; i < striped.size(); i += 4)
    if ((i / 4) % 8 == 0) striped[i] = 255;
  const std::vector<uint8_t> plain = RenderRgba(striped, kSide, kSide, {});
  const std::vector<uint8_t> out = RenderRgba(striped, kSide, kSide, {item});
  const std::vector<uint8_t> blurred = this->TargetPixels("g_blur_context1");
  ASSERT_EQ(blurred.size(), out.size());
  EXPECT_GT(MaxDifference(blurred, plain), 8);  // the blur did change the frame
  std::vector<uint8_t> expected(out.size());
  for (size_t i = 0; i < out.size(); ++i)
    expected[i] = i % 4 == 3 ? 255 : uint8_t((int(plain[i]) + int(blurred[i]) + 1) / 2);
  EXPECT_LE(MaxDifference(out, expected), 1);
  EXPECT_EQ(vkCheckGLError(), 0);
}

}  // namespace
}  // namespace kelo::test
