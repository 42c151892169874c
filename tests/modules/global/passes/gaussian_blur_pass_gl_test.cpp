// The Gaussian blur on real targets: the level mapping, the identity at level 0, the composite
// against a CPU model of the kernel, its cached techniques and the state it leaves.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/gl/gl_script_technique.h"
#include "modules/global/passes/gaussian_blur_pass.h"
#include "pass_fixture.h"
#include "tests/core/log_capture.h"

namespace kelo::test {
namespace {

// ---- A CPU model of the pass, written from the kernel's definition --------------------------
struct Image {
  int w = 0, h = 0;
  // Row by row, four values to a pixel. All start at 0, which Blurred relies on: pixels its passes
  // skip stay transparent black.
  std::vector<double> px;  // RGBA in [0, 1]

  Image(int width, int height) : w(width), h(height), px(size_t(width) * size_t(height) * 4, 0.0) {}
  double& at(int x, int y, int c) { return px[(size_t(y) * size_t(w) + size_t(x)) * 4 + size_t(c)]; }
  // Clamping the coordinates repeats the edge texel, so callers may ask for positions outside the
  // image; at() has no such guard and needs valid ones.
  double get(int x, int y, int c) const {
    x = std::clamp(x, 0, w - 1);
    y = std::clamp(y, 0, h - 1);
    return px[(size_t(y) * size_t(w) + size_t(x)) * 4 + size_t(c)];
  }
  // GL_LINEAR with clamp-to-edge.
  void Sample(double u, double v, double out[4]) const {
    // Texel centres lie at half positions, hence the 0.5: u = (x + 0.5) / w gives a fraction of 0
    // and returns texel x unmixed. At u = 0 the position is -0.5, so texels -1 and 0 are mixed,
    // and get() makes both of them texel 0.
    const double x = u * w - 0.5, y = v * h - 0.5;
    const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    const double fx = x - x0, fy = y - y0;
    for (int c = 0; c < 4; ++c)
      out[c] = (get(x0, y0, c) * (1 - fx) + get(x0 + 1, y0, c) * fx) * (1 - fy) +
               (get(x0, y0 + 1, c) * (1 - fx) + get(x0 + 1, y0 + 1, c) * fx) * fy;
  }
  // Stored in an 8-bit target.
  void Quantize() {
    // The clamp matters for alpha, which the blur passes leave as an undivided sum that can exceed
    // 1.
    for (double& v : px) v = std::round(std::clamp(v, 0.0, 1.0) * 255.0) / 255.0;
  }
};

// Three stages: a horizontal blur that also shrinks the picture into a corner region of the
// target, a vertical blur within that region, and a composite that stretches it back and mixes in
// the source.
Image Blurred(const Image& source, double level) {
  const int W = source.w, H = source.h;
  const double m = std::min(W, H);
  // The short side after shrinking, from the full m at level 0 down to 100 at level 1. For 240x320
  // at level 0.5 it is 240 - 140 * 0.5 = 170, which gives a kernel size of 34 and a scale of
  // 0.708.
  const double s = m - (m - 100) * level;
  const double ksize = level * s * 0.4;
  // With a short side under 100, s grows past m (48 at level 0.5 gives 74), and the cap keeps the
  // picture from being enlarged.
  const double scale = std::min(1.0, s / m);
  const double sigma = ((ksize - 1) * 0.5 - 1) * 0.3 + 0.8;
  const double k = 1 / (2 * sigma * sigma);
  // One texel more than the region, so the composite's linear filter finds blurred texels at the
  // border instead of empty ones. At width 240 and scale 170/240, columns 0 to 170 are filled.
  const double maxX = scale + 1.0 / W, maxY = scale + 1.0 / H;

  Image horizontal(W, H), vertical(W, H), out(W, H);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const double u = (x + 0.5) / W, v = (y + 0.5) / H;
      if (!(u < maxX && v < maxY)) continue;
      double sum = 0, res[4] = {0, 0, 0, 0}, t[4];
      for (int i = -10; i <= 10; ++i) {
        const double weight = std::exp(-i * i * k);
        sum += weight;
        // The tap offset is added before dividing by scale, so taps are one texel apart in the
        // shrunk picture and 1 / scale texels apart in the source.
        source.Sample((u + double(i) / W) / scale, v / scale, t);
        for (int c = 0; c < 4; ++c) res[c] += weight * t[c];
      }
      // Colour is divided by the weight sum but alpha is not. The composite writes its own alpha,
      // so this does not show in the result.
      for (int c = 0; c < 3; ++c) horizontal.at(x, y, c) = res[c] / sum;
      horizontal.at(x, y, 3) = res[3];
    }
  // The next stage reads an 8-bit target, so the rounding has to happen here as well, not just at
  // the end.
  horizontal.Quantize();
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const double u = (x + 0.5) / W, v = (y + 0.5) / H;
      if (!(u < maxX && v < maxY)) continue;
      double sum = 0, res[4] = {0, 0, 0, 0}, t[4];
      // Eleven taps at offsets -9.5, -7.5 up to 10.5. Each falls midway between two rows, so
      // linear filtering averages both and the taps cover 22 rows.
      for (int i = -10; i <= 10; i += 2) {
        const double o = i + 0.5;
        const double weight = std::exp(-o * o * k);
        sum += weight;
        double v2 = v + o / H;
        // A tap past the region's end would pick up empty texels and darken the border, so it
        // reads the current row instead.
        if (v2 >= scale) v2 = v;
        horizontal.Sample(u, v2, t);
        for (int c = 0; c < 4; ++c) res[c] += weight * t[c];
      }
      for (int c = 0; c < 3; ++c) vertical.at(x, y, c) = res[c] / sum;
      vertical.at(x, y, 3) = res[3];
    }
  vertical.Quantize();
  // The source's share falls from 1 at level 0 to 0 at level 0.1 and above; at 0.05 the result is
  // half blur, half source.
  const double keep = 1 - std::clamp(level * 10, 0.0, 1.0);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      double blur[4];
      vertical.Sample((x + 0.5) / W * scale, (y + 0.5) / H * scale, blur);
      for (int c = 0; c < 3; ++c) out.at(x, y, c) = blur[c] * (1 - keep) + source.get(x, y, c) * keep;
      out.at(x, y, 3) = 1;
    }
  out.Quantize();
  return out;
}

// Smooth colour with one hard edge, so the blur has something to spread.
std::vector<uint8_t> Picture(int w, int h) {
  std::vector<uint8_t> p;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Stays between 28 and 228, so the cast to a byte cannot wrap.
      p.push_back(uint8_t(128 + 100 * std::sin(x / 13.0) * std::cos(y / 17.0)));
      p.push_back(uint8_t(255 * x / (w - 1)));
      p.push_back(x < w / 2 ? 40 : 220);
      p.push_back(255);
    }
  return p;
}

Image ToImage(const std::vector<uint8_t>& bytes, int w, int h) {
  Image image(w, h);
  for (size_t i = 0; i < bytes.size(); ++i) image.px[i] = bytes[i] / 255.0;
  return image;
}

// The largest gap in any channel, in steps of 1/255. The image must hold at least as many values
// as there are bytes.
int MaxDifference(const std::vector<uint8_t>& actual, const Image& expected) {
  int worst = 0;
  for (size_t i = 0; i < actual.size(); ++i)
    worst = std::max(worst, std::abs(int(actual[i]) - int(std::lround(expected.px[i] * 255))));
  return worst;
}

// ---- Level to kernel size and scale ---------------------------------------------------------
TEST(GaussianBlurLevel, MapsTheLevelToKernelSizeAndScale) {
  struct Case {
    float level;
    int w, h;
    float ksize, scale;
  } cases[] = {
      {1.0f, 1280, 720, 40.0f, 0.138889f},
      {0.5f, 1280, 720, 82.0f, 0.569444f},
      {0.25f, 720, 1280, 56.5f, 0.784722f},
      {0.0f, 640, 480, 0.0f, 1.0f},
      {-0.5f, 640, 480, 0.0f, 1.0f},    // as level 0
      {3.0f, 1280, 720, 40.0f, 0.138889f},  // clamped to 1: the scale stays above zero
      {7.2f, 110, 720, 40.0f, 100.0f / 110.0f},
      {NAN, 640, 480, 0.0f, 1.0f},
      {0.5f, 64, 48, 14.8f, 1.0f},  // short side under 100: no shrinking
  };
  // Worked row: 720x1280 at 0.25 has short side 720 - 620 * 0.25 = 565, so the kernel size is 0.25
  // * 565 * 0.4 = 56.5 and the scale 565 / 720. Without the clamp, level 3 would make that side
  // negative.
  for (const Case& c : cases) {
    const std::vector<float> r = GaussianBlurLevel2KsizeScale(c.level, c.w, c.h);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_NEAR(r[0], c.ksize, 1e-4) << c.level << " " << c.w << "x" << c.h;
    EXPECT_NEAR(r[1], c.scale, 1e-6) << c.level << " " << c.w << "x" << c.h;
    EXPECT_GT(r[1], 0.0f);
  }
}

// ---- The pass ---------------------------------------------------------------------------------
using GaussianBlurTest = PassTest;

TEST_F(GaussianBlurTest, LevelZeroLeavesTheColoursWithOpaqueAlpha) {
  constexpr int W = 48, H = 32;
  std::vector<uint8_t> input = Picture(W, H);
  for (size_t i = 3; i < input.size(); i += 8) input[i] = 90;  // alpha the composite drops
  GLRenderTarget* target = Target("frame", W, H, input);
  ASSERT_EQ(GaussianBlurDo(0.0f), 1);
  std::vector<uint8_t> out = Read(*target);
  for (size_t i = 0; i < out.size(); ++i) {
    const int expected = (i % 4 == 3) ? 255 : input[i];
    ASSERT_NEAR(out[i], expected, 1) << "byte " << i;
  }
}

// Portrait, so no vertical tap lands exactly on the region's top edge (scale x height whole),
// where float and double would decide differently.
TEST_F(GaussianBlurTest, CompositeMatchesTheKernelOnTheCpu) {
  constexpr int W = 240, H = 320;
  const std::vector<uint8_t> input = Picture(W, H);
  // 1.0 and 0.5 show the blur alone; 0.05 falls in the range where the source is still mixed in.
  for (float level : {1.0f, 0.5f, 0.05f}) {
    GLRenderTarget* target = Target("frame", W, H, input);
    ASSERT_EQ(GaussianBlurDo(level), 1) << level;
    const std::vector<uint8_t> out = Read(*target);
    const Image source = ToImage(input, W, H);
    const Image expected = Blurred(source, level);
    EXPECT_LE(MaxDifference(out, expected), 2) << "level " << level;
    // Guards against a pass and a model that agree because neither blurs. Level 0.05 is left out,
    // as its small kernel and half share of source change little.
    if (level >= 0.5f) {
      EXPECT_GT(MaxDifference(out, source), 20) << "level " << level << " blurred nothing";
    }
  }
}

TEST_F(GaussianBlurTest, KeysFollowTheKernelAndAreReused) {
  Solid("frame", 1280, 720, {10, 20, 30, 255});
  ASSERT_EQ(GaussianBlurDo(1.0f), 1);
  // The x and y keys carry kernel size, scale and target size, since their shaders hold these as
  // literals; the final key carries the scale alone.
  const char* keys[] = {"m_gaussian_blur_tech_x_40.000000_0.138889_1280_720",
                        "m_gaussian_blur_tech_y_40.000000_0.138889_1280_720",
                        "m_gaussian_blur_tech_final_0.138889"};
  std::vector<uint32_t> programs;
  for (const char* key : keys) {
    auto it = g_context.m_techniques.find(key);
    ASSERT_NE(it, g_context.m_techniques.end()) << key;
    EXPECT_NE(it->second->program, 0u) << key;
    programs.push_back(it->second->program);
  }
  const size_t techniques = g_context.m_techniques.size();
  ASSERT_EQ(GaussianBlurDo(1.0f), 1);
  EXPECT_EQ(g_context.m_techniques.size(), techniques);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(g_context.m_techniques[keys[i]]->program, programs[i]) << keys[i];

  // The horizontal shader carries its 21 taps and normalisation as literals.
  const std::string fs = SourcesOf(g_context.m_techniques[keys[0]]->program).fragment;
  // The centre tap: offset 0 and weight exp(0) = 1.
  EXPECT_NE(fs.find("\tres+=float(1.000000)*texture2D(tex, (st+vec2(float(0.000000),0.0))*scale_inv);\n"),
            std::string::npos);
  EXPECT_NE(fs.find("float(-0.007812),0.0)"), std::string::npos);  // -10 / 1280
}

TEST_F(GaussianBlurTest, RestoresBindingViewportAndCurrentTarget) {
  GLRenderTarget* target = Solid("frame", 64, 48, {200, 100, 50, 255});
  // Differs from the target's size, so a viewport merely reset to the whole target would fail the
  // check below.
  glViewport(3, 4, 20, 10);
  const GLint bound = BoundFramebuffer();
  ASSERT_EQ(GaussianBlurDo(0.7f), 1);
  EXPECT_EQ(BoundFramebuffer(), bound);
  EXPECT_EQ(CurrentViewport(), (std::array<GLint, 4>{3, 4, 20, 10}));
  EXPECT_EQ(GLRenderTarget::CurRtt, target);
  EXPECT_TRUE(ColorNear(PixelOf(*target, 30, 20), {200, 100, 50, 255}));  // a flat image stays flat
}

TEST_F(GaussianBlurTest, WithoutCurrentTargetDrawsNothing) {
  TestFramebuffer host(8, 8);
  host.Bind();
  glViewport(1, 2, 3, 4);
  GLRenderTarget::CurRtt = nullptr;
  LogCapture log;
  EXPECT_EQ(GaussianBlurDo(1.0f), 0);
  EXPECT_TRUE(log.Has("debug---rtt not found"));
  EXPECT_EQ(BoundFramebuffer(), GLint(host.fbo()));
  EXPECT_EQ(CurrentViewport(), (std::array<GLint, 4>{1, 2, 3, 4}));
  // The pass gives up before it builds any technique.
  EXPECT_TRUE(g_context.m_techniques.empty());
}

// The live frame targets keep their size and samples, whatever the frame size says.
TEST_F(GaussianBlurTest, LeavesTheFrameTargetsAlone) {
  auto frame = g_context.CheckAndCreateRTT("g_rtt_context", 64, 64, 2, 4, false, GL_RGBA8);
  const uint32_t fbo = frame->fbo;
  // Set to disagree with the 64x64 target, so a pass that resized frame targets to the frame size
  // would be caught.
  g_context.g_image_w = 32;
  g_context.g_image_h = 16;
  Solid("other", 40, 30, {1, 2, 3, 255});
  ASSERT_EQ(GaussianBlurDo(1.0f), 1);
  EXPECT_EQ(frame->width, 64);
  EXPECT_EQ(frame->samples, 4);
  EXPECT_EQ(frame->fbo, fbo);
}

TEST_F(GaussianBlurTest, MultisampledTargetIsBlurredThroughItsResolve) {
  auto frame = g_context.CheckAndCreateRTT("g_rtt_context", 32, 32, 2, 4, false, GL_RGBA8);
  frame->bind();
  glViewport(0, 0, 32, 32);
  glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  ASSERT_EQ(GaussianBlurDo(0.0f), 1);
  auto check = g_context.CheckAndCreateRTT("check", 32, 32, 0, 0, false, GL_RGBA8);
  // Multisampled pixels cannot be read back directly, so they are resolved into a single-sample
  // target first. At level 0 the clear colour should survive: 0.2, 0.4 and 0.6 of 255 are 51, 102
  // and 153.
  glBindFramebuffer(GL_READ_FRAMEBUFFER, frame->fbo);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, check->fbo);
  glBlitFramebuffer(0, 0, 32, 32, 0, 0, 32, 32, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  EXPECT_TRUE(ColorNear(PixelOf(*check, 16, 16), {51, 102, 153, 255}));
}

TEST_F(GaussianBlurTest, ScriptFunctionConvertsItsArgument) {
  GLRenderTarget* target = Solid("frame", 320, 240, {0, 0, 0, 255});
  (void)target;
  // The level is read off the cached key: true becomes 1, and a short side of 240 gives the scale
  // 100 / 240 = 0.416667. The string 'x' is not a number and counts as level 0, with scale 1.
  EXPECT_EQ(NumberOf("Vantelisk.GaussianBlur(true)"), 1);  // level 1
  EXPECT_NE(g_context.m_techniques.find("m_gaussian_blur_tech_final_0.416667"), g_context.m_techniques.end());
  EXPECT_EQ(NumberOf("Vantelisk.GaussianBlur('x')"), 1);  // level 0
  EXPECT_NE(g_context.m_techniques.find("m_gaussian_blur_tech_final_1.000000"), g_context.m_techniques.end());
  GLRenderTarget::CurRtt = nullptr;
  EXPECT_EQ(NumberOf("Vantelisk.GaussianBlur(0.5)"), 0);
  EXPECT_EQ(RunOnModules("return typeof Vantelisk.GaussianBlur;"), "function");
}

}  // namespace
}  // namespace kelo::test
