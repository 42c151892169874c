/*
 * Checks the conversions from GL space to Dde space and the keyed transforms of points and masks.
 * The conversions negate x and z and multiply positions by 100, and meshes may also be re-indexed
 * through g_vert_mirror_map. The keyed transforms are compared with one small model, Expected,
 * driven by a table that states for each key which axes are mirrored and whether they are then
 * swapped. Vector and raw-pointer forms are held to the same numbers, and the raw forms must leave
 * floats beyond the whole items alone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "utils/hmath.h"

namespace {

using vec = HMath::vec;

// Stops on a size mismatch before the loop can read past the end of b. Signs count, so a
// quaternion and its negative are not equal here.
void ExpectNear(const vec& a, const vec& b, float tol, const std::string& what = "") {
  ASSERT_EQ(a.size(), b.size()) << what;
  for (size_t i = 0; i < a.size(); ++i) EXPECT_NEAR(a[i], b[i], tol) << what << " [" << i << "]";
}

// The axis must have unit length for the result to be a unit quaternion. The order is x, y, z, w,
// built from half the angle.
vec AxisAngle(float angle, float x, float y, float z) {
  const float s = std::sin(angle / 2);
  return {x * s, y * s, z * s, std::cos(angle / 2)};
}

TEST(HMathTrackerSpace, RotationAndTranslationToDde) {
  vec out;
  // The cases together describe a change of axes by a half turn about y: quaternion x and z change
  // sign, y and w stay. That agrees with the translation test, where x and z are negated too.
  HMath::ConvertGLToDdeRotation({0, 0, 0, 1}, out);
  ExpectNear(out, {0, 0, 0, 1}, 1e-6f, "identity");
  HMath::ConvertGLToDdeRotation(AxisAngle(0.7f, 0, 1, 0), out);
  ExpectNear(out, AxisAngle(0.7f, 0, 1, 0), 1e-6f, "about y unchanged");
  HMath::ConvertGLToDdeRotation(AxisAngle(0.7f, 1, 0, 0), out);
  ExpectNear(out, AxisAngle(-0.7f, 1, 0, 0), 1e-6f, "about x reversed");
  HMath::ConvertGLToDdeRotation(AxisAngle(0.4f, 0, 0, 1), out);
  ExpectNear(out, AxisAngle(-0.4f, 0, 0, 1), 1e-6f, "about z reversed");

  HMath::ConvertGLToDdeTranslation({1, 2, 3}, {0, 0, 0, 1}, out, 0);
  ExpectNear(out, {-100, 200, -300}, 1e-4f);
  // The offset runs along the converted rotation's x axis.
  HMath::ConvertGLToDdeTranslation({0, 0, 0}, {0, 0, 0, 1}, out, 2);
  // The last argument multiplies a fixed step of 0.037987437, which is divided by 0.01 like any
  // position: 2 steps give about 7.5975.
  ExpectNear(out, {2 * 0.037987437f / 0.01f, 0, 0}, 1e-4f, "offset, identity");
  const float th = 1.0471976f;  // 60 degrees about y: x goes towards -z
  HMath::ConvertGLToDdeTranslation({0, 0, 0}, AxisAngle(th, 0, 1, 0), out, 1);
  // With 60 degrees the offset of 3.7987 splits into about 1.8994 along x and -3.2898 along z, so
  // its length is kept.
  ExpectNear(out, {std::cos(th) * 3.7987437f, 0, -std::sin(th) * 3.7987437f}, 1e-4f, "offset turned about y");

  float raw[4] = {9, 9, 9, 9};
  const vec qx = AxisAngle(0.7f, 1, 0, 0);
  HMath::KELO_ConvertGLToDdeRotation(qx.data(), 4, raw);
  ExpectNear(vec(raw, raw + 4), AxisAngle(-0.7f, 1, 0, 0), 1e-6f, "raw form");
  float t[3] = {7, 7, 7};
  const float tin[3] = {1, 2, 3}, qid[4] = {0, 0, 0, 1};
  HMath::KELO_ConvertGLToDdeTranslation(tin, 3, qid, 4, t, 0);
  ExpectNear(vec(t, t + 3), {-100, 200, -300}, 1e-4f);
  HMath::KELO_ConvertGLToDdeTranslation(tin, 0, qid, 4, t, 0);  // nothing for a zero count
  ExpectNear(vec(t, t + 3), {-100, 200, -300}, 1e-4f);
  const float other[4] = {0, 1, 0, 0};
  // A count of 3 must leave raw as the earlier call set it. A write from this input would have put
  // 1 into element 1.
  HMath::KELO_ConvertGLToDdeRotation(other, 3, raw);  // not a quaternion
  ExpectNear(vec(raw, raw + 4), AxisAngle(-0.7f, 1, 0, 0), 1e-6f, "untouched");
}

TEST(HMathTrackerSpace, MirrorMapIsAnInvolutionWithSeventyFixedPoints) {
  ASSERT_EQ(HMath::g_vert_mirror_map.size(), 2332u);
  int fixed = 0;
  std::set<int> seen;
  for (int i = 0; i < 2332; ++i) {
    // The range checks come before j is used as an index, so a bad entry ends the test instead of
    // reading outside the map. A partner's partner must be the vertex itself; the 70 fixed points
    // are vertices that are their own partner.
    const int j = HMath::g_vert_mirror_map[i];
    ASSERT_GE(j, 0);
    ASSERT_LT(j, 2332);
    ASSERT_EQ(HMath::g_vert_mirror_map[j], i);
    fixed += j == i;
    seen.insert(j);
  }
  EXPECT_EQ(fixed, 70);
  EXPECT_EQ(seen.size(), 2332u);
}

TEST(HMathTrackerSpace, MeshVertices) {
  std::vector<glm::vec3> in(2332);
  // Positions grow with the index, so a vertex taken from the wrong partner gives a visibly
  // different x and y.
  for (size_t i = 0; i < in.size(); ++i) in[i] = glm::vec3(0.01f * i, -0.02f * i, 0.03f);
  std::vector<glm::vec3> out;
  HMath::ConvertGLToDdeMeshVertices(in, out, false, 0);
  ASSERT_EQ(out.size(), in.size());
  for (size_t i = 0; i < in.size(); i += 97) {
    // With the flag false, output i comes from the vertex that the map names for i. With true, as
    // further down, output i comes from input i.
    const glm::vec3& s = in[HMath::g_vert_mirror_map[i]];
    EXPECT_NEAR(out[i].x, -s.x / 0.01f, 1e-3f);
    EXPECT_NEAR(out[i].y, s.y / 0.01f, 1e-3f);
    EXPECT_NEAR(out[i].z, -s.z / 0.01f, 1e-3f);
  }
  HMath::ConvertGLToDdeMeshVertices(in, out, true, 1);
  // in[100].x is 1, so the result is -100 - 3.7987 = -103.7987. The mesh offset is subtracted from
  // x, whereas the translation above adds it.
  EXPECT_NEAR(out[100].x, -in[100].x / 0.01f - 3.798744f, 1e-3f);
  // More vertices than the map covers: re-indexing stops at the map, order keeping does not.
  std::vector<glm::vec3> big(3000, glm::vec3(1));
  HMath::ConvertGLToDdeMeshVertices(big, out, false, 0);
  EXPECT_EQ(out.size(), 2332u);
  HMath::ConvertGLToDdeMeshVertices(big, out, true, 0);
  EXPECT_EQ(out.size(), 3000u);
  // Fewer vertices than a partner index: the vertex keeps its own position.
  std::vector<glm::vec3> few = {glm::vec3(0), glm::vec3(1), glm::vec3(2)};
  // Keeps the first three points and fills indices 3 to 70 with 5, so vertex 70 is the last one
  // and is expected at -500.
  few.resize(71, glm::vec3(5));
  HMath::ConvertGLToDdeMeshVertices(few, out, false, 0);
  ASSERT_EQ(out.size(), 71u);
  EXPECT_NEAR(out[70].x, -5 / 0.01f, 1e-3f);  // partner 71 does not exist

  // The raw forms take n / 3 whole vertices.
  const float raw[7] = {0.01f, 0.02f, 0.03f, 0.04f, 0.05f, 0.06f, 0.07f};
  // Seven floats hold two whole vertices. The seventh slot starts at -42 to show that the leftover
  // float is not converted.
  float dst[7] = {0, 0, 0, 0, 0, 0, -42};
  HMath::KELO_ConvertGLToDdeMeshVerticesMirror(raw, 7, dst, 0);
  ExpectNear(vec(dst, dst + 6), {-1, 2, -3, -4, 5, -6}, 1e-4f);
  EXPECT_EQ(dst[6], -42);
  HMath::KELO_ConvertGLToDdeMeshVertices(raw, 7, dst, 0);  // vertices 0 and 1 are on the plane
  ExpectNear(vec(dst, dst + 6), {-1, 2, -3, -4, 5, -6}, 1e-4f);
  float untouched[2] = {3, 3};
  // 2 / 3 is zero whole vertices, so nothing is written.
  HMath::KELO_ConvertGLToDdeMeshVertices(raw, 2, untouched, 0);
  EXPECT_EQ(untouched[0], 3);
}

// a, b and c are the arguments passed to the transforms. mx, my and swap describe the expected
// effect: mirror x, mirror y, then exchange the coordinates.
struct Key {
  int a, b, c;
  bool mx, my, swap;
};
// The eight states and the keys that select them.
const Key kKeys[] = {
    {0, 0, 0, false, false, false}, {1, 1, 2, false, false, false}, {0, 0, 1, true, false, true},
    {1, 1, 3, true, false, true},   {0, 0, 2, true, true, false},   {1, 1, 0, true, true, false},
    {0, 0, 3, false, true, true},   {1, 1, 1, false, true, true},   {0, 1, 0, false, true, false},
    {1, 0, 2, false, true, false},  {0, 1, 1, false, false, true},  {1, 0, 3, false, false, true},
    {0, 1, 2, true, false, false},  {1, 0, 0, true, false, false},  {0, 1, 3, true, true, true},
    {1, 0, 1, true, true, true},
};
// Keys outside a, b in {0, 1} and c in 0..3 are the identity.
const Key kUnknown[] = {{2, 0, 1, false, false, false}, {0, 0, 5, false, false, false},
                        {0, -1, 3, false, false, false}, {1, 0, -1, false, false, false}};

// mxv and myv are the sums that a coordinate and its mirror image add up to: W - 1 for pixel
// indices, W for the grid, 1 for normalised points. The swap comes last. Key (0, 0, 1) with W =
// 640 takes (0, 0) to (639, 0) and then to (0, 639).
void Expected(const Key& k, float x, float y, float mxv, float myv, float* ox, float* oy) {
  const float xx = k.mx ? mxv - x : x, yy = k.my ? myv - y : y;
  *ox = k.swap ? yy : xx;
  *oy = k.swap ? xx : yy;
}

TEST(HMathTrackerSpace, PointTransformsFollowTheKeyTable) {
  const int W = 640, H = 480;
  // The fractions are quarters and halves, which floats hold exactly, so the comparisons below can
  // ask for equality.
  const float pts[6] = {0, 0, 639, 479, 100.5f, 37.25f};
  std::vector<Key> keys(std::begin(kKeys), std::end(kKeys));
  keys.insert(keys.end(), std::begin(kUnknown), std::end(kUnknown));
  for (const Key& k : keys) {
    float out[6], outMath[6], norm[6], grid[6];
    HMath::KELO_PointsTransform(pts, 6, W, H, k.a, k.b, k.c, out);
    HMath::PointsTransformOnGrid(pts, 6, W, H, k.a, k.b, k.c, grid);
    HMath::KELO_PointsTransform_math(pts, 6, W, H, k.a, k.b, k.c, outMath);
    const float npts[6] = {0, 0, 1, 1, 0.25f, 0.75f};
    HMath::KELO_PointsTransformNormalized(npts, 6, k.a, k.b, k.c, norm);
    for (int i = 0; i < 6; i += 2) {
      float ex, ey;
      Expected(k, pts[i], pts[i + 1], W - 1, H - 1, &ex, &ey);
      EXPECT_EQ(out[i], ex) << k.a << k.b << k.c;
      EXPECT_EQ(out[i + 1], ey) << k.a << k.b << k.c;
      EXPECT_EQ(outMath[i], out[i]);
      // On the pixel grid the mirrors are about the frame's edges: W - x, H - y.
      Expected(k, pts[i], pts[i + 1], W, H, &ex, &ey);
      EXPECT_EQ(grid[i], ex) << k.a << k.b << k.c;
      EXPECT_EQ(grid[i + 1], ey) << k.a << k.b << k.c;
      Expected(k, npts[i], npts[i + 1], 1, 1, &ex, &ey);
      EXPECT_EQ(norm[i], ex);
      EXPECT_EQ(norm[i + 1], ey);
    }
  }
  float out[4];
  HMath::KELO_PointsTransform(pts, 4, W, H, 0, 0, 1, out);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[1], 639);
  EXPECT_EQ(out[2], 479);
  EXPECT_EQ(out[3], 0);
  // An odd count transforms whole pairs only.
  float odd[3] = {-1, -1, -1};
  // Three floats make one pair: (0, 0) mirrored on both axes becomes (639, 479). The third output
  // keeps its -1.
  HMath::KELO_PointsTransform(pts, 3, W, H, 0, 0, 2, odd);
  EXPECT_EQ(odd[0], 639);
  EXPECT_EQ(odd[2], -1);
}

TEST(HMathTrackerSpace, MaskTransformIsThePointTransformOfEveryPixel) {
  const int W = 4, H = 3;
  std::vector<float> in(W * H);
  // Distinct values from 1 up, so a misplaced pixel is noticed and none equals the -1 used as
  // filler.
  for (int i = 0; i < W * H; ++i) in[i] = static_cast<float>(i + 1);
  std::vector<Key> keys(std::begin(kKeys), std::end(kKeys));
  keys.insert(keys.end(), std::begin(kUnknown), std::end(kUnknown));
  for (const Key& k : keys) {
    std::vector<float> out(W * H + 8, -1.0f);  // guard floats after the mask
    HMath::KELO_MaskTransform(in.data(), W, H, k.a, k.b, k.c, out.data());
    // After a swap the output is H wide and W tall, so the row stride changes as well.
    const int row = k.swap ? H : W;
    for (int y = 0; y < H; ++y) {
      for (int x = 0; x < W; ++x) {
        float ox, oy;
        Expected(k, static_cast<float>(x), static_cast<float>(y), W - 1, H - 1, &ox, &oy);
        // For key (0, 0, 1) pixel (1, 2) holds 10. Mirroring x gives (2, 2), the swap leaves it
        // there, and with rows of 3 it lands at index 2 * 3 + 2 = 8.
        EXPECT_EQ(out[static_cast<int>(oy) * row + static_cast<int>(ox)], in[y * W + x]) << k.a << k.b << k.c;
      }
    }
    for (int i = W * H; i < W * H + 8; ++i) EXPECT_EQ(out[i], -1.0f) << "wrote past the mask";
  }
  // c = 1 on a 4 x 2 mask: rows of length 2, four rows.
  const float m[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  float o[8];
  HMath::KELO_MaskTransform(m, 4, 2, 0, 0, 1, o);
  const float want[8] = {4, 8, 3, 7, 2, 6, 1, 5};  // mirror x, then swap
  for (int i = 0; i < 8; ++i) EXPECT_EQ(o[i], want[i]) << i;
}

}  // namespace
