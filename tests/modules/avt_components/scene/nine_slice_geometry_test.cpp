// Nine-slice geometry on the CPU: the cell edges in frame units and texture coordinates for
// fitting and overflowing borders, the order of the nine quads and their corners, the offset,
// and the sizes that give no geometry.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "modules/avt_components/scene/nine_slice_sprite_renderer.h"

namespace {

using Controller::BuildNineSliceGeometry;
using Controller::NineSliceGeometry;

// The inner cell borders: left and right x, bottom and top y, then the same four in texture
// coordinates. Positions are fractions of the frame and y grows upwards.
struct Edges {
  float xL, x2, yB, yT, uL, uR, vB, vT;
};

// Vertex k of quad q.
glm::vec2 At(const std::vector<float>& v, int q, int k) { return {v[(q * 4 + k) * 2], v[(q * 4 + k) * 2 + 1]}; }

// The centre quad runs from (xL, yT) down to yB and across to x2.
Edges CentreEdges(const NineSliceGeometry& g) {
  // Quad 4 is the middle of the three by three grid. Its corner 0 is top left, 1 bottom left and 2
  // bottom right, so three corners are enough to give all eight edges.
  return {At(g.positions, 4, 0).x,  At(g.positions, 4, 2).x,  At(g.positions, 4, 1).y,  At(g.positions, 4, 0).y,
          At(g.texcoords, 4, 0).x, At(g.texcoords, 4, 2).x, At(g.texcoords, 4, 1).y, At(g.texcoords, 4, 0).y};
}

// The tolerance is needed because fractions such as 20 / 1000 have no exact float form.
void ExpectEdges(const Edges& actual, const Edges& expected) {
  constexpr float kTol = 1e-6f;
  EXPECT_NEAR(actual.xL, expected.xL, kTol);
  EXPECT_NEAR(actual.x2, expected.x2, kTol);
  EXPECT_NEAR(actual.yB, expected.yB, kTol);
  EXPECT_NEAR(actual.yT, expected.yT, kTol);
  EXPECT_NEAR(actual.uL, expected.uL, kTol);
  EXPECT_NEAR(actual.uR, expected.uR, kTol);
  EXPECT_NEAR(actual.vB, expected.vB, kTol);
  EXPECT_NEAR(actual.vT, expected.vT, kTol);
}

TEST(NineSliceGeometry, CellEdgesKeepTheBorderPixelsOrShareAnOverflowingWidth) {
  struct Case {
    const char* name;
    glm::vec2 frame, size;
    std::vector<float> slice;
    glm::vec2 texture;
    Edges expected;
  };
  // Slices are left, right, top and bottom in texture pixels. In the first case 20 / 1000 puts the
  // left edge at 0.02 and the right at 0.5 - 0.02 = 0.48, while u uses the texture width, 20 / 100
  // = 0.2. When borders overflow, only the positions shrink: 30 and 10 share a height of 0.04 as
  // 0.03 and 0.01, but v keeps 0.1 and 0.7. Missing top and bottom entries count as 0.
  const Case cases[] = {
      {"borders fit", {1000, 500}, {0.5f, 0.5f}, {20, 20, 10, 10}, {100, 100},
       {0.02f, 0.48f, 0.02f, 0.48f, 0.2f, 0.8f, 0.1f, 0.9f}},
      // 20 + 40 > 0.03 * 1000: the side columns take 1/3 and 2/3 of 0.03; the centre none.
      {"side borders overflow", {1000, 500}, {0.03f, 1.f}, {20, 40, 0, 0}, {100, 100},
       {0.01f, 0.01f, 0.f, 1.f, 0.2f, 0.6f, 0.f, 1.f}},
      {"top and bottom overflow", {1000, 500}, {1.f, 0.04f}, {0, 0, 30, 10}, {100, 100},
       {0.f, 1.f, 0.01f, 0.01f, 0.f, 1.f, 0.1f, 0.7f}},
      // 20 + 40 is exactly 0.0625 * 960: still the fitting branch.
      {"exact fit", {960, 500}, {0.0625f, 1.f}, {20, 40, 0, 0}, {100, 100},
       {20.f / 960, 20.f / 960, 0.f, 1.f, 0.2f, 0.6f, 0.f, 1.f}},
      {"no borders", {640, 480}, {0.7f, 0.3f}, {0, 0, 0, 0}, {64, 32}, {0.f, 0.7f, 0.f, 0.3f, 0.f, 1.f, 0.f, 1.f}},
      // Zero borders on a zero-sized sprite take the fitting branch, not 0 / 0.
      {"no borders, no size", {640, 480}, {0.f, 0.f}, {0, 0, 0, 0}, {64, 32}, {0.f, 0.f, 0.f, 0.f, 0.f, 1.f, 0.f, 1.f}},
      {"two borders given", {1000, 500}, {0.5f, 0.5f}, {4, 4}, {100, 100},
       {0.004f, 0.496f, 0.f, 0.5f, 0.04f, 0.96f, 0.f, 1.f}},
      {"frame 720 x 1280", {720, 1280}, {0.5f, 0.5f}, {36, 36, 64, 64}, {360, 640},
       {0.05f, 0.45f, 0.05f, 0.45f, 0.1f, 0.9f, 0.1f, 0.9f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NineSliceGeometry g;
    ASSERT_TRUE(BuildNineSliceGeometry(c.size, {0, 0}, c.slice, c.texture.x, c.texture.y, c.frame.x, c.frame.y, g));
    // Nine quads of four corners with two floats each make 72. The check stops the test here
    // because At indexes the vectors without a bounds check.
    ASSERT_EQ(g.positions.size(), 72u);
    ASSERT_EQ(g.texcoords.size(), 72u);
    ExpectEdges(CentreEdges(g), c.expected);
    // The edges above cover the centre quad only, so this looks for a stray 0 / 0 in the other
    // eight.
    for (float f : g.positions) EXPECT_TRUE(std::isfinite(f));
    for (float f : g.texcoords) EXPECT_TRUE(std::isfinite(f));
  }
}

TEST(NineSliceGeometry, QuadsRunTopRowFirstEachFromItsTopLeftCorner) {
  NineSliceGeometry g;
  ASSERT_TRUE(BuildNineSliceGeometry({0.5f, 0.5f}, {0, 0}, {20, 20, 10, 10}, 100, 100, 1000, 500, g));
  // The inputs are those of the "borders fit" case. Columns run left to right, so xs and us rise,
  // while row 0 is the top one, so ys and vs fall.
  const std::array<float, 4> xs{0.f, 0.02f, 0.48f, 0.5f}, ys{0.5f, 0.48f, 0.02f, 0.f};
  const std::array<float, 4> us{0.f, 0.2f, 0.8f, 1.f}, vs{1.f, 0.9f, 0.1f, 0.f};
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) {
      // Quads are numbered along each row: row 1, column 1 is quad 4, the centre that CentreEdges
      // reads.
      const int q = row * 3 + col;
      SCOPED_TRACE(q);
      // High y and low x first, then down, across and up.
      const std::array<glm::vec2, 4> xy{glm::vec2{xs[col], ys[row]}, {xs[col], ys[row + 1]},
                                        {xs[col + 1], ys[row + 1]}, {xs[col + 1], ys[row]}};
      // Texture corners follow the same order as the positions, with v = 1 at the top. A different
      // order in one of the two lists would flip or rotate the image inside a cell.
      const std::array<glm::vec2, 4> uv{glm::vec2{us[col], vs[row]}, {us[col], vs[row + 1]},
                                        {us[col + 1], vs[row + 1]}, {us[col + 1], vs[row]}};
      for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(At(g.positions, q, k).x, xy[k].x, 1e-6f);
        EXPECT_NEAR(At(g.positions, q, k).y, xy[k].y, 1e-6f);
        EXPECT_NEAR(At(g.texcoords, q, k).x, uv[k].x, 1e-6f);
        EXPECT_NEAR(At(g.texcoords, q, k).y, uv[k].y, 1e-6f);
      }
    }
  }
}

TEST(NineSliceGeometry, OffsetMovesPositionsOnly) {
  NineSliceGeometry still, moved;
  ASSERT_TRUE(BuildNineSliceGeometry({0.5f, 0.5f}, {0, 0}, {20, 20, 10, 10}, 100, 100, 1000, 500, still));
  ASSERT_TRUE(BuildNineSliceGeometry({0.5f, 0.5f}, {0.1f, -0.2f}, {20, 20, 10, 10}, 100, 100, 1000, 500, moved));
  // Both calls do the same arithmetic for the texture coordinates, so they are compared exactly.
  EXPECT_EQ(moved.texcoords, still.texcoords);
  // Even entries are x and odd ones y. The offset is already in frame fractions, so it is added as
  // it stands.
  for (size_t i = 0; i < still.positions.size(); i += 2) {
    EXPECT_FLOAT_EQ(moved.positions[i], still.positions[i] + 0.1f);
    EXPECT_FLOAT_EQ(moved.positions[i + 1], still.positions[i + 1] - 0.2f);
  }
}

TEST(NineSliceGeometry, NoTextureOrFrameSizeGivesNoGeometry) {
  struct Case {
    const char* name;
    float tw, th, fw, fh;
  };
  // Border pixels are divided by both the texture and the frame size, so a zero in either has to
  // be refused before the division. The negative frame shows that the refusal covers more than
  // zero. Only the return value is checked, not what g holds afterwards.
  const Case cases[] = {{"texture width 0", 0, 100, 1000, 500},
                        {"texture height 0", 100, 0, 1000, 500},
                        {"frame width 0", 100, 100, 0, 500},
                        {"frame height 0", 100, 100, 1000, 0},
                        {"negative frame", 100, 100, -1000, 500}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NineSliceGeometry g;
    EXPECT_FALSE(BuildNineSliceGeometry({0.5f, 0.5f}, {0, 0}, {20, 20, 10, 10}, c.tw, c.th, c.fw, c.fh, g));
  }
}

}  // namespace
