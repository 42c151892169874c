// The eye-brightening pass and the skin-mask passes on the 3.3 compatibility and core contexts:
// the eye rectangles drawn and copied back, the orientation the skin mask's composition gets for
// each input transform, the kept mask of the temporal smoothing, and the refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/gl/gl_render_target.h"
#include "tests/core/log_capture.h"
#include "tests/modules/beautify/beautify_fixture.h"

namespace kelo::test {
namespace {

using Floats = BeautifyImage::FloatUniformMap;

const std::string kVS =
    "varying vec2 texc;\nvoid main(){texc = Pquad; gl_Position = vec4(Pquad * 2.0 - 1.0, 0.0, 1.0);}";
const std::string kCopyFS = "varying vec2 texc;\nvoid main(){gl_FragColor = texture2D(tex_origin, texc);}";
const std::string kSkinFS =
    "varying vec2 texc;\nvoid main(){gl_FragColor = texture2D(tex_skin, texc) * texture2D(tex_skin_blur, texc);}";
// Ignores the sampled colour, so pixels the pass touched stand out red on black. The function name
// has to match the "eff" passed along with this text.
const std::string kRedEffect = "vec4 eff(vec2 st, vec4 C){ return vec4(1.0, 0.0, 0.0, 1.0); }\n";

template <class Base>
class EyeAndSkin : public BeautifyFixture<Base> {
 protected:
  // A cleared target of w x h registered under name.
  static GLRenderTarget& Target(const std::string& name, int w, int h) {
    // The local pointer ends with this function; the returned reference relies on g_context
    // keeping the target under its name.
    std::shared_ptr<GLRenderTarget> t = g_context.CheckAndCreateRTT(name, w, h, 0, 0, false, GL_RGBA8);
    // Left bound on return, so the target made last is the current one. The eye tests therefore
    // make the input first and the target to draw into second.
    t->bind();
    glViewport(0, 0, w, h);
    glClearColor(0.f, 0.f, 0.f, 1.f);
    glClear(GL_COLOR_BUFFER_BIT);
    return *t;
  }
  // The rows and columns of target whose pixels are red: {xmin, xmax, ymin, ymax}, all -1 for none.
  static std::array<int, 4> RedSpan(const GLRenderTarget& t, int xFrom, int xTo) {
    std::vector<Rgba> px = EyeAndSkin::Pixels(t);
    // The maxima are one past the last red pixel: columns 8 to 31 give 8 and 32. Limiting x to the
    // range from xFrom up to xTo keeps the two eyes apart.
    std::array<int, 4> span{-1, -1, -1, -1};
    for (int y = 0; y < t.height; ++y)
      for (int x = xFrom; x < xTo; ++x)
        if (px[size_t(y) * size_t(t.width) + size_t(x)][0] > 128) {
          if (span[0] < 0 || x < span[0]) span[0] = x;
          span[1] = std::max(span[1], x + 1);
          if (span[2] < 0) span[2] = y;
          span[3] = y + 1;
        }
    return span;
  }
};
TYPED_TEST_SUITE(EyeAndSkin, Contexts);

TYPED_TEST(EyeAndSkin, EyeRectanglesAreDrawnThenCopiedBack) {
  GLRenderTarget& input = this->Target("eye_input", 100, 200);
  this->SetGlobal("m_texid_raw_input", input.getTex());
  GLRenderTarget& current = this->Target("eye_current", 100, 200);
  // Each box is x0, y0, x1, y1. The drawn rectangle grows by a tenth of the box on each side, the
  // copied one by a twentieth. The second box is 20 by 40: drawn x runs from 60 - 2 = 58 to 82 and
  // y from 20 - 4 = 16 to 64, while copied x runs from 59 to 81 and y from 18 to 62. The copy thus
  // stays inside what was drawn.
  const std::vector<float> boxes = {10, 40, 30, 60, 60, 20, 80, 60};
  ASSERT_TRUE(BeautifyImage::EyeBrightenPassV2(kRedEffect, "eff", {}, boxes, 100, 200));
  EXPECT_EQ(GLRenderTarget::CurRtt, &current);  // the binding comes back
  EXPECT_EQ(this->RedSpan(current, 0, 50), (std::array<int, 4>{8, 32, 38, 62}));
  EXPECT_EQ(this->RedSpan(current, 50, 100), (std::array<int, 4>{58, 82, 16, 64}));
  EXPECT_EQ(this->RedSpan(input, 0, 50), (std::array<int, 4>{9, 31, 39, 61}));
  EXPECT_EQ(this->RedSpan(input, 50, 100), (std::array<int, 4>{59, 81, 18, 62}));
}

TYPED_TEST(EyeAndSkin, EyePassRefusals) {
  GLRenderTarget& input = this->Target("eye_input", 16, 16);
  GLRenderTarget& current = this->Target("eye_current", 16, 16);
  const std::vector<float> boxes = {2, 2, 6, 6, 8, 8, 12, 12};
  struct Case {
    const char* name;
    double rawInput;
    std::vector<float> boxes;
    const char* log;
  };
  // Seven values do not make two boxes of four, and texture 0 belongs to no target that the result
  // could be copied back to.
  for (const Case& c : {Case{"seven box values", double(input.getTex()), {2, 2, 6, 6, 8, 8, 12}, "7 box values"},
                        Case{"input without target", 0.0, boxes, "input_rtt nullptr"}}) {
    SCOPED_TRACE(c.name);
    this->SetGlobal("m_texid_raw_input", c.rawInput);
    LogCapture log;
    EXPECT_FALSE(BeautifyImage::EyeBrightenPassV2(kRedEffect, "eff", {}, c.boxes, 16, 16));
    EXPECT_TRUE(log.Has(c.log));
    // -1 means no red: a refusal must come before the draw into current as well as before the copy
    // into input.
    EXPECT_EQ(this->RedSpan(current, 0, 16)[0], -1);
    EXPECT_EQ(this->RedSpan(input, 0, 16)[0], -1);
  }
}

// The composition pass of the skin mask sees the input orientation: a probe writes its uniforms.
TYPED_TEST(EyeAndSkin, SkinMaskOrientationByTransform) {
  constexpr int kMask = 4;
  const std::vector<uint8_t> white(kMask * kMask * 4, 255);
  const GLuint mask = TexelTexture(kMask, kMask, white);
  // Values from -1 to 1 are squeezed into a colour as v * 0.25 + 0.5. The terms times 0.0 name the
  // remaining uniforms without changing the result.
  const std::string angles =
      "void main(){gl_FragColor = vec4(flip_x, flip_y, cosAngle, sinAngle) * 0.25 + 0.5 + 0.0 * model_matrix[0] +"
      " 0.0 * vec4(width, height, out_wh + in_wh + width_rot + height_rot) + 0.0 * texture2D(tex_skin, texc) +"
      " 0.0 * texture2D(tex_skin_blur, texc);}";
  // A pixel has four channels and six values are wanted, so the rotated sizes get a probe of their
  // own. Divided by 2560, 720 is stored as about 72 and 1280 as about 128, well apart.
  const std::string sizes =
      "void main(){gl_FragColor = vec4(width_rot / 2560.0, height_rot / 2560.0, 0.0, 1.0) + 0.0 * model_matrix[0] +"
      " 0.0 * vec4(flip_x, flip_y, cosAngle, sinAngle) + 0.0 * vec4(width, height, out_wh + in_wh) +"
      " 0.0 * texture2D(tex_skin, texc) + 0.0 * texture2D(tex_skin_blur, texc);}";
  const std::string fs = "varying vec2 texc;\n";
  struct Row {
    float flipX, flipY;
    int wRot, hRot;
    float cos, sin;
  };
  // Row 0: no transform set, the frame as the input is; then transforms 0 to 7, each turning the
  // frame by its own flips and quarter turns.
  const Row rows[9] = {{1, 1, 720, 1280, 1, 0},    {1, -1, 720, 1280, 1, 0},   {1, -1, 1280, 720, 0, 1},
                       {1, -1, 720, 1280, -1, 0},  {1, -1, 1280, 720, 0, -1},  {-1, -1, 720, 1280, -1, 0},
                       {-1, -1, 720, 1280, 1, 0},  {-1, -1, 1280, 720, 0, -1}, {-1, -1, 1280, 720, 0, 1}};
  std::vector<float> matrix = {2, 0, 10, 0, 3, 20};
  // Repeats the probe's encoding: -1 gives 64, 0 gives 128 and 1 gives 191, so a tolerance of 1
  // cannot confuse them.
  auto level = [](float v) { return int(std::lround((v * 0.25f + 0.5f) * 255.f)); };
  for (int r = 0; r < 9; ++r) {
    SCOPED_TRACE(r - 1);
    // Reset first, so that row 0 runs with no transform and no row inherits the one before.
    g_context.m_buf_mat.Reset();
    if (r > 0) g_context.m_buf_mat.SetInputMatrixState(TRANSFORM_MATRIX(r - 1));
    const Row& row = rows[r];
    for (const std::string* probe : {&angles, &sizes}) {
      const uint32_t out = BeautifyImage::BeautifyPreprocessBlurSkinSeg(
          kMask, kMask, 720, 1280, kVS, kCopyFS, matrix, "gauss", "", "", "", kVS, fs + *probe, "choose", kVS,
          kCopyFS, "erode", "", "", "", int(mask), "rtt_skin_seg");
      ASSERT_NE(out, 0u);
      const Rgba p = this->PixelOf(*this->Named("rtt_skin_seg"), 1, 1);
      if (probe == &angles) {
        EXPECT_NEAR(p[0], level(row.flipX), 1);
        EXPECT_NEAR(p[1], level(row.flipY), 1);
        EXPECT_NEAR(p[2], level(row.cos), 1);
        EXPECT_NEAR(p[3], level(row.sin), 1);
      } else {
        EXPECT_NEAR(p[0], std::lround(row.wRot / 2560.f * 255.f), 1);
        EXPECT_NEAR(p[1], std::lround(row.hRot / 2560.f * 255.f), 1);
      }
    }
  }
  // The last transform would otherwise stay in the shared context and turn the next call too.
  g_context.m_buf_mat.Reset();
  // Half the mask size for the filtering targets, rounded up.
  std::vector<float> m6 = {1, 0, 0, 0, 1, 0};
  // The odd width shows the rounding: 257 / 2 goes up to 129, where truncation would give 128. The
  // mask itself keeps its full size.
  ASSERT_NE(BeautifyImage::BeautifyPreprocessBlurSkinSeg(257, 256, 720, 1280, kVS, kCopyFS, m6, "gauss", "", "", "",
                                                         kVS, kSkinFS, "choose", kVS, kCopyFS, "erode", "", "", "",
                                                         int(mask), "rtt_skin_seg"),
            0u);
  EXPECT_EQ(this->SizeOf("rtt_other_skin_erode"), (std::array<int, 2>{129, 128}));
  EXPECT_EQ(this->SizeOf("rtt_skin_seg"), (std::array<int, 2>{257, 256}));
  glDeleteTextures(1, &mask);
}

TYPED_TEST(EyeAndSkin, SkinMaskRefusesShortMatricesAndEmptySizes) {
  const GLuint mask = TexelTexture(2, 2, std::vector<uint8_t>(16, 255));
  std::vector<float> five = {1, 0, 0, 0, 1}, six = {1, 0, 0, 0, 1, 0};
  LogCapture log;
  EXPECT_EQ(BeautifyImage::BeautifyPreprocessBlurSkinSeg(2, 2, 8, 8, kVS, kCopyFS, five, "g", "", "", "", kVS,
                                                         kCopyFS, "c", kVS, kCopyFS, "e", "", "", "", int(mask),
                                                         "rtt_skin_seg"),
            0u);
  EXPECT_TRUE(log.Has("5 matrix values"));
  // The matrix is long enough here, so the zero width alone causes the refusal.
  EXPECT_EQ(BeautifyImage::BeautifyPreprocessBlurSkinSeg(0, 2, 8, 8, kVS, kCopyFS, six, "g", "", "", "", kVS,
                                                         kCopyFS, "c", kVS, kCopyFS, "e", "", "", "", int(mask),
                                                         "rtt_skin_seg"),
            0u);
  EXPECT_EQ(BeautifyImage::BeautifyPreprocessSkinSegSmooth(2, -1, 8, 8, kVS, kCopyFS, "s", kVS, kCopyFS, "g", kVS,
                                                           kCopyFS, "d", int(mask), int(mask), "rtt_skin_smooth"),
            0u);
  // Null shows that the matrix and size checks come before this target is made.
  EXPECT_EQ(this->Named("rtt_skin_seg"), nullptr);
  glDeleteTextures(1, &mask);
}

// The kept mask is a copy: smoothing against it never reads the target it writes.
TYPED_TEST(EyeAndSkin, SmoothingReadsTheKeptCopy) {
  const GLuint first = TexelTexture(4, 4, std::vector<uint8_t>(64, 200));
  const GLuint second = TexelTexture(4, 4, std::vector<uint8_t>(64, 40));
  // The mask of 200 is kept, then the mask of 40 comes in as the new one. lastFS outputs the kept
  // mask alone, so 200 in the result means that the copy was read; 40 would mean the new mask was.
  const uint32_t kept = BeautifyImage::KeepSkinMask(4, 4, kVS, first);
  ASSERT_NE(kept, 0u);
  EXPECT_EQ(this->SizeOf("rtt_skin_last_mask"), (std::array<int, 2>{2, 2}));
  const std::string lastFS = "varying vec2 texc;\nvoid main(){gl_FragColor = texture2D(tex_last_mask, texc) + "
                             "0.0 * texture2D(tex_mask, texc) + 0.0 * texture2D(tex_diff, texc);}";
  const std::string diffFS =
      "varying vec2 texc;\nvoid main(){gl_FragColor = texture2D(tex_mask, texc) - texture2D(tex_last_mask, texc);}";
  const uint32_t smooth = BeautifyImage::BeautifyPreprocessSkinSegSmooth(
      4, 4, 8, 8, kVS, lastFS, "s", kVS, kCopyFS, "g", kVS, diffFS, "d", int(second), int(kept), "other");
  ASSERT_NE(smooth, 0u);
  EXPECT_EQ(this->PixelOf(*this->Named("rtt_skin_smooth"), 1, 1)[0], 200);
  // The name still leads to the same texture, so the smoothing has not replaced the kept mask.
  EXPECT_EQ(this->Named("rtt_skin_last_mask")->getTex(), kept);
  glDeleteTextures(1, &first);
  glDeleteTextures(1, &second);
}

}  // namespace
}  // namespace kelo::test
