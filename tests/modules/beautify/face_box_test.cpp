// The face box around a face's landmarks and the frame's downscale to a size limit.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "modules/beautify/face_box.h"

namespace kelo::beauty {
namespace {

// 44 points over x in [x0, x0 + 42] and y in [y0, y0 + 21]; points 35 and 43 d apart.
std::vector<float> Points(float x0, float y0, float d) {
  std::vector<float> p;
  // Point 43 is overwritten below, so the largest x is x0 + 42, from i = 42; y peaks at y0 + 21
  // when i = 21.
  for (int i = 0; i < 44; ++i) {
    p.push_back(x0 + float(i));
    p.push_back(y0 + float(i % 22));
  }
  // Both points get the same y, so their distance is d alone; they stay inside the bounds as long
  // as 10 + d is at most 42.
  p[2 * 35] = x0 + 10.f;
  p[2 * 35 + 1] = y0 + 10.f;
  p[2 * 43] = x0 + 10.f + d;
  p[2 * 43 + 1] = y0 + 10.f;
  return p;
}

// Corners run left-top, right-top, right-bottom, left-bottom, as fractions of the frame.
std::array<float, 8> Box(float l, float t, float r, float b, float w, float h) {
  return {l / w, t / h, r / w, t / h, r / w, b / h, l / w, b / h};
}

TEST(FaceBox, BoundsMarginClampAndExtend) {
  const struct {
    const char* what;
    std::vector<float> points;
    int w, h, extend;
    // Far edges clamp to w - 1 and h - 1: 192 + 20 gives 199, not 200. In the last row the margin
    // comes from the untruncated distance 20.5, cut to 20; truncating the points first would give
    // 81 - 60 = 21.
    std::array<float, 8> box;
  } cases[] = {
      // bounds 50..92 x 40..61, margin 20
      {"margin from points 35 and 43", Points(50.f, 40.f, 20.f), 200, 100, 0, Box(30, 20, 112, 81, 200, 100)},
      {"margin at least 10", Points(50.f, 40.f, 3.f), 200, 100, 0, Box(40, 30, 102, 71, 200, 100)},
      {"margin truncated", Points(50.f, 40.f, 12.9f), 200, 100, 0, Box(38, 28, 104, 73, 200, 100)},
      {"left and top at the border", Points(2.f, 3.f, 20.f), 200, 100, 0, Box(0, 0, 64, 44, 200, 100)},
      {"right and bottom at the border", Points(150.f, 70.f, 20.f), 200, 100, 0, Box(130, 50, 199, 99, 200, 100)},
      {"extend raises the top by half the height", Points(50.f, 40.f, 20.f), 200, 100, 1,
       Box(30, 0, 112, 81, 200, 100)},
      {"extend below the top border", Points(50.f, 60.f, 10.f), 200, 200, 1, Box(40, 29, 102, 91, 200, 200)},
      {"fractions are truncated first", Points(50.7f, 40.9f, 20.5f), 200, 100, 0, Box(30, 20, 112, 81, 200, 100)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::array<float, 8> box = CalcFaceBox(c.points, c.w, c.h, c.extend);
    for (size_t i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(box[i], c.box[i]) << i;
  }
}

TEST(FaceBox, UnusableInputGivesZeros) {
  const std::array<float, 8> zeros{};
  std::vector<float> short43 = Points(50.f, 40.f, 20.f);
  // 86 floats are 43 points, one short of the point 43 that the margin needs.
  short43.resize(86);
  EXPECT_EQ(CalcFaceBox(short43, 200, 100, 0), zeros);
  EXPECT_EQ(CalcFaceBox({}, 200, 100, 0), zeros);
  EXPECT_EQ(CalcFaceBox(Points(50.f, 40.f, 20.f), 0, 100, 0), zeros);
  EXPECT_EQ(CalcFaceBox(Points(50.f, 40.f, 20.f), 200, -1, 0), zeros);
}

TEST(FaceBox, ZoomScale) {
  // Scaling needs both sides above a positive limit: 1920x1080 gives 720 / 1920 = 0.375, while
  // 1920x600 stays at 1 because 600 is under 720. A side equal to the limit does not count as
  // above it.
  const struct {
    int w, h, limit;
    float scale;
  } cases[] = {{1920, 1080, 720, 0.375f}, {1920, 600, 720, 1.f}, {720, 1080, 720, 1.f},
               {1280, 720, 500, 1.f / 2.56f}, {501, 500, 500, 1.f}, {1920, 1080, 0, 1.f}, {1920, 1080, -5, 1.f}};
  for (const auto& c : cases) EXPECT_FLOAT_EQ(CalcZoomScale(c.w, c.h, c.limit), c.scale) << c.w << "x" << c.h;
}

}  // namespace
}  // namespace kelo::beauty
